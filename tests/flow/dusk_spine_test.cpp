// The game executable run headless: the flow launches, loads the test house, plays its waves
// through the house phases and goes on to the map, all visible in its log.
#include <gtest/gtest.h>

#include <unistd.h>

#include <array>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "engine/store/store_database.h"
#include "flow/progress/house_score_board.h"
#include "stage/currency/currency_system.h"
#include "support/game_process.h"

namespace fs = std::filesystem;

namespace {

struct RunResult {
  int exitCode = -1;
  std::string out;
  std::vector<std::string> log;
};

class DuskSpine : public ::testing::Test {
 protected:
  void SetUp() override {
    _dir = fs::temp_directory_path() /
           ("dusk_spine_" + std::to_string(::getpid()) + "_" +
            ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(_dir);
    fs::create_directories(_dir);
  }
  void TearDown() override { fs::remove_all(_dir); }

  RunResult Run(int frames, const std::string& extraArgs = "") {
    const fs::path logFile = _dir / "stderr.log";
    // The source tree's content, wherever the build folder lies.
    std::string cmd = "DUSK_RESOURCES='" + std::string(DUSK_SOURCE_DIR) + "/resources' " +
                      DUSK_GAME_PATH + " --headless --frames " + std::to_string(frames) +
                      " --data-dir '" + (_dir / "data").string() + "' " + extraArgs + " 2>'" +
                      logFile.string() + "'";
    RunResult r;
    const dusk_test::Captured c = dusk_test::Capture(cmd);
    r.exitCode = c.exitCode;
    r.out = c.out;
    std::ifstream in(logFile);
    for (std::string line; std::getline(in, line);) r.log.push_back(line);
    return r;
  }

  // Where the lines holding each fragment appear in order; empty when one is missing.
  static std::string MissingInOrder(const std::vector<std::string>& log,
                                    const std::vector<std::string>& fragments) {
    size_t at = 0;
    for (const std::string& fragment : fragments) {
      while (at < log.size() && log[at].find(fragment) == std::string::npos) ++at;
      if (at == log.size()) return fragment;
      ++at;
    }
    return {};
  }
  // Index of the first line holding `fragment`; the line count when none does.
  static size_t FirstLine(const std::vector<std::string>& log, const std::string& fragment) {
    for (size_t i = 0; i < log.size(); ++i)
      if (log[i].find(fragment) != std::string::npos) return i;
    return log.size();
  }
  static int CountLines(const std::vector<std::string>& log, const std::string& fragment) {
    int n = 0;
    for (const std::string& line : log)
      if (line.find(fragment) != std::string::npos) ++n;
    return n;
  }

  fs::path _dir;
};

TEST_F(DuskSpine, AFirstRunPlaysTheTestHouseThroughItsPhasesAndGoesOnViaTheMap) {
  RunResult r = Run(3000);
  ASSERT_EQ(r.exitCode, 0) << r.out;
  nlohmann::json summary = nlohmann::json::parse(r.out);
  EXPECT_EQ(summary["frames"], 3000);

  const std::vector<std::string> spine = {
      "[GameState] Start in Launching",
      "[Launcher] First session; play day 0",
      "[PrivacyPolicyPopUp] The built-in player accepts the privacy policy",
      "[Launcher] Launch complete",
      "[GameState] Launching -> LoadingHouseScene",
      "[SceneLoader] House 1 loaded",
      // The house's own root starts from StartHouse, not with the scene, and its play
      // controller, initialised last, starts the house machine.
      "[HouseSceneRoot] House 1 composed",
      "[House] Start -> HouseStart",
      "[GameState] LoadingHouseScene -> Playing",
      "[House] HouseStart -> Setup",
      "[House] Setup -> Deployment",
      "[House] Deployment -> Hunting",
      "[House] Hunting -> WaveCleared",
      "[House] WaveCleared -> Setup",
      "[House] Deployment -> Hunting",
      "[House] Hunting -> WaveCleared",
      "[House] WaveCleared -> Setup",
      "[House] Deployment -> Hunting",
      "[House] Hunting -> HouseCleared",
      // The built-in player takes the payout on the house-clear screen and goes on.
      "[GameState] House 1 ended: Clear",
      "[GameState] Playing -> WorldMap",
      "[WorldMap] Placeholder map: would show house 2 with the frontier at house 2",
      "[GameState] WorldMap -> LoadingHouseScene",
      "[SceneLoader] House 2 loaded",
      "[GameState] LoadingHouseScene -> Playing",
  };
  EXPECT_EQ(MissingInOrder(r.log, spine), "");
  EXPECT_EQ(CountLines(r.log, "[error]"), 0);
  // The first house never waits on the map: launching goes straight into it.
  EXPECT_LT(FirstLine(r.log, "ended: Clear"), FirstLine(r.log, "-> WorldMap"));
  EXPECT_EQ(CountLines(r.log, "house-clear stand-in"), 0);

  // The cleared house paid its chest into the balance and scored its stars.
  engine::StoreDatabase store(_dir / "data");
  dusk::CurrencySystem currency(store.SaveFiles());
  currency.Initialize();
  EXPECT_GT(currency.GetBalance(dusk::CurrencyType::Coin), 0);
  dusk::HouseScoreBoard scores(store.SaveFiles(), nullptr);
  EXPECT_GE(scores.GetHouseScore(1).starCount, 1);
  EXPECT_GT(scores.GetHouseScore(1).casualty, 0);
  // Each clear moved the frontier one house on.
  EXPECT_EQ(store.SaveFiles().Load<int>("stage", 0), 1 + CountLines(r.log, "ended: Clear"));
}

TEST_F(DuskSpine, WithoutThePlayerTheHouseWaitsInItsDeploymentAndLosesNothing) {
  RunResult r = Run(3000, "--no-autoplay");
  ASSERT_EQ(r.exitCode, 0) << r.out;
  // The hand is dealt and the slots are open, but nobody drags a card: the hunt never starts.
  EXPECT_EQ(MissingInOrder(r.log, {"[House] Setup -> Deployment"}), "");
  EXPECT_EQ(CountLines(r.log, "[House] Deployment -> Hunting"), 0);
  nlohmann::json summary = nlohmann::json::parse(r.out);
  EXPECT_EQ(summary["game_state"], "Playing");
  EXPECT_EQ(summary["house"], 1);
  // Quitting there loses nothing and gains nothing.
  engine::StoreDatabase store(_dir / "data");
  dusk::CurrencySystem currency(store.SaveFiles());
  currency.Initialize();
  EXPECT_EQ(currency.GetBalance(dusk::CurrencyType::Coin), 0);
  EXPECT_EQ(store.SaveFiles().Load<int>("stage", 1), 1);
}

TEST_F(DuskSpine, ASavedFrontierOfFiveStartsInHouseFiveWithoutTheMap) {
  {
    engine::StoreDatabase store(_dir / "data");
    store.SaveFiles().Save("stage", 5);
  }
  RunResult r = Run(60);
  ASSERT_EQ(r.exitCode, 0) << r.out;
  nlohmann::json summary = nlohmann::json::parse(r.out);
  EXPECT_EQ(summary["game_state"], "Playing");
  EXPECT_EQ(summary["house"], 5);
  EXPECT_EQ(summary["wave"], 1);
  EXPECT_EQ(
      MissingInOrder(r.log, {"[GameState] Loading house 5, wave 1", "[SceneLoader] House 5 loaded",
                             "[GameState] LoadingHouseScene -> Playing"}),
      "");
  EXPECT_EQ(CountLines(r.log, "Loading house"), 1);
  EXPECT_EQ(CountLines(r.log, "WorldMap"), 0);
  EXPECT_EQ(CountLines(r.log, "[error]"), 0);
}

TEST_F(DuskSpine, ASecondRunAsksNoConsentAndCountsFromTheFirstDay) {
  ASSERT_EQ(Run(30).exitCode, 0);
  RunResult r = Run(30);
  ASSERT_EQ(r.exitCode, 0) << r.out;
  EXPECT_EQ(CountLines(r.log, "[PrivacyPolicyPopUp]"), 0);
  EXPECT_EQ(
      MissingInOrder(r.log, {"[Launcher] Later session; play day 0", "[Launcher] Launch complete",
                             "[GameState] Launching -> LoadingHouseScene"}),
      "");
  engine::StoreDatabase store(_dir / "data");
  EXPECT_EQ(store.KeyValues().GetInt("pp_accepted", 0), 1);
  EXPECT_EQ(store.KeyValues().GetInt("is_first_launch", 1), 0);
}

TEST_F(DuskSpine, ABrokenRemoteConfigurationIsReportedAndTheGamePlaysOnItsOwnValues) {
  // Nobody listens on port 1, and the last good copy is damaged.
  fs::create_directories(_dir / "data");
  std::ofstream(_dir / "data" / "remote_config.json") << "{\"INTERSTITIAL_FIRST_SHOW_HOUSE\": ";
  RunResult r = Run(3000, "--remote-config http://127.0.0.1:1/config");
  ASSERT_EQ(r.exitCode, 0) << r.out;
  std::ifstream bundledFile(fs::path(DUSK_SOURCE_DIR) / "resources" /
                            "remote_config_defaults.json");
  const int bundledHouse =
      nlohmann::json::parse(bundledFile).at("INTERSTITIAL_FIRST_SHOW_HOUSE").get<int>();
  EXPECT_EQ(MissingInOrder(r.log,
                           {"[RemoteConfig] Fetch encountered an error. http://127.0.0.1:1",
                            "[RemoteConfig] The cached configuration remote_config.json is damaged",
                            "[RemoteConfig] Values from the bundled defaults",
                            "[Launcher] Launch complete; interstitials from house " +
                                std::to_string(bundledHouse),
                            "[GameState] House 1 ended: Clear"}),
            "");
  // Nothing bad is ever kept as the good copy.
  std::ifstream cached(_dir / "data" / "remote_config.json");
  std::string text((std::istreambuf_iterator<char>(cached)), std::istreambuf_iterator<char>());
  EXPECT_EQ(text, "{\"INTERSTITIAL_FIRST_SHOW_HOUSE\": ");
}

}  // namespace
