// Recording a run and playing it back into a fresh engine: the replayed frames see the same
// clock, screen, pointers and keys at the same frames as the recorded ones, whatever the
// frame lengths were; and a replay whose houses end otherwise says how.
#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "engine/core/engine.h"
#include "engine/input/input.h"
#include "engine/ui/ui_system.h"
#include "flow/replay/run_recording.h"
#include "flow/replay/run_replay.h"

namespace dusk::replay {
namespace {

using engine::input::Key;
using engine::input::PointerKind;

// What a frame of the game sees from outside, written down by a component in Update.
class FrameProbe final : public engine::Component {
 public:
  // Puts the frame into one line of text, so a whole frame of the recorded run can be compared
  // with the replayed one as a single string.
  void Update() override {
    engine::Engine& e = gameObject().GetEngine();
    const engine::TimeState& t = e.Time();
    engine::input::Input& in = e.Service<engine::input::Input>();
    const engine::Vec2 screen = engine::ui::UiSystem::Of(e).ScreenSize();
    std::ostringstream line;
    // Seventeen significant digits tell any two different doubles apart, so equal lines mean equal
    // times and not merely close ones.
    line.precision(17);
    line << t.frameCount << " t=" << t.time << " dt=" << t.unscaledDeltaTime
         << " real=" << t.realtimeSinceStartup << " steps=" << t.fixedStepCount
         << " screen=" << screen.x << "x" << screen.y << " back=" << in.GetKey(Key::Escape);
    // The finger part is left out while pointer 0 has no position, so the presence of a pointer is
    // compared as well as its place.
    if (auto p = in.PointerPosition(0)) line << " finger=" << p->x << "," << p->y;
    log->push_back(line.str());
  }
  // Update writes through this pointer unchecked: it must be set before the first frame, and the
  // vector must last as long as frames run.
  std::vector<std::string>* log = nullptr;
};

// Pointers as the interface took them, with their frames.
std::vector<std::string>* WatchTaken(engine::Engine& e, std::vector<std::string>& out) {
  // The callback holds both the engine and the vector by reference, so both must outlive the
  // watching.
  e.Service<engine::input::Input>().WatchTakenPointers([&e, &out](const auto& p) {
    std::ostringstream line;
    line << e.Time().frameCount << " " << engine::input::ToString(p.kind) << " " << p.id << " "
         << p.position.x << "," << p.position.y;
    out.push_back(line.str());
  });
  return &out;
}

class RunReplayTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The process id in the name keeps test processes running at the same time off each other's
    // file.
    _file = std::filesystem::temp_directory_path() /
            ("dusk_run_replay_" + std::to_string(::getpid()) + ".replay");
  }
  void TearDown() override {
    std::filesystem::remove(_file);
    // A test that stops at an ASSERT before Finish can leave the recording under this name.
    // Removing a file that is not there is no error.
    std::filesystem::remove(_file.string() + ".partial");
  }
  std::filesystem::path _file;
};

TEST_F(RunReplayTest, AWindowedRunWithUnevenFramesReplaysFrameForFrame) {
  std::vector<std::string> recorded;
  std::vector<std::string> recordedTaken;
  RunRecorder recorder;
  std::string error;
  ASSERT_TRUE(recorder.Open(_file, error)) << error;
  auto hand = std::make_unique<engine::VirtualClock>(false);
  // Ownership of the clock moves on through WrapClock into the engine, so this plain pointer is
  // kept to advance it between frames. It is used only while that engine lives.
  engine::VirtualClock* clock = hand.get();
  clock->Advance(5000.123456789);  // a real clock starts anywhere
  {
    engine::EngineConfig config;
    config.headless = false;
    // The clock is wrapped before the engine exists because the engine takes its clock from the
    // config, and the recorder has to see the readings from the start.
    config.clock = recorder.WrapClock(std::move(hand), ClockKind::Recorded);
    engine::Engine game(std::move(config));
    ReplayHeader header;
    header.seed = 3;
    header.date = 20261223;
    header.progress = "0000000000000000";
    // Attached before the screen size is set and the first frame runs, since a recording is only
    // readable with a screen line for frame 1.
    recorder.Attach(game, header);
    engine::ui::UiSystem::Of(game).SetScreenSize({540, 960});
    game.CreateObject("Probe").AddComponent<FrameProbe>().log = &recorded;
    // Apart from the stall, the lengths cycle with frame % 5: 0.0164 s at frame 1, 0.0287 s at
    // frame 4, 0.0123 s at frame 5.
    for (int frame = 1; frame <= 40; ++frame) {
      // Frame lengths of a busy machine, one stall past the engine's cut among them.
      clock->Advance(frame == 17 ? 0.61 : 0.0123 + 0.0041 * (frame % 5));
      // Pointers are injected before Frame(), so they belong to the frame about to run: this one
      // is recorded and taken at frame 3.
      if (frame == 3)
        game.Service<engine::input::Input>().InjectPointer(
            {PointerKind::Down, 0, {100.25f, 200.5f}});
      if (frame == 4)
        game.Service<engine::input::Input>().InjectPointer(
            {PointerKind::Move, 0, {130.125f, 260.75f}});
      if (frame == 4)
        game.Service<engine::input::Input>().InjectPointer(
            {PointerKind::Move, 0, {131.0f, 261.0f}});
      if (frame == 9)
        game.Service<engine::input::Input>().InjectPointer({PointerKind::Up, 0, {131.0f, 261.0f}});
      if (frame == 20) engine::ui::UiSystem::Of(game).SetScreenSize({720, 1280});
      game.Frame();
      // The platform's keys come in at a frame's end.
      if (frame == 12) game.Service<engine::input::Input>().InjectKey(Key::Escape, true);
      // Pressed after frame 12 and released after frame 14, the key is seen as held by frames 13
      // and 14.
      if (frame == 14) game.Service<engine::input::Input>().InjectKey(Key::Escape, false);
      if (frame == 30) recorder.HouseEnded(R"({"house":1,"end":"Clear"})");
    }
    ASSERT_TRUE(recorder.Finish("00000000000000aa", error)) << error;
  }
  EXPECT_FALSE(std::filesystem::exists(_file.string() + ".partial"));

  // The replay is loaded from the finished file and not from the recorder's memory, so writing and
  // reading are part of what is compared.
  std::optional<Replay> replay = LoadReplay(_file, error);
  ASSERT_TRUE(replay) << error;
  EXPECT_EQ(replay->endFrame, 40);
  ASSERT_EQ(replay->pointers.size(), 4u);
  EXPECT_EQ(replay->pointers[0].frame, 3);

  std::vector<std::string> replayed;
  std::vector<std::string> replayedTaken;
  // The replay is moved in here, so its fields must be checked before this line.
  RunReplayer replayer(std::move(*replay));
  {
    engine::EngineConfig config;
    config.headless = true;
    // From here on the replayer supplies the clock readings and inputs. The loop below advances no
    // clock and injects nothing; it only runs frames and reports the house.
    config.clock = replayer.MakeClock();
    engine::Engine game(std::move(config));
    replayer.Attach(game);
    WatchTaken(game, replayedTaken);
    game.CreateObject("Probe").AddComponent<FrameProbe>().log = &replayed;
    for (int frame = 1; frame <= 40; ++frame) {
      game.Frame();
      // The same text at the same frame as in the recording; either one differing would count as a
      // divergence.
      if (frame == 30) replayer.HouseEnded(R"({"house":1,"end":"Clear"})");
    }
    const engine::TimeState& t = game.Time();
    // An empty verdict means the run was reproduced. The two calls after it change one argument
    // each, so that each mismatch is seen to be named by itself.
    EXPECT_EQ(replayer.Verdict(t.frameCount, t.time, "00000000000000aa"), "");
    EXPECT_NE(replayer.Verdict(t.frameCount, t.time, "00000000000000bb").find("saved progress"),
              std::string::npos);
    // Frames of a steady 60 a second would have ended elsewhere.
    EXPECT_NE(replayer.Verdict(t.frameCount, 40.0 / 60, "00000000000000aa").find("game seconds"),
              std::string::npos);
    replayer.Detach();
  }
  // The loop indexes both vectors by the length of one, so unequal lengths have to end the test
  // first.
  ASSERT_EQ(replayed.size(), recorded.size());
  for (size_t i = 0; i < recorded.size(); ++i) EXPECT_EQ(replayed[i], recorded[i]);
  // Both moves of frame 4 must arrive, in order; keeping only the last position of a frame would
  // lose one.
  EXPECT_EQ(replayedTaken,
            (std::vector<std::string>{"3 Down 0 100.25,200.5", "4 Move 0 130.125,260.75",
                                      "4 Move 0 131,261", "9 Up 0 131,261"}));
  // The probe saw what was fed, not merely the same nothing twice.
  EXPECT_NE(recorded[12].find("back=1"), std::string::npos) << recorded[12];
  // Index 19 is frame 20, as the log starts with frame 1. The new size was set just before that
  // frame ran.
  EXPECT_NE(recorded[19].find("screen=720x1280"), std::string::npos) << recorded[19];
  // Frame 5 has no pointer event of its own, so it shows the position left by the second move of
  // frame 4.
  EXPECT_NE(recorded[4].find("finger=131,261"), std::string::npos) << recorded[4];
}

// A replay of two house lines, at frames 10 and 20 of 25, the first house's last wave
// cleared at frame 10 too.
Replay TwoHouses() {
  Replay r;
  r.screens = {{1, 540, 960}};
  r.waves = {{10, WaveMarkLine(1, 3, "clear", 1)}};
  r.houses = {{10, R"({"house":1,"end":"Clear","kills":9})"},
              {20, R"({"house":2,"end":"Clear","kills":12})"}};
  r.endFrame = 25;
  r.progressAfter = "00000000000000aa";
  engine::Engine steady;  // the game time 25 frames of the virtual clock come to
  // Letting an engine add up the time gives the same rounding as the replay under test, which a
  // written 25.0 / 60 might not.
  steady.RunFrames(25);
  r.endTime = steady.Time().time;
  return r;
}

TEST(RunReplayVerdict, AReplayThatGoesOtherwiseSaysHow) {
  struct Ending {
    int64_t frame;
    // A borrowed pointer: the text must outlive the case, which is why the wave mark is made as a
    // named string before the table.
    const char* line;
    bool wave = false;  // a wave's mark, not a house's line
  };
  const std::string wave = WaveMarkLine(1, 3, "clear", 1);
  struct Case {
    const char* what;
    std::vector<Ending> endings;
    const char* verdict;  // empty: reproduced
    // True when a reported line contradicts the recording, which shows at that frame. False when
    // lines are merely missing, since that is known only once the events have run out.
    bool stopsAtOnce;
  } cases[] = {
      {"the same houses at the same frames",
       {{10, wave.c_str(), true},
        {10, R"({"house":1,"end":"Clear","kills":9})"},
        {20, R"({"house":2,"end":"Clear","kills":12})"}},
       "",
       false},
      {"a house ending with other kills",
       {{10, R"({"house":1,"end":"Clear","kills":8})"}},
       "house line 1 differs: the recording has, at frame 10, "
       R"({"house":1,"end":"Clear","kills":9}; the replay has, at frame 10, {"house":1,"end":"Clear","kills":8})",
       true},
      {"a house ending a frame late",
       {{10, R"({"house":1,"end":"Clear","kills":9})"},
        {21, R"({"house":2,"end":"Clear","kills":12})"}},
       "house line 2 differs",
       true},
      {"the last wave cleared with a life more lost",
       {{10, R"({"house":1,"wave":3,"event":"clear","lives_lost":2})", true}},
       "wave mark 1 differs",
       true},
      {"the last wave never cleared",
       {{10, R"({"house":1,"end":"Clear","kills":9})"},
        {20, R"({"house":2,"end":"Clear","kills":12})"}},
       "the recording's events ran out at frame 25 with 0 of its 1 wave marks reproduced",
       false},
      {"the events running out before the second house ends",
       {{10, wave.c_str(), true}, {10, R"({"house":1,"end":"Clear","kills":9})"}},
       "the recording's events ran out at frame 25 with 1 of its 2 house lines reproduced",
       false},
      {"a house more than the recording",
       {{10, R"({"house":1,"end":"Clear","kills":9})"},
        {20, R"({"house":2,"end":"Clear","kills":12})"},
        {24, R"({"house":3,"end":"Retry"})"}},
       "at frame 24 came a house line the recording does not have",
       true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    RunReplayer replayer(TwoHouses());
    engine::EngineConfig config;
    config.clock = replayer.MakeClock();
    engine::Engine game(std::move(config));
    replayer.Attach(game);
    size_t next = 0;
    bool stopped = false;
    // Runs to the recording's last frame, or less far when the replay has gone otherwise.
    while (game.Time().frameCount < 25 && !stopped) {
      game.Frame();
      // Reports every ending due at this frame, in table order, so a case may give a wave mark and
      // a house line both at frame 10. Endings must be listed by rising frame: one whose frame has
      // passed would hold back those behind it.
      while (next < c.endings.size() && c.endings[next].frame == game.Time().frameCount)
        if (c.endings[next].wave)
          replayer.WaveMarked(c.endings[next++].line);
        else
          replayer.HouseEnded(c.endings[next++].line);
      stopped = replayer.Diverged();
    }
    EXPECT_EQ(stopped, c.stopsAtOnce);
    // The progress given here equals the recorded one, so the verdict rests on the events and not
    // on the stored data.
    const std::string verdict =
        replayer.Verdict(game.Time().frameCount, game.Time().time, "00000000000000aa");
    // An expected empty verdict needs a comparison of its own, because find with an empty text
    // succeeds in any string and would let every verdict pass.
    if (std::string(c.verdict).empty())
      EXPECT_EQ(verdict, "");
    else
      EXPECT_NE(verdict.find(c.verdict), std::string::npos) << verdict;
    // Detached while the engine it was attached to still exists; both are made anew for the next
    // case.
    replayer.Detach();
  }
}

}  // namespace
}  // namespace dusk::replay
