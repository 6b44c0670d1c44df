// The page-built houses played by the game itself, headless: every scene must load, build its
// navigation mesh, run its waves to the exit and clear, one house after the other, without a
// warning. What the content check proves file by file, this proves in play.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <cstdio>
#include <filesystem>
#include <string>

#include "support/game_process.h"

namespace {

namespace fs = std::filesystem;

TEST(PageBuiltHouses, TheFirstFourAreClearedInTurnWithoutAWarning) {
  const fs::path dir =
      fs::temp_directory_path() / ("dusk_houses_play_" + std::to_string(::getpid()));
  fs::remove_all(dir);
  const std::string cmd = std::string(DUSK_GAME_PATH) +
                          " --headless --houses 4 --seed 3 --data-dir " + dir.string() + " 2>&1";
  const dusk_test::Captured run = dusk_test::Capture(cmd);
  const std::string& log = run.out;
  fs::remove_all(dir);
  ASSERT_EQ(run.exitCode, 0) << log;

  size_t at = 0;
  for (int house = 1; house <= 4; ++house) {
    const std::string loaded = "House " + std::to_string(house) + " loaded (scene \"House_" +
                               std::to_string(house) + "\")";
    const std::string cleared = "[Stage] House " + std::to_string(house) + " cleared";
    at = log.find(loaded, at);
    ASSERT_NE(at, std::string::npos) << loaded << "\n" << log;
    at = log.find(cleared, at);
    ASSERT_NE(at, std::string::npos) << cleared << "\n" << log;
  }
  EXPECT_EQ(log.find("[warning]"), std::string::npos) << log;
  EXPECT_EQ(log.find("[error]"), std::string::npos) << log;
}

}  // namespace
