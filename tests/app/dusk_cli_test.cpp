// The game executable as a player's shell sees it: options, exit codes and the summary line.
#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <filesystem>
#include <string>

#include <nlohmann/json.hpp>

#include "support/game_process.h"

namespace fs = std::filesystem;

namespace {

struct RunResult {
  int exitCode = -1;
  std::string out;
};

// `redirect` says what becomes of the two streams; by default only standard output is read.
RunResult RunGame(const std::string& args, const std::string& redirect = " 2>/dev/null") {
  // The arguments reach the shell unquoted, so one string can carry several options, and a space
  // always separates two words.
  std::string cmd = std::string(DUSK_GAME_PATH) + " " + args + redirect;
  const dusk_test::Captured c = dusk_test::Capture(cmd);
  return {c.exitCode, c.out};
}

class DuskCli : public ::testing::Test {
 protected:
  void SetUp() override {
    _dir = fs::temp_directory_path() /
           ("dusk_cli_" + std::to_string(::getpid()) + "_" +
            ::testing::UnitTest::GetInstance()->current_test_info()->name());
    // A folder left behind under the same name would carry old progress into the test. It is not
    // created again here, because the game makes its own data folder.
    fs::remove_all(_dir);
  }
  void TearDown() override { fs::remove_all(_dir); }
  fs::path _dir;
};

TEST_F(DuskCli, HeadlessRunStepsTheAskedFramesAndSavesIntoTheDataDir) {
  RunResult r = RunGame("--headless --frames 120 --seed 7 --data-dir " + _dir.string());
  ASSERT_EQ(r.exitCode, 0) << r.out;
  nlohmann::json summary = nlohmann::json::parse(r.out);
  EXPECT_EQ(summary["frames"], 120);
  EXPECT_EQ(summary["physics_steps"], 100);  // two seconds of 0.02 s steps
  // 120 frames give 2.0 s, so a headless frame counts as 1/60 s whatever the machine's speed. The
  // tolerance leaves room for rounding when the frame times are added up.
  EXPECT_NEAR(summary["sim_seconds"].get<double>(), 2.0, 1e-6);
  EXPECT_EQ(summary["seed"], 7);
  EXPECT_EQ(summary["store"], "disk");
  EXPECT_TRUE(fs::exists(_dir / "dusk.db"));
}

TEST_F(DuskCli, StatsGoToStandardErrorAndLeaveTheSummaryAlone) {
  // The order of the redirections matters: standard error is first pointed at the captured pipe,
  // and only then is standard output dropped. The other way round both would be lost.
  RunResult r = RunGame("--headless --frames 120 --stats --data-dir " + _dir.string(),
                        " 2>&1 >/dev/null");
  ASSERT_EQ(r.exitCode, 0) << r.out;
  const size_t at = r.out.find("{\"stats\":");
  ASSERT_NE(at, std::string::npos) << r.out;
  // Cuts a single line out of the error stream, which may hold other messages too. If no newline
  // follows, the length is larger than the text and substr stops at its end.
  const nlohmann::json line =
      nlohmann::json::parse(r.out.substr(at, r.out.find('\n', at) - at))["stats"];
  EXPECT_NEAR(line["sim_seconds"].get<double>(), 2.0, 1e-6);
  EXPECT_EQ(line["frames"], 120);
  EXPECT_EQ(line["physics_steps"], 100);
  const double wall = line["wall_seconds"].get<double>();
  EXPECT_GT(wall, 0);
  // The ratio is simulated time over wall time, with 5 percent plus 0.1 of slack for rounding in
  // the printed figures. A wall time of 0.5 s expects 4.0, give or take 0.3.
  EXPECT_NEAR(line["real_time_ratio"].get<double>(), 2.0 / wall, 0.05 * 2.0 / wall + 0.1);
  EXPECT_GT(line["peak_rss_mb"].get<double>(), 1.0);

  RunResult plain = RunGame("--headless --frames 120 --stats --data-dir " + _dir.string());
  ASSERT_EQ(plain.exitCode, 0);
  // Parsing the whole of standard output also proves that no stats line got into it, since a
  // second JSON object would make the parse throw.
  EXPECT_EQ(nlohmann::json::parse(plain.out)["frames"], 120);  // standard output unchanged
}

TEST_F(DuskCli, OptionsAreCheckedBeforeAnythingStarts) {
  struct Case {
    std::string args;
    int exitCode;
    std::string fragment;
  };
  const Case cases[] = {
      {"--help", 0, "usage: dusk"},
      {"--frames", 2, ""},
      {"--frames -3", 2, ""},
      {"--frames ten", 2, ""},
      {"--seed x", 2, ""},
      {"--bogus", 2, ""},
  };
  for (const Case& c : cases) {
    // The data folder comes after the case's own words, so the bare --frames is followed by
    // another option and not by a number.
    RunResult r = RunGame(c.args + " --data-dir " + _dir.string());
    EXPECT_EQ(r.exitCode, c.exitCode) << c.args;
    // Only standard output is captured here, so the refusals are judged by their exit code alone
    // and leave the fragment empty.
    if (!c.fragment.empty()) {
      EXPECT_NE(r.out.find(c.fragment), std::string::npos) << c.args;
    }
  }
  EXPECT_FALSE(fs::exists(_dir / "dusk.db"));  // a refused start touches no saved data
}

}  // namespace
