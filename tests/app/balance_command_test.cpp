// The balance report: what it accepts, how it reads a finished game and sums up a house, the
// progress it prepares for a house, and one small real report played by the game itself.
#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "app/tool/balance.h"
#include "app/tool/commands.h"
#include "cards/collection/deck_data_saver.h"
#include "cards/collection/monster_card_system.h"
#include "cards/info/monster_info_provider.h"
#include "engine/store/store_database.h"

namespace dusk::tool {
namespace {

namespace fs = std::filesystem;

// Drives ParseHouseRange with text alone. A single number is a range whose two ends are equal, so
// "7" gives 7 to 7 just as "3-3" gives 3 to 3. Zero is refused as either the whole text or the
// lower end, because houses count from 1.
TEST(BalanceArgs, HouseRangesAreOneHouseOrAForwardRange) {
  struct Case {
    const char* text;
    std::optional<HouseRange> range;
  };
  // The refused texts probe one slip at a time: a backwards pair, a missing end on either side, a
  // third number, a letter, and in "2 " a trailing blank, which shows that the whole text has to
  // be used up by the number.
  const Case cases[] = {
      {"7", HouseRange{7, 7}}, {"1-15", HouseRange{1, 15}}, {"3-3", HouseRange{3, 3}},
      {"0", std::nullopt},     {"0-4", std::nullopt},       {"5-3", std::nullopt},
      {"", std::nullopt},      {"1-", std::nullopt},        {"-3", std::nullopt},
      {"1-2-3", std::nullopt}, {"a-3", std::nullopt},       {"2 ", std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    std::string error;
    EXPECT_EQ(ParseHouseRange(c.text, error), c.range);
    // The message and the range exclude each other: a refusal has to explain itself and a success
    // must leave the string empty. The string is new in each pass, so no earlier message can leak
    // in.
    EXPECT_EQ(error.empty(), c.range.has_value());
  }
}

TEST(BalanceArgs, EveryOptionIsReadAndEveryMistakeNamed) {
  std::string error;
  // Every value here is written to be told apart from a plain default where it can be, and --json
  // and --keep stand without a value: if --json swallowed the next word, --card-level would be
  // lost and its check below would fail.
  std::optional<BalanceOptions> o =
      ParseBalanceArgs({"--houses", "2-4", "--seeds", "3", "--jobs", "2", "--json", "--card-level",
                        "2", "--timeout", "30.5", "--game", "g", "--resources", "r", "--keep"},
                       error);
  ASSERT_TRUE(o) << error;
  EXPECT_EQ(o->houses, (HouseRange{2, 4}));
  EXPECT_EQ(o->seeds, 3);
  EXPECT_EQ(o->jobs, 2);
  EXPECT_TRUE(o->json);
  EXPECT_EQ(o->cardLevel, 2);
  EXPECT_DOUBLE_EQ(o->timeoutSeconds, 30.5);
  EXPECT_EQ(o->game, "g");
  EXPECT_EQ(o->resources, "r");
  EXPECT_TRUE(o->keep);

  struct Case {
    std::vector<std::string> args;
    const char* complaint;
  };
  // Each complaint is a fragment looked for inside the message, so the wording around it may
  // change. With "--jobs", "-2" the second word has to be taken as the value of --jobs and refused
  // as such, not reported as an unknown option.
  const Case cases[] = {
      {{}, "--houses is needed"},
      {{"--seeds", "4"}, "--houses is needed"},
      {{"--houses"}, "--houses needs a value"},
      {{"--houses", "9-2"}, "runs backwards"},
      {{"--houses", "1", "--seeds", "0"}, "--seeds takes a whole number of at least 1"},
      {{"--houses", "1", "--seeds", "many"}, "not \"many\""},
      {{"--houses", "1", "--jobs", "-2"}, "--jobs takes"},
      {{"--houses", "1", "--card-level", "7"}, "--card-level goes up to 6"},
      {{"--houses", "1", "--timeout", "0"}, "--timeout takes a number of seconds above 0"},
      {{"--houses", "1", "--fast"}, "unknown option \"--fast\""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.complaint);
    // The string is shared by all rows and by the successful parse above; without clearing it, the
    // complaint of an earlier row could satisfy a later one.
    error.clear();
    EXPECT_FALSE(ParseBalanceArgs(c.args, error));
    EXPECT_NE(error.find(c.complaint), std::string::npos) << error;
  }

  std::ostringstream out, err;
  // Bad arguments end with code 2, with the usage on the error stream. The output stream must stay
  // empty, so a caller reading the report from it gets no stray text.
  EXPECT_EQ(RunBalance({"--houses", "x"}, out, err), 2);
  EXPECT_NE(err.str().find("usage: dusk-tool balance"), std::string::npos);
  EXPECT_TRUE(out.str().empty());
}

// ReadRun judges a finished process by its exit code and its two captured streams, so these rows
// need no real game. House 4 and seed 9 are what the caller asked for and must come back in the
// run even when the output holds no line for that house.
TEST(BalanceRuns, AFinishedGameIsReadFromItsLineOrItsComplaint) {
  const std::string line =
      R"({"house":4,"end":"Clear","stars":2,"attempts":3,"waves":4,"kills":40,"escaped":5,)"
      R"("coins_paid":90,"balance":90,"sim_seconds":210.5})";
  struct Case {
    const char* name;
    int exitCode;
    std::string out, err;
    BalanceRun::Outcome outcome;
    const char* failure;
  };
  // In the first row other output before the line is skipped. Exit code 1 with the "did not end"
  // message counts as OutOfTime, not as Failed. A line for house 5 does not answer for house 4,
  // even with exit code 0. In the crash row, code -1 reads as "stopped", and of four error lines
  // the last three are kept: "one" is dropped. An empty failure text matches any string, so those
  // two rows rest on the outcome, house and seed.
  const Case cases[] = {
      {"a line for the house", 0, "noise\n" + line + "\n", "", BalanceRun::Outcome::Ended, ""},
      {"out of game time", 1, "", "dusk: 1 houses did not end within 3600 game seconds each",
       BalanceRun::Outcome::OutOfTime, ""},
      {"a line for another house only", 0,
       R"({"house":5,"end":"Clear","stars":3,"attempts":1})", "", BalanceRun::Outcome::Failed,
       "exited with 0 without a line for house 4"},
      {"a crash", -1, "", "one\ntwo\nthree\nfour\n", BalanceRun::Outcome::Failed,
       "stopped: two\nthree\nfour"},
      {"a bad start", 2, "", "dusk: unknown option", BalanceRun::Outcome::Failed,
       "exited with 2 without a line for house 4: dusk: unknown option"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const BalanceRun run = ReadRun(4, 9, c.exitCode, c.out, c.err);
    EXPECT_EQ(run.outcome, c.outcome);
    EXPECT_EQ(run.house, 4);
    EXPECT_EQ(run.seed, 9);
    EXPECT_NE(run.failure.find(c.failure), std::string::npos) << run.failure;
  }
  // The same line without a newline after it has to be read too, here with the numbers compared
  // one by one.
  const BalanceRun ended = ReadRun(4, 9, 0, line, "");
  EXPECT_TRUE(ended.cleared);
  EXPECT_EQ(ended.stars, 2);
  EXPECT_EQ(ended.attempts, 3);
  EXPECT_EQ(ended.escaped, 5);
  EXPECT_EQ(ended.kills, 40);
  EXPECT_DOUBLE_EQ(ended.simSeconds, 210.5);
}

// Summarise picks the runs of one house out of a mixed list, and the kinds of outcome enter the
// figures differently: a failed run is counted in runs and failed but gives nothing to the
// averages.
TEST(BalanceRuns, AHouseIsSummedUpOverThePlayedRunsOnly) {
  using O = BalanceRun::Outcome;
  // Worked through for house 2: four runs, of which two ended, one ran out of time and one failed;
  // the house 3 run is left out. Stars are (3 + 1) / 2 = 2, attempts (1 + 3) / 2 = 2 and seconds
  // (100 + 300) / 2 = 200. Escapes are taken over three runs, the one out of time included: (0 + 8
  // + 0) / 3.
  const std::vector<BalanceRun> runs = {
      {.house = 2, .seed = 1, .outcome = O::Ended, .cleared = true, .stars = 3, .attempts = 1,
       .escaped = 0, .simSeconds = 100},
      {.house = 2, .seed = 2, .outcome = O::Ended, .cleared = true, .stars = 1, .attempts = 3,
       .escaped = 8, .simSeconds = 300},
      {.house = 2, .seed = 3, .outcome = O::OutOfTime, .escaped = 0},
      {.house = 2, .seed = 4, .outcome = O::Failed, .escaped = 50},
      {.house = 3, .seed = 1, .outcome = O::Ended, .cleared = true, .stars = 3, .attempts = 1},
  };
  const HouseBalance b = Summarise(2, runs);
  EXPECT_EQ(b.runs, 4);
  EXPECT_EQ(b.cleared, 2);
  EXPECT_EQ(b.firstTry, 1);
  EXPECT_EQ(b.failed, 1);
  EXPECT_DOUBLE_EQ(b.stars, 2.0);
  EXPECT_DOUBLE_EQ(b.livesLost, 1.0);
  EXPECT_DOUBLE_EQ(b.escaped, 8.0 / 3.0);  // the failed run's numbers count for nothing
  EXPECT_DOUBLE_EQ(b.attempts, 2.0);
  EXPECT_DOUBLE_EQ(b.simSeconds, 200.0);

  // The row is compared with its spacing, so a change to a column's width or precision has to be
  // made here too. The last column is the one failed run, and 2.67 is the 8 / 3 from above.
  const std::string table = FormatTable({b}, 4);
  EXPECT_NE(table.find("house  cleared  first try"), std::string::npos) << table;
  // 2 of the 3 played runs cleared, 1 at the first try.
  EXPECT_NE(table.find("    2      67%        33%   2.00        1.00     2.67      2.00     200"
                       "       1"),
            std::string::npos)
      << table;
  // The JSON form gives plain counts where the table gives percentages: cleared is 2, not 67.
  const nlohmann::json j = ToJson({b}, 4);
  EXPECT_EQ(j["seeds"], 4);
  EXPECT_EQ(j["houses"][0]["cleared"], 2);
  EXPECT_EQ(j["houses"][0]["first_try"], 1);
}

// Gives each test an empty folder for saved progress and a small set of four monster kinds,
// unlocked at houses 1, 2, 3 and 9, so the expected decks can be worked out by hand.
class PreparedProgress : public ::testing::Test {
 protected:
  void SetUp() override {
    // The process id keeps test processes running side by side out of each other's folder.
    // Removing the folder first clears what an interrupted run with the same id may have left
    // behind.
    _dir = fs::temp_directory_path() / ("dusk_balance_progress_" + std::to_string(::getpid()));
    fs::remove_all(_dir);
    info.InitializeWith({
        MonsterInfo{.id = 1101, .unlockHouse = 1},
        MonsterInfo{.id = 1201, .unlockHouse = 2},
        MonsterInfo{.id = 2101, .locatePlaceType = LocatePlaceType::Wall, .unlockHouse = 3},
        MonsterInfo{.id = 1301, .unlockHouse = 9},
    });
  }
  void TearDown() override { fs::remove_all(_dir); }

  fs::path _dir;
  MonsterInfoProvider info;
};

// A kind is owned when its unlock house lies before the prepared house: at house 3, 1101 and 1201
// are owned, while 2101, which unlocks at 3 itself, is still locked. House 1 is the exception, as
// 1101 is owned there from the start. A card level of 0 leaves the level to be worked out per
// kind; 4 puts all owned kinds at level 4.
TEST_F(PreparedProgress, TheFrontierAndTheKindsOfEarlierHousesAtTheirLevels) {
  struct Case {
    int house;
    int cardLevel;
    std::vector<std::pair<int, int>> owned;  // kind, level
    std::vector<int> locked;
  };
  const Case cases[] = {
      {1, 0, {{1101, 1}}, {1201, 2101, 1301}},
      {3, 0, {{1101, 1}, {1201, 1}}, {2101, 1301}},
      {9, 0, {{1101, 3}, {1201, 2}, {2101, 2}}, {1301}},
      {9, 4, {{1101, 4}, {1201, 4}, {2101, 4}}, {1301}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.house);
    // House 9 appears twice with different card levels, so the level is part of the path;
    // otherwise the second case would start from the files saved by the first.
    const fs::path dir = _dir / std::to_string(c.house) / std::to_string(c.cardLevel);
    std::string error;
    ASSERT_TRUE(PrepareProgress(dir, c.house, c.cardLevel, info, error)) << error;
    // The progress is read back from disk through the game's own store and card system, which
    // proves that the files have the form the game loads, not just that something was written.
    engine::StoreDatabase store(dir);
    // The fallback 0 equals no case's house, so a missing "stage" entry fails here.
    EXPECT_EQ(store.SaveFiles().Load<int>("stage", 0), c.house);
    DeckDataSaver saver(store.SaveFiles());
    MonsterCardSystem cards(info, saver);
    cards.Initialize();
    for (auto [kind, level] : c.owned) {
      EXPECT_TRUE(cards.IsMonsterUnlocked(kind)) << kind;
      EXPECT_EQ(cards.GetLevel(kind), level) << kind;
    }
    for (int kind : c.locked) EXPECT_FALSE(cards.IsMonsterUnlocked(kind)) << kind;
  }
  struct Level {
    int house, unlockHouse, level;
  };
  // The expected values fit one level plus one for every four houses since the unlock, in whole
  // steps and capped at 6: house 5 after 1 gives 1 + 4 / 4 = 2, house 13 gives 1 + 12 / 4 = 4, and
  // house 40 would give 10 but stays at 6. House 6 before an unlock at 7 still gives 1, not less.
  for (const Level& l : {Level{1, 1, 1}, Level{4, 1, 1}, Level{5, 1, 2}, Level{13, 1, 4},
                         Level{40, 1, 6}, Level{6, 7, 1}})
    EXPECT_EQ(CardLevelAt(l.house, l.unlockHouse), l.level) << l.house << " " << l.unlockHouse;
}

// Starts the built game for real, two seeds in two jobs, so it needs the game binary and the
// resources from the source tree.
TEST(BalanceReport, TheFirstHouseIsPlayedOncePerSeedAndSummedUp) {
  std::ostringstream out, err;
  const int code = RunBalance({"--houses", "1", "--seeds", "2", "--jobs", "2", "--json", "--game",
                               DUSK_GAME_PATH, "--resources",
                               std::string(DUSK_SOURCE_DIR) + "/resources"},
                              out, err);
  // Has to stop the test on failure: the output might then be no JSON at all, and parsing it would
  // throw and hide the message on the error stream.
  ASSERT_EQ(code, 0) << err.str();
  // Parsing the whole output also checks that nothing but the JSON document was printed there.
  const nlohmann::json j = nlohmann::json::parse(out.str());
  // Indexing a const JSON array does no bounds check, so the size must be settled before the first
  // element is taken.
  ASSERT_EQ(j["houses"].size(), 1u);
  const nlohmann::json& house = j["houses"][0];
  EXPECT_EQ(house["house"], 1);
  EXPECT_EQ(house["runs"], 2);
  EXPECT_EQ(house["failed"], 0);
  EXPECT_EQ(house["cleared"], 2);  // the first house is easy for anyone
  // Lower bounds instead of exact figures, so that tuning the house does not break the test.
  EXPECT_GE(house["mean_stars"].get<double>(), 1.0);
  EXPECT_GT(house["mean_sim_seconds"].get<double>(), 0.0);
}

// Covers two ways for a game to be unusable. One that starts and then fails is a failed run inside
// a finished report, code 1; one that cannot be started at all is refused like a bad argument,
// code 2.
TEST(BalanceReport, AGameThatDoesNotPlayIsNamedAndFailsTheReport) {
  const fs::path dir =
      fs::temp_directory_path() / ("dusk_balance_broken_" + std::to_string(::getpid()));
  fs::create_directories(dir);
  const fs::path broken = dir / "broken-game";
  {
    // The inner block closes the stream before the script is started. Until then the text may
    // still sit in the buffer, and Linux refuses to execute a file that is open for writing.
    std::ofstream script(broken);
    script << "#!/bin/sh\necho 'no house for you' >&2\nexit 3\n";
  }
  // A file made by a stream has no execute permission, so it has to be granted before the script
  // can stand in for the game.
  fs::permissions(broken, fs::perms::owner_all);
  std::ostringstream out, err;
  const int code = RunBalance({"--houses", "2", "--seeds", "1", "--game", broken.string(),
                               "--resources", std::string(DUSK_SOURCE_DIR) + "/resources"},
                              out, err);
  EXPECT_EQ(code, 1);
  // The message must name the house and the seed, to let the run be repeated, and pass on what the
  // game itself printed as its error.
  EXPECT_NE(err.str().find("house 2, seed 1: the game exited with 3 without a line for house 2: "
                           "no house for you"),
            std::string::npos)
      << err.str();
  // The table is still printed when its only run failed.
  EXPECT_NE(out.str().find("house  cleared"), std::string::npos);

  std::ostringstream out2, err2;
  EXPECT_EQ(RunBalance({"--houses", "2", "--game", (dir / "missing").string()}, out2, err2), 2);
  EXPECT_NE(err2.str().find("cannot be run"), std::string::npos) << err2.str();
  fs::remove_all(dir);
}

}  // namespace
}  // namespace dusk::tool
