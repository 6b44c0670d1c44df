// Recordings on disk: what the writer puts down reads back exactly, and every way a file can
// be unfit for a replay is turned away with the line at fault before anything is played.
#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "flow/replay/replay_file.h"

namespace dusk::replay {
namespace {

using engine::input::Key;
using engine::input::PointerEvent;
using engine::input::PointerKind;

// The clock is virtual, so the cases built on this header need no clock readings to be complete.
constexpr const char* kHeader =
    R"({"dusk_replay":1,"seed":7,"houses":2,"date":20261223,"progress":"0123456789abcdef","clock":"virtual"})";
// The recording ends at frame 5, so the lines that cases put before it stay at frame 5 or lower.
constexpr const char* kEnd = R"({"f":5,"end":{"progress":"fedcba9876543210","time":0.5}})";

// Parses from memory. The name given here is what messages start with, as in "run.replay:3:". On
// failure the result is empty and error holds the reason.
std::optional<Replay> Read(const std::string& text, std::string& error) {
  std::istringstream in(text);
  return ReadReplay(in, "run.replay", error);
}

TEST(ReplayFile, WhatIsWrittenReadsBackExactly) {
  std::ostringstream out;
  ReplayWriter w(out);
  ReplayHeader h;
  // The largest 64-bit unsigned value, 2^64 - 1. It fits no signed 64-bit number, and a double
  // would round it up to 2^64, so it reads back only if the seed stays an unsigned integer all the
  // way.
  h.seed = 18446744073709551615ull;
  h.houses = 2;
  // A leap day, which a check for real dates has to let through, while 20260230 is refused further
  // down.
  h.date = 20240229;
  h.progress = "00ff00ff00ff00ff";
  h.clock = ClockKind::Recorded;
  // The origin lies just before the first reading, 81234.567 against 81234.584, because the reader
  // refuses a clock that goes back behind its origin.
  h.clockOrigin = 81234.567890123456;
  h.game = "0.1.0";
  w.Header(h);
  // Frame lengths and positions of a real window: no round numbers anywhere.
  const double readings[] = {81234.58456789, 81234.6011111111, 81234.6311};
  // Lines must be written with frames that never go back, or the reader turns the file away.
  // Within one frame the kinds may come in different orders: frame 3 puts its screen before its
  // clock reading.
  w.Clock(1, readings[0]);
  w.Screen(1, 540, 960);
  // 12.000001f needs more than the six significant digits a stream prints by default; cut to six
  // it would come back as 12.
  w.Pointer(1, {PointerKind::Down, 0, {270.123f, 12.000001f}});
  w.Clock(2, readings[1]);
  // A position may be negative, and one as small as 1e-7 must survive as well, in whatever
  // notation it is written.
  w.Pointer(2, {PointerKind::Move, 0, {-3.5f, 1e-7f}});
  w.KeyChange(2, Key::Escape, true);
  w.Screen(3, 600, 1000);
  w.Clock(3, readings[2]);
  w.Pointer(3, {PointerKind::Up, 0, {-3.5f, 1e-7f}});
  w.KeyChange(3, Key::Escape, false);
  const std::string houseLine = R"({"house":1,"end":"Clear","stars":3,"sim_seconds":61.317})";
  // The arguments are house, wave, event and lives lost, in that order; the expected text further
  // down spells out the line they make.
  w.Wave(3, WaveMarkLine(1, 3, "clear", 2));
  w.House(3, houseLine);
  w.End(3, "abcdefabcdef0123", 0.0491000000001);

  std::string error;
  std::optional<Replay> r = Read(out.str(), error);
  // The checks below go through r, so a failed read has to end the test here.
  ASSERT_TRUE(r) << error;
  EXPECT_EQ(r->header.seed, h.seed);
  EXPECT_EQ(r->header.houses, 2);
  EXPECT_EQ(r->header.date, 20240229);
  EXPECT_EQ(r->header.progress, h.progress);
  EXPECT_EQ(r->header.clock, ClockKind::Recorded);
  // Times are compared with plain equality and no tolerance, as a reading that is off by its last
  // digit would already be a different clock for the replayed run.
  EXPECT_EQ(r->header.clockOrigin, h.clockOrigin);
  EXPECT_EQ(r->header.game, "0.1.0");
  ASSERT_EQ(r->clockReadings.size(), 3u);
  for (size_t i = 0; i < 3; ++i) EXPECT_EQ(r->clockReadings[i], readings[i]);
  ASSERT_EQ(r->screens.size(), 2u);
  EXPECT_EQ(r->screens[1].frame, 3);
  EXPECT_EQ(r->screens[1].width, 600);
  ASSERT_EQ(r->pointers.size(), 3u);
  EXPECT_EQ(r->pointers[0].event, (PointerEvent{PointerKind::Down, 0, {270.123f, 12.000001f}}));
  EXPECT_EQ(r->pointers[1].event, (PointerEvent{PointerKind::Move, 0, {-3.5f, 1e-7f}}));
  EXPECT_EQ(r->pointers[2].frame, 3);
  ASSERT_EQ(r->keys.size(), 2u);
  EXPECT_EQ(r->keys[0].key, Key::Escape);
  EXPECT_TRUE(r->keys[0].down);
  EXPECT_FALSE(r->keys[1].down);
  ASSERT_EQ(r->waves.size(), 1u);
  // The mark comes back as the bare inner object, without the frame number, which is kept beside
  // it.
  EXPECT_EQ(r->waves[0].line, R"({"house":1,"wave":3,"event":"clear","lives_lost":2})");
  ASSERT_EQ(r->houses.size(), 1u);
  EXPECT_EQ(r->houses[0].line, houseLine);  // byte for byte, as the run printed it
  EXPECT_EQ(r->endFrame, 3);
  EXPECT_EQ(r->progressAfter, "abcdefabcdef0123");
  EXPECT_EQ(r->endTime, 0.0491000000001);
}

TEST(ReplayFile, EveryKeyHasANameThatReadsBack) {
  // Counts from 1 up to but not including Key::Count, so a key added to the enum before Count is
  // covered without touching this test, and fails it until it has a name.
  for (int i = 1; i < static_cast<int>(Key::Count); ++i) {
    const auto key = static_cast<Key>(i);
    SCOPED_TRACE(KeyName(key));
    ASSERT_FALSE(KeyName(key).empty());
    // The way back must give the same key, which also rules out two keys sharing one name.
    EXPECT_EQ(KeyFromName(KeyName(key)), key);
  }
  // A text that names no key must give nothing rather than some default key, or a line with a key
  // such as "Hyper" could not be refused.
  EXPECT_FALSE(KeyFromName(""));
  EXPECT_FALSE(KeyFromName("escape"));
}

TEST(ReplayFile, FilesUnfitForAReplayAreTurnedAwayWithTheLineAtFault) {
  const std::string h = kHeader;
  const std::string screen = R"({"f":1,"screen":[540,960]})";
  const std::string body = h + "\n" + screen + "\n";
  struct Case {
    const char* what;
    std::string text;
    // A part of the expected message, not the whole. Some cases include the file name and line,
    // others only the words that tell this refusal from the rest.
    const char* message;
  } cases[] = {
      {"empty", "", "run.replay: is empty"},
      {"not JSON", "hello\n", "run.replay:1: is not a JSON object"},
      {"not a replay",
       R"({"seed":7})"
       "\n",
       "run.replay:1: is not a Dusk replay"},
      {"a later version",
       R"({"dusk_replay":2,"seed":7})"
       "\n",
       "is a replay of version 2; this game reads version 1"},
      {"a version that is text",
       R"({"dusk_replay":"1"})"
       "\n",
       "is not a Dusk replay"},
      {"no seed",
       R"({"dusk_replay":1,"houses":2,"date":20261223,"progress":"0123456789abcdef","clock":"virtual"})"
       "\n",
       "needs \"seed\""},
      {"a negative seed",
       R"({"dusk_replay":1,"seed":-1,"houses":2,"date":20261223,"progress":"0123456789abcdef","clock":"virtual"})"
       "\n",
       "needs \"seed\""},
      {"a date that is no day",
       R"({"dusk_replay":1,"seed":1,"houses":2,"date":20260230,"progress":"0123456789abcdef","clock":"virtual"})"
       "\n",
       "needs \"date\""},
      {"a short fingerprint",
       R"({"dusk_replay":1,"seed":1,"houses":2,"date":20261223,"progress":"0123","clock":"virtual"})"
       "\n",
       "needs \"progress\""},
      {"a recorded clock without origin",
       R"({"dusk_replay":1,"seed":1,"houses":2,"date":20261223,"progress":"0123456789abcdef","clock":"recorded"})"
       "\n",
       "needs \"origin\""},
      {"an unknown header field",
       h.substr(0, h.size() - 1) + R"(,"speed":2})"
                                   "\n",
       "unknown field \"speed\""},
      {"no end line", body, "ends before its end line: the recording was cut short (truncated)"},
      {"cut off mid-line", body + R"({"f":2,"pointer":"do)", "run.replay:3: is cut short"},
      {"a line after the end", body + kEnd + "\n" + screen + "\n",
       "run.replay:4: a line follows the end line"},
      {"no frame",
       body +
           R"({"screen":[1,1]})"
           "\n" +
           kEnd + "\n",
       "run.replay:3: needs \"f\""},
      {"frame zero",
       body +
           R"({"f":0,"key":"A","down":true})"
           "\n" +
           kEnd + "\n",
       "run.replay:3: needs \"f\""},
      {"frames going back",
       body +
           R"({"f":4,"key":"A","down":true})"
           "\n"
           R"({"f":3,"key":"A","down":false})"
           "\n" +
           kEnd + "\n",
       "run.replay:4: goes back to frame 3 after frame 4"},
      {"an unknown line",
       body +
           R"({"f":2,"tap":[1,2]})"
           "\n" +
           kEnd + "\n",
       "run.replay:3: is none of the lines"},
      {"no screen for frame 1",
       h + "\n" +
           R"({"f":2,"screen":[540,960]})"
           "\n" +
           kEnd + "\n",
       "the first screen line must be for frame 1"},
      {"no screen at all", h + "\n" + kEnd + "\n", "no screen line"},
      {"a screen too large",
       body +
           R"({"f":2,"screen":[540,9000]})"
           "\n" +
           kEnd + "\n",
       "a screen line is"},
      {"an unknown pointer kind",
       body +
           R"({"f":2,"pointer":"tap","id":0,"x":1,"y":1})"
           "\n" +
           kEnd + "\n",
       "a pointer is \"down\", \"move\" or \"up\""},
      {"a pointer without a position",
       body +
           R"({"f":2,"pointer":"down","id":0,"x":1})"
           "\n" +
           kEnd + "\n",
       "a pointer line is"},
      {"a pointer id below the mouse's",
       body +
           R"({"f":2,"pointer":"down","id":-4,"x":1,"y":1})"
           "\n" +
           kEnd + "\n",
       "pointer id -4 is neither"},
      {"a move of a pointer that is up",
       body +
           R"({"f":2,"pointer":"move","id":0,"x":1,"y":1})"
           "\n" +
           kEnd + "\n",
       "run.replay:3: pointer 0 moves while it is up"},
      {"two downs",
       body +
           R"({"f":2,"pointer":"down","id":1,"x":1,"y":1})"
           "\n" +
           R"({"f":2,"pointer":"down","id":1,"x":1,"y":1})"
           "\n" +
           kEnd + "\n",
       "run.replay:4: pointer 1 goes down while it is down"},
      {"an unknown key",
       body +
           R"({"f":2,"key":"Hyper","down":true})"
           "\n" +
           kEnd + "\n",
       "names no key the game knows"},
      {"a wave mark of an unknown event",
       body +
           R"({"f":2,"wave":{"house":1,"wave":1,"event":"won","lives_lost":0}})"
           "\n" +
           kEnd + "\n",
       "a wave line is"},
      {"a wave mark of wave 0",
       body +
           R"({"f":2,"wave":{"house":1,"wave":0,"event":"start","lives_lost":0}})"
           "\n" +
           kEnd + "\n",
       "a wave line is"},
      {"a house line without its house",
       body +
           R"({"f":2,"house":{"end":"Clear"}})"
           "\n" +
           kEnd + "\n",
       "a house line is"},
      {"a clock reading in a virtual run",
       body +
           R"({"f":1,"t":0.5})"
           "\n" +
           kEnd + "\n",
       "the header says the clock was virtual"},
      {"an end without the progress",
       body + R"({"f":5,"end":{"time":1}})"
              "\n",
       "the end line is"},
      {"an end without the game time",
       body + R"({"f":5,"end":{"progress":"fedcba9876543210"}})"
              "\n",
       "the end line is"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::string error;
    // Refusal means an empty result; the message is checked apart from it, so a file refused for
    // the wrong reason fails as well.
    EXPECT_FALSE(Read(c.text, error));
    EXPECT_NE(error.find(c.message), std::string::npos) << error;
  }
}

TEST(ReplayFile, ARecordedClockMustReadEveryFrameOnceInOrderAndNeverGoBack) {
  // The origin is 10, the lower bound for the first reading: 10.5 passes and 9 counts as going
  // back.
  const std::string h =
      R"({"dusk_replay":1,"seed":1,"houses":0,"date":20261223,"progress":"0123456789abcdef","clock":"recorded","origin":10})";
  const std::string screen = R"({"f":1,"screen":[540,960]})";
  struct Case {
    const char* what;
    // These lines go between the screen line and an end line at frame 2, so a complete recording
    // has exactly two readings, one for frame 1 and one for frame 2. Equal readings are fine, as
    // 10.5 twice shows; only a smaller one goes back.
    std::string clock;
    const char* message;  // null: fine
  } cases[] = {
      {"every frame",
       R"({"f":1,"t":10.5})"
       "\n"
       R"({"f":2,"t":10.5})"
       "\n",
       nullptr},
      {"a frame left out",
       R"({"f":1,"t":10.5})"
       "\n",
       "has clock readings for 1 of its 2 frames"},
      {"a frame skipped",
       R"({"f":2,"t":10.5})"
       "\n",
       "reads the clock for frame 2 where frame 1"},
      {"a frame read twice",
       R"({"f":1,"t":10.5})"
       "\n"
       R"({"f":1,"t":10.6})"
       "\n",
       "reads the clock for frame 1 where frame 2"},
      {"going back",
       R"({"f":1,"t":11})"
       "\n"
       R"({"f":2,"t":10.9})"
       "\n",
       "the clock goes back"},
      {"before the origin",
       R"({"f":1,"t":9})"
       "\n"
       R"({"f":2,"t":10})"
       "\n",
       "the clock goes back"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::string error;
    std::optional<Replay> r = Read(h + "\n" + screen + "\n" + c.clock +
                                       R"({"f":2,"end":{"progress":"0123456789abcdef","time":0}})"
                                       "\n",
                                   error);
    // A case without a message is the accepted one, and shows that the fixed lines around the
    // readings are not what gets the others refused.
    if (!c.message) {
      EXPECT_TRUE(r) << error;
    } else {
      EXPECT_FALSE(r);
      EXPECT_NE(error.find(c.message), std::string::npos) << error;
    }
  }
}

TEST(ReplayFile, ARunStoppedInTheMiddleOfADragStillReads) {
  // The window closed, or the run was interrupted, with the finger still on the screen.
  std::string error;
  // Pointer 0 goes down at frame 3 and no up follows before the end at frame 5. The reader refuses
  // a second down or a move while up, but does not ask that pointers be released by the end.
  std::optional<Replay> r = Read(std::string(kHeader) + "\n" +
                                     R"({"f":1,"screen":[540,960]})"
                                     "\n" +
                                     R"({"f":3,"pointer":"down","id":0,"x":1,"y":1})"
                                     "\n" +
                                     kEnd + "\n",
                                 error);
  ASSERT_TRUE(r) << error;
  EXPECT_EQ(r->pointers.size(), 1u);
}

TEST(ReplayFile, LoadingNamesAMissingFileOrAFolder) {
  const auto dir =
      std::filesystem::temp_directory_path() / ("dusk_replay_file_" + std::to_string(::getpid()));
  // The folder must exist for the second check; without it, loading the folder would be a case of
  // a missing path too.
  std::filesystem::create_directories(dir);
  std::string error;
  // Nothing creates none.replay, so this path is missing while its folder is there.
  EXPECT_FALSE(LoadReplay(dir / "none.replay", error));
  EXPECT_NE(error.find("there is no replay at"), std::string::npos) << error;
  EXPECT_FALSE(LoadReplay(dir, error));
  EXPECT_NE(error.find("is not a file"), std::string::npos) << error;
  std::filesystem::remove_all(dir);
}

}  // namespace
}  // namespace dusk::replay
