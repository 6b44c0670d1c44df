// How far the player has come: the saved frontier, the house played next, and how a clear
// moves them.
#include <gtest/gtest.h>

#include <functional>
#include <limits>
#include <ostream>
#include <string>

#include "engine/core/log.h"
#include "engine/store/store_database.h"
#include "flow/progress/stage_progress_provider.h"
#include "tests/engine/store/store_test_support.h"

namespace dusk {

inline void PrintTo(const StageData& s, std::ostream* os) {
  *os << "{house " << s.house << ", wave " << s.wave << (s.isFrontierHouse ? ", frontier}" : "}");
}

namespace {

// What is saved under "stage", as text, to see that reading leaves it alone.
std::string StoredText(engine::SaveFileStore& saveFiles) {
  if (!saveFiles.HasKey("stage")) return "absent";
  const nlohmann::json* json = saveFiles.FindJson("stage");
  return json ? json->dump() : "unparsed";
}

struct SavedFrontierCase {
  const char* name;
  std::function<void(engine::SaveFileStore&)> save;
  int frontier;
  bool reportsError;
};

void PrintTo(const SavedFrontierCase& c, std::ostream* os) { *os << c.name; }

class SavedFrontier : public ::testing::TestWithParam<SavedFrontierCase> {};

TEST_P(SavedFrontier, TheRunStartsAtTheSavedFrontierHouseAtWaveOne) {
  const SavedFrontierCase& c = GetParam();
  engine::StoreDatabase db;
  if (c.save) c.save(db.SaveFiles());
  const std::string before = StoredText(db.SaveFiles());
  engine::LogCapture log;
  StageProgressProvider stage(db.SaveFiles());
  EXPECT_EQ(stage.GetCurrentStage(), (StageData{c.frontier, 1, true}));
  EXPECT_EQ(stage.FrontierHouseId(), c.frontier);
  EXPECT_EQ(log.Count(engine::LogLevel::Error) > 0, c.reportsError);
  // Reading never rewrites what was saved, good or bad.
  EXPECT_EQ(StoredText(db.SaveFiles()), before);
}

INSTANTIATE_TEST_SUITE_P(
    Frontiers, SavedFrontier,
    ::testing::Values(
        SavedFrontierCase{"NothingSaved", nullptr, 1, false},
        SavedFrontierCase{"HouseFive", [](engine::SaveFileStore& s) { s.Save("stage", 5); }, 5,
                          false},
        SavedFrontierCase{"Zero", [](engine::SaveFileStore& s) { s.Save("stage", 0); }, 1, true},
        SavedFrontierCase{"Negative", [](engine::SaveFileStore& s) { s.Save("stage", -4); }, 1,
                          true},
        SavedFrontierCase{"Text",
                          [](engine::SaveFileStore& s) { s.Save("stage", std::string("five")); }, 1,
                          true}),
    [](const ::testing::TestParamInfo<SavedFrontierCase>& p) { return p.param.name; });

TEST(StageProgressTest, OverridesLastInMemoryAndTheFrontierDecidesFrontierHouses) {
  engine::StoreDatabase db;
  db.SaveFiles().Save("stage", 4);
  StageProgressProvider stage(db.SaveFiles());
  stage.OverrideStage(2, 3);
  EXPECT_EQ(stage.GetCurrentStage(), (StageData{2, 3, false}));
  EXPECT_FALSE(stage.IsFrontierHouse(3));
  EXPECT_TRUE(stage.IsFrontierHouse(4));
  EXPECT_TRUE(stage.IsFrontierHouse(9));

  engine::LogCapture log;
  stage.OverrideStage(0, 1);
  stage.OverrideStage(3, 0);
  EXPECT_EQ(log.Count(engine::LogLevel::Error), 2);
  EXPECT_EQ(stage.GetCurrentStage(), (StageData{2, 3, false}));
  EXPECT_EQ(db.SaveFiles().Load<int>("stage", 0), 4);  // overrides are never saved

  // A new run starts from the frontier again.
  StageProgressProvider nextRun(db.SaveFiles());
  EXPECT_EQ(nextRun.GetCurrentStage(), (StageData{4, 1, true}));
}

TEST(StageProgressTest, ClearingTheFrontierHouseMovesTheFrontierAndClearingAnOlderOneDoesNot) {
  engine::testing::TempDir dir;
  {
    engine::StoreDatabase db(dir.Path());
    db.SaveFiles().Save("stage", 4);
    StageProgressProvider stage(db.SaveFiles());
    EXPECT_EQ(stage.GetCurrentStage(), (StageData{4, 1, true}));
    stage.RecordHouseClear(4);
    EXPECT_EQ(stage.FrontierHouseId(), 5);
    EXPECT_EQ(stage.GetCurrentStage(), (StageData{5, 1, true}));
    EXPECT_EQ(db.SaveFiles().Load<int>("stage", 0), 5);

    // Replaying house 2 from its second wave and clearing it: the frontier stays, the replayed
    // house is still the one just played, and its next play starts at wave 1.
    stage.OverrideStage(2, 2);
    stage.RecordHouseClear(2);
    EXPECT_EQ(stage.FrontierHouseId(), 5);
    EXPECT_EQ(stage.GetCurrentStage(), (StageData{2, 1, false}));
    EXPECT_EQ(db.SaveFiles().Load<int>("stage", 0), 5);
  }
  // The next run reads the frontier from disk and starts there.
  engine::StoreDatabase reopened(dir.Path());
  StageProgressProvider nextRun(reopened.SaveFiles());
  EXPECT_EQ(nextRun.GetCurrentStage(), (StageData{5, 1, true}));
}

TEST(StageProgressTest, ProgressNeverMovesBackwards) {
  struct Case {
    const char* name;
    std::function<void(StageProgressProvider&)> play;
    int frontier;
    StageData next;
  };
  const Case cases[] = {
      // A clear recorded before anything asked for the stage still starts from the save.
      {"ClearBeforeTheFirstQuestion",
       [](StageProgressProvider& s) { s.RecordHouseClear(6); },
       7,
       {7, 1, true}},
      {"ClearOfAnEarlierHouseFirst",
       [](StageProgressProvider& s) { s.RecordHouseClear(1); },
       6,
       {6, 1, true}},
      // The frontier house cleared while the stage names another house moves on from the
      // cleared house, not from the one named.
      {"FrontierClearedWhileAnotherHouseIsCurrent",
       [](StageProgressProvider& s) {
         s.OverrideStage(2, 3);
         s.RecordHouseClear(6);
       },
       7,
       {7, 1, true}},
      // A house beyond the frontier (a developer's jump) is no progress.
      {"ClearBeyondTheFrontier",
       [](StageProgressProvider& s) {
         s.OverrideStage(9, 1);
         s.RecordHouseClear(9);
       },
       6,
       {9, 1, false}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    engine::StoreDatabase db;
    db.SaveFiles().Save("stage", 6);
    StageProgressProvider stage(db.SaveFiles());
    c.play(stage);
    EXPECT_EQ(stage.FrontierHouseId(), c.frontier);
    EXPECT_EQ(stage.GetCurrentStage(), c.next);
    EXPECT_EQ(db.SaveFiles().Load<int>("stage", 0), c.frontier);
  }
}

TEST(StageProgressTest, TheLastPossibleHouseKeepsTheFrontier) {
  engine::StoreDatabase db;
  db.SaveFiles().Save("stage", std::numeric_limits<int>::max());
  StageProgressProvider stage(db.SaveFiles());
  engine::LogCapture log;
  stage.RecordHouseClear(std::numeric_limits<int>::max());
  EXPECT_EQ(stage.FrontierHouseId(), std::numeric_limits<int>::max());
  EXPECT_TRUE(log.Contains(engine::LogLevel::Error, "the frontier stays"));
}

}  // namespace
}  // namespace dusk
