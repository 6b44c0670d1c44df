// Recording a run of the game and replaying it: the built-in player's houses, recorded into
// one fresh folder, replay without the player into another fresh folder to the same lines and
// the same saved progress; a replay that cannot start, or that goes otherwise, says so.
#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "engine/store/store_database.h"
#include "support/game_process.h"

namespace fs = std::filesystem;

namespace {

struct RunResult {
  int exitCode = -1;
  std::vector<std::string> lines;  // what it printed
  std::string errors;              // what it said on the error stream
};

// A file that cannot be opened reads as an empty string, so a test that needs the file has to
// check for it separately.
std::string ReadText(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// The final newline adds no empty entry: "a\nb\n" gives just "a" and "b". The last element is
// therefore the last real line, which the windowed test relies on.
std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> out;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) out.push_back(line);
  return out;
}

// Everything a folder's saved progress holds, one line per key and record.
std::vector<std::string> SavedProgress(const fs::path& dir) {
  // Call this only after the game has exited. The store is a local object, so it is gone again
  // before the next run uses the folder.
  engine::StoreDatabase store(dir);
  engine::StoreContents c = store.Contents();
  std::vector<std::string> out;
  for (const auto& k : c.keys)
    out.push_back(k.key + "=" +
                  std::visit(
                      [](const auto& v) {
                        // The value is a variant, and streaming it turns whichever type it holds
                        // into text. Keys are joined with "=" and records with ":", so a key and a
                        // record of the same name stay distinct.
                        std::ostringstream s;
                        s << v;
                        return s.str();
                      },
                      k.value));
  for (const auto& r : c.records) out.push_back(r.key + ":" + r.json);
  // Sorting makes two folders comparable whatever order their entries come back in.
  std::sort(out.begin(), out.end());
  return out;
}

class DuskReplay : public ::testing::Test {
 protected:
  void SetUp() override {
    _dir = fs::temp_directory_path() /
           ("dusk_replay_" + std::to_string(::getpid()) + "_" +
            ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(_dir);
    // The folder must exist before the first run, because the shell opens stderr.txt in it before
    // it starts the game, and recordings are written there as well.
    fs::create_directories(_dir);
  }
  void TearDown() override { fs::remove_all(_dir); }

  // `prefix` runs the game under another command (a virtual display).
  RunResult Run(const std::string& args, const std::string& prefix = "") {
    const fs::path errors = _dir / "stderr.txt";
    // The prefix comes after the DUSK_RESOURCES assignment, so it may add assignments of its own
    // and then a wrapper command, which passes the environment on to the game. Input comes from
    // /dev/null, so the game cannot wait for a terminal.
    std::string cmd = "DUSK_RESOURCES='" + std::string(DUSK_SOURCE_DIR) + "/resources' " + prefix +
                      DUSK_GAME_PATH + " " + args + " 2>'" + errors.string() + "' </dev/null";
    RunResult r;
    const dusk_test::Captured c = dusk_test::Capture(cmd);
    r.exitCode = c.exitCode;
    r.lines = Lines(c.out);
    // The shell empties this file at every run, so the text is copied into the result before
    // another run can replace it.
    r.errors = ReadText(errors);
    return r;
  }
  // Dir returns a path already quoted for the shell, while File returns it bare so that it also
  // works with the filesystem calls. Callers put quotes around File themselves when they build a
  // command.
  std::string Dir(const char* name) const { return "'" + (_dir / name).string() + "'"; }
  std::string File(const char* name) const { return (_dir / name).string(); }

  // Records the built-in player's first two houses from a fresh folder "recorded".
  RunResult RecordTwoHouses() {
    // The seed is also named in the message that the "another seed" case expects, so the two have
    // to change together.
    return Run("--headless --autoplay --houses 2 --seed 5 --data-dir " + Dir("recorded") +
               " --record '" + File("run.replay") + "'");
  }

  fs::path _dir;
};

TEST_F(DuskReplay, TwoHousesRecordedWithThePlayerReplayWithoutItToTheSameLinesAndProgress) {
  RunResult recorded = RecordTwoHouses();
  ASSERT_EQ(recorded.exitCode, 0) << recorded.errors;
  ASSERT_EQ(recorded.lines.size(), 2u);
  ASSERT_TRUE(fs::exists(File("run.replay")));
  // The name with .partial added must not remain beside a finished recording.
  EXPECT_FALSE(fs::exists(File("run.replay") + ".partial"));
  // The player really played through the pointers: the recording holds its drags and taps.
  const std::string text = ReadText(File("run.replay"));
  EXPECT_NE(text.find(R"("pointer":"down")"), std::string::npos);
  EXPECT_NE(text.find(R"("pointer":"move")"), std::string::npos);

  // The command gives no seed, house count or player, so equal lines mean that the replay took the
  // run from the recording.
  RunResult replayed = Run("--replay '" + File("run.replay") + "' --data-dir " + Dir("replayed"));
  ASSERT_EQ(replayed.exitCode, 0) << replayed.errors;
  EXPECT_EQ(replayed.lines, recorded.lines);
  EXPECT_EQ(SavedProgress(_dir / "replayed"), SavedProgress(_dir / "recorded"));
  // Two empty folders would also compare equal, so this makes sure that the comparison above had
  // something to compare.
  EXPECT_FALSE(SavedProgress(_dir / "replayed").empty());

  // The recorded folder has moved on, so it is no longer where the recording started.
  RunResult again = Run("--replay '" + File("run.replay") + "' --data-dir " + Dir("recorded"));
  EXPECT_EQ(again.exitCode, 2);
  EXPECT_NE(again.errors.find("is not the one the recording started from"), std::string::npos)
      << again.errors;
  EXPECT_TRUE(again.lines.empty());
}

TEST_F(DuskReplay, AReplayThatGoesOtherwiseIsReportedAsDiverged) {
  ASSERT_EQ(RecordTwoHouses().exitCode, 0);
  const std::vector<std::string> lines = Lines(ReadText(File("run.replay")));
  // The frame of the first house's end, and the last frame of the run.
  size_t firstHouse = 0;
  // The pattern includes the closing quote and the brace, so the "houses" count in the header line
  // does not match it.
  while (firstHouse < lines.size() && lines[firstHouse].find(R"("house":{)") == std::string::npos)
    ++firstHouse;
  // Without a match the index would be one past the end, and the edits below would read outside
  // the list.
  ASSERT_LT(firstHouse, lines.size());

  struct Case {
    const char* what;
    // The edits capture the recorded lines by reference and return changed copies, so each case
    // starts from the untouched recording.
    std::function<std::vector<std::string>()> edit;
    const char* message;
  } cases[] = {
      {"the pointers of the second house left out",
       [&] {
         // From the first touch after the house's end on; a gesture under way stays whole.
         size_t cut = firstHouse;
         while (cut < lines.size() && lines[cut].find(R"("pointer":"down")") == std::string::npos)
           ++cut;
         std::vector<std::string> out;
         // Lines before the cut are all kept. After it only those with a pointer are dropped, so
         // the header, the other events and the end of the run stay in place.
         for (size_t i = 0; i < lines.size(); ++i)
           if (i < cut || lines[i].find(R"("pointer")") == std::string::npos)
             out.push_back(lines[i]);
         return out;
       },
       "the recording's events ran out"},
      {"the first house recorded with a kill more",
       [&] {
         std::vector<std::string> out = lines;
         // The text "kills": is 8 characters long, so the position is that of the number's first
         // digit. Putting a 1 in front turns 12 into 112, which the replayed house cannot match.
         const size_t at = out[firstHouse].find(R"("kills":)") + 8;
         out[firstHouse].insert(at, "1");
         return out;
       },
       "house line 1 differs"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    {
      // The inner block closes the file, and so writes it out in full, before the game is started
      // on it.
      std::ofstream out(File("edited.replay"), std::ios::binary | std::ios::trunc);
      for (const std::string& line : c.edit()) out << line << "\n";
    }
    // The previous case played into this folder. With that progress still there, the replay would
    // be refused at the start with exit code 2 instead of running until it diverges.
    fs::remove_all(_dir / "fresh");
    RunResult r = Run("--replay '" + File("edited.replay") + "' --data-dir " + Dir("fresh"));
    // Exit code 1 means that the replay started and then went another way; one that cannot start
    // at all gives 2.
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_NE(r.errors.find("the replay diverged: "), std::string::npos) << r.errors;
    EXPECT_NE(r.errors.find(c.message), std::string::npos) << r.errors;
  }
}

TEST_F(DuskReplay, AReplayThatCannotStartSaysWhyAndTouchesNothing) {
  // A well-formed header and one frame, but no line with "end", which a finished recording carries
  // on its last frame. That is what makes it truncated.
  const std::string good =
      R"({"dusk_replay":1,"seed":4,"houses":0,"date":20261223,"progress":"0123456789abcdef","clock":"virtual"})"
      "\n"
      R"({"f":1,"screen":[540,960]})"
      "\n";
  {
    std::ofstream(File("truncated.replay")) << good;
    // The version alone is enough here: the message must name version 9 and not complain about the
    // fields that are absent.
    std::ofstream(File("later.replay")) << R"({"dusk_replay":9})"
                                           "\n";
    std::ofstream(File("garbage.replay")) << "\x89PNG\r\n";
  }
  struct Case {
    const char* what;
    std::string args;
    const char* message;
  } cases[] = {
      {"a missing file", "--replay '" + File("none.replay") + "'", "there is no replay at"},
      {"a truncated file", "--replay '" + File("truncated.replay") + "'", "(truncated)"},
      {"a later version", "--replay '" + File("later.replay") + "'", "version 9"},
      {"not a recording", "--replay '" + File("garbage.replay") + "'", "is not a JSON object"},
      {"another seed", "--replay '" + File("run.replay") + "' --seed 6",
       "was recorded with seed 5; seed 6 would play another run"},
      {"the player as well", "--replay '" + File("run.replay") + "' --autoplay", "--replay takes"},
      {"a count of houses", "--replay '" + File("run.replay") + "' --houses 3", "--replay takes"},
      {"a picture", "--replay '" + File("run.replay") + "' --screenshot x.png",
       "does not go with --screenshot"},
      {"recording a replay", "--replay '" + File("run.replay") + "' --record x.replay",
       "do not go together"},
      {"recording into a folder", "--headless --frames 3 --record '" + _dir.string() + "'",
       "it is a folder"},
  };
  // The cases above hold only paths, so run.replay need not exist until this point. The recording
  // goes into its own folder, apart from the one checked below.
  ASSERT_EQ(RecordTwoHouses().exitCode, 0);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // All the cases share one data folder. Once any of them opened the store there, the check for
    // dusk.db would fail for every later case too.
    RunResult r = Run(c.args + " --data-dir " + Dir("untouched"));
    EXPECT_EQ(r.exitCode, 2);
    EXPECT_NE(r.errors.find(c.message), std::string::npos) << r.errors;
    EXPECT_TRUE(r.lines.empty());
    EXPECT_FALSE(fs::exists(_dir / "untouched" / "dusk.db")) << "a replay that cannot start "
                                                                "opened the saved progress";
  }
}

TEST_F(DuskReplay, ARunWithoutCountedHousesReplaysToItsLastFrame) {
  // Nobody plays: the run sits on its first house for its frames, and the replay agrees.
  RunResult recorded =
      Run("--headless --no-autoplay --frames 240 --seed 2 --width 600 --height "
          "900 --data-dir " +
          Dir("recorded") + " --record '" + File("idle.replay") + "'");
  ASSERT_EQ(recorded.exitCode, 0) << recorded.errors;
  const std::string text = ReadText(File("idle.replay"));
  // Frames are numbered from 1, and the first one records the screen size given by --width and
  // --height. The last of the 240 frames carries the end of the run.
  EXPECT_NE(text.find(R"({"f":1,"screen":[600,900]})"), std::string::npos);
  EXPECT_NE(text.find(R"({"f":240,"end":)"), std::string::npos);
  RunResult replayed = Run("--replay '" + File("idle.replay") + "' --data-dir " + Dir("replayed"));
  EXPECT_EQ(replayed.exitCode, 0) << replayed.errors;
  // The printed lines are not compared in this test, so the agreement rests on the exit code and
  // the saved progress.
  EXPECT_EQ(SavedProgress(_dir / "replayed"), SavedProgress(_dir / "recorded"));
}

// The skip returns from the test at once, so on a machine without xvfb-run nothing below it is
// checked.
TEST_F(DuskReplay, AWindowedRunOnTheRealClockReplaysHeadless) {
  // A window needs a display; a virtual one does, where the machine has it.
  if (std::system("command -v xvfb-run >/dev/null 2>&1") != 0)
    GTEST_SKIP() << "no virtual display (xvfb-run) to open a window on here";
  // The -a option lets xvfb-run pick a free display number, so that runs at the same time do not
  // collide. LP_NUM_THREADS limits the threads of Mesa's software renderer.
  RunResult recorded = Run("--autoplay --frames 120 --seed 3 --data-dir " + Dir("recorded") +
                               " --record '" + File("window.replay") + "'",
                           "LP_NUM_THREADS=2 xvfb-run -a -s '-screen 0 800x1100x24' ");
  ASSERT_EQ(recorded.exitCode, 0) << recorded.errors;
  const std::string text = ReadText(File("window.replay"));
  // Frames as long as the machine made them, each reading kept.
  EXPECT_NE(text.find(R"("clock":"recorded")"), std::string::npos);
  EXPECT_NE(text.find(R"({"f":120,"t":)"), std::string::npos);
  EXPECT_NE(text.find(R"("pointer":"down")"), std::string::npos);
  EXPECT_NE(text.find(R"("event":"start")"), std::string::npos);
  const nlohmann::json end = nlohmann::json::parse(Lines(text).back())["end"];
  // Fixed steps would put the end at exactly 120 / 60 = 2.0 s. Real clock readings are not
  // expected to add up to precisely that value.
  EXPECT_NE(end["time"].get<double>(), 120.0 / 60) << "the frames were not the window's own";

  RunResult replayed =
      Run("--replay '" + File("window.replay") + "' --data-dir " + Dir("replayed"));
  // No display prefix is given this time, so the replay has to manage without a window.
  EXPECT_EQ(replayed.exitCode, 0) << replayed.errors;
  EXPECT_EQ(SavedProgress(_dir / "replayed"), SavedProgress(_dir / "recorded"));
}

TEST_F(DuskReplay, ARunThatPlaysNoFrameLeavesAnOlderRecordingAsItWas) {
  // The old content is deliberately not a valid recording, and it is compared byte for byte
  // afterwards, so any write to the file would show.
  std::ofstream(File("kept.replay")) << "an older recording\n";
  RunResult r = Run("--headless --frames 0 --data-dir " + Dir("data") + " --record '" +
                    File("kept.replay") + "'");
  EXPECT_EQ(r.exitCode, 1);
  EXPECT_NE(r.errors.find("nothing was recorded"), std::string::npos) << r.errors;
  EXPECT_EQ(ReadText(File("kept.replay")), "an older recording\n");
  EXPECT_FALSE(fs::exists(File("kept.replay") + ".partial"));
}

}  // namespace
