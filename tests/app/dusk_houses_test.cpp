// The headless contract: the built-in player plays a number of houses from the saved progress
// and the game prints one line per house that ends, which the saved progress bears out.
#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <filesystem>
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
  std::vector<std::string> lines;
};

class DuskHouses : public ::testing::Test {
 protected:
  void SetUp() override {
    _dir = fs::temp_directory_path() /
           ("dusk_houses_" + std::to_string(::getpid()) + "_" +
            ::testing::UnitTest::GetInstance()->current_test_info()->name());
    // Clears what an earlier process with the same id may have left, since the tests count on
    // starting at house 1.
    fs::remove_all(_dir);
  }
  void TearDown() override { fs::remove_all(_dir); }

  RunResult Run(const fs::path& data, const std::string& args) {
    // The resource folder is set for this one command only. The paths are quoted for the shell,
    // but the arguments are not, so that one string can hold several options.
    std::string cmd = "DUSK_RESOURCES='" + std::string(DUSK_SOURCE_DIR) + "/resources' " +
                      DUSK_GAME_PATH + " --headless --data-dir '" + data.string() + "' " + args +
                      " 2>/dev/null";
    RunResult r;
    const dusk_test::Captured c = dusk_test::Capture(cmd);
    r.exitCode = c.exitCode;
    std::istringstream in(c.out);
    // getline yields no extra empty line after the final newline, so the number of lines can be
    // compared directly with the number of houses.
    for (std::string line; std::getline(in, line);) r.lines.push_back(line);
    return r;
  }

  fs::path _dir;
};

TEST_F(DuskHouses, ThreeHousesFromAFreshStartPrintTheirLinesAndTheSavedProgressAgrees) {
  // A subfolder is used so that the second run further down can start just as fresh in a sibling
  // folder.
  RunResult r = Run(_dir / "a", "--autoplay --houses 3 --seed 11");
  ASSERT_EQ(r.exitCode, 0);
  ASSERT_EQ(r.lines.size(), 3u);
  int paid = 0;
  for (size_t i = 0; i < r.lines.size(); ++i) {
    SCOPED_TRACE(r.lines[i]);
    nlohmann::json line = nlohmann::json::parse(r.lines[i]);
    // The fields, in the order a reader of the lines expects them.
    std::vector<std::string> keys;
    // The JSON object hands out its keys sorted by name, not in printed order, so this compares
    // the set of field names. The printed order is checked only for the first three fields, on the
    // raw text after the loop.
    for (auto it = line.begin(); it != line.end(); ++it) keys.push_back(it.key());
    std::vector<std::string> sorted = {"attempts", "balance", "coins_paid",  "end",   "escaped",
                                       "house",    "kills",   "sim_seconds", "stars", "waves"};
    std::sort(keys.begin(), keys.end());
    EXPECT_EQ(keys, sorted);
    EXPECT_EQ(line["house"], static_cast<int>(i) + 1);
    EXPECT_EQ(line["end"], "Clear");
    EXPECT_GE(line["stars"].get<int>(), 1);
    EXPECT_LE(line["stars"].get<int>(), 3);
    EXPECT_GE(line["attempts"].get<int>(), 1);
    EXPECT_GE(line["waves"].get<int>(), 1);
    EXPECT_GT(line["kills"].get<int>(), 0);
    EXPECT_GT(line["coins_paid"].get<int>(), 0);
    EXPECT_GT(line["sim_seconds"].get<double>(), 0);
    // Keeps the sum of all coins paid so far. If the houses paid 10, 12 and 9, the balances would
    // have to read 10, 22 and 31.
    paid += line["coins_paid"].get<int>();
    EXPECT_EQ(line["balance"].get<int>(), paid);  // a fresh start spends nothing here
  }
  ASSERT_TRUE(r.lines[0].starts_with("{\"house\":1,\"end\":\"Clear\",\"stars\":"));

  // The game process has ended by now, so the test opens the store itself and reads it back
  // through the game's own classes, independently of what was printed.
  engine::StoreDatabase store(_dir / "a");
  EXPECT_EQ(store.SaveFiles().Load<int>("stage", 0), 4);  // the frontier moved past house 3
  dusk::HouseScoreBoard scores(store.SaveFiles(), nullptr);
  for (size_t i = 0; i < r.lines.size(); ++i) {
    nlohmann::json line = nlohmann::json::parse(r.lines[i]);
    // Scores are looked up by house number, which starts at 1, while the lines are indexed from 0.
    EXPECT_EQ(scores.GetHouseScore(static_cast<int>(i) + 1).starCount, line["stars"].get<int>());
    EXPECT_EQ(scores.GetHouseScore(static_cast<int>(i) + 1).casualty, line["kills"].get<int>());
  }
  dusk::CurrencySystem currency(store.SaveFiles());
  currency.Initialize();
  EXPECT_EQ(currency.GetBalance(dusk::CurrencyType::Coin),
            nlohmann::json::parse(r.lines.back())["balance"].get<int>());

  // The same seed from the same saved progress gives the very same lines.
  RunResult again = Run(_dir / "b", "--autoplay --houses 3 --seed 11");
  ASSERT_EQ(again.exitCode, 0);
  // The lines are compared as text, so a difference in any field shows, sim_seconds included.
  // Folder "a" could not serve again, because its frontier already stands at house 4.
  EXPECT_EQ(again.lines, r.lines);
}

TEST_F(DuskHouses, ARunGoesOnFromTheSavedProgress) {
  ASSERT_EQ(Run(_dir, "--houses 1 --seed 3").exitCode, 0);  // headless plays by itself
  // Both runs share one folder. The first clears house 1, so the second has to begin at house 2,
  // and after two more houses the saved stage is 4.
  RunResult r = Run(_dir, "--houses 2 --seed 3");
  ASSERT_EQ(r.exitCode, 0);
  ASSERT_EQ(r.lines.size(), 2u);
  EXPECT_EQ(nlohmann::json::parse(r.lines[0])["house"], 2);
  EXPECT_EQ(nlohmann::json::parse(r.lines[1])["house"], 3);
  engine::StoreDatabase store(_dir);
  EXPECT_EQ(store.SaveFiles().Load<int>("stage", 0), 4);
}

TEST_F(DuskHouses, CountedRunsNeedThePlayer) {
  // These cover a count with the player switched off, a count of zero, one that is not a number,
  // and one combined with a picture.
  for (const char* args :
       {"--houses 2 --no-autoplay", "--houses 0", "--houses x", "--houses 1 --screenshot s.png"}) {
    SCOPED_TRACE(args);
    EXPECT_EQ(Run(_dir, args).exitCode, 2);
  }
  // The refusal has to come before the store is opened, otherwise the database file would already
  // exist.
  EXPECT_FALSE(fs::exists(_dir / "dusk.db"));
}

}  // namespace
