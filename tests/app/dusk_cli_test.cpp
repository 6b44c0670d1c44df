// The game executable as a player's shell sees it: options, exit codes and the summary line.
#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <filesystem>
#include <string>

#include <nlohmann/json.hpp>

namespace fs = std::filesystem;

namespace {

struct RunResult {
  int exitCode = -1;
  std::string out;
};

RunResult RunGame(const std::string& args) {
  std::string cmd = std::string(DUSK_GAME_PATH) + " " + args + " 2>/dev/null";
  RunResult r;
  FILE* pipe = popen(cmd.c_str(), "r");
  if (!pipe) return r;
  std::array<char, 4096> buf{};
  while (size_t n = fread(buf.data(), 1, buf.size(), pipe)) r.out.append(buf.data(), n);
  int status = pclose(pipe);
  r.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return r;
}

class DuskCli : public ::testing::Test {
 protected:
  void SetUp() override {
    _dir = fs::temp_directory_path() /
           ("dusk_cli_" + std::to_string(::getpid()) + "_" +
            ::testing::UnitTest::GetInstance()->current_test_info()->name());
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
  EXPECT_NEAR(summary["sim_seconds"].get<double>(), 2.0, 1e-6);
  EXPECT_EQ(summary["seed"], 7);
  EXPECT_EQ(summary["store"], "disk");
  EXPECT_TRUE(fs::exists(_dir / "dusk.db"));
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
    RunResult r = RunGame(c.args + " --data-dir " + _dir.string());
    EXPECT_EQ(r.exitCode, c.exitCode) << c.args;
    if (!c.fragment.empty()) {
      EXPECT_NE(r.out.find(c.fragment), std::string::npos) << c.args;
    }
  }
  EXPECT_FALSE(fs::exists(_dir / "dusk.db"));  // a refused start touches no saved data
}

}  // namespace
