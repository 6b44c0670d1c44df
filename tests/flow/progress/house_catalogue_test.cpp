// The house catalogue read from its table, and the worlds built from it.
#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <ostream>
#include <string>
#include <vector>

#include "engine/core/format.h"
#include "engine/core/log.h"
#include "engine/resources/resources.h"
#include "flow/progress/house_meta_data_provider.h"
#include "flow/progress/stage_converter.h"
#include "flow/progress/world_house_data_manager.h"
#include "tests/flow/progress/progress_test_support.h"

namespace dusk {

// Feeds small hand-written tables to a HouseMetaDataProvider, groups its houses into worlds with a
// WorldHouseDataManager, and compares houses, ranges and log messages with exact literals. The
// manager works on the provider it was constructed with, so the provider has to be filled before
// the manager's Initialize. The last tests point the process-wide resource root at the project's
// own resources and check the real tables, including the stage numbers from StageConverter,
// against each other.
inline void PrintTo(const WorldData& w, std::ostream* os) {
  *os << "{world " << w.worldId << ", " << w.houseIdFrom << " to " << w.houseIdTo << "}";
}
// GoogleTest finds PrintTo by argument-dependent lookup, so it has to stay in dusk, the namespace
// of its argument. That lookup does not reach into the unnamed namespace below.
inline void PrintTo(const WorldHouseId& h, std::ostream* os) {
  *os << "{house " << h.originalHouseId << ", world " << h.worldId << ", #" << h.houseIdInWorld
      << "}";
}

namespace {

constexpr int kInfinite = WorldData::INFINITE_HOUSE_ID_TO;
const char* const kHeader = "world,house_id,scene_name,repeatable,bonus\n";

// A catalogue of the given worlds, one row per house, every house on the scene "House_<id>".
std::string Catalogue(const std::vector<std::vector<int>>& worldsOfHouses) {
  std::string text = kHeader;
  // World ids are positions counted from 1, so an empty list skips an id: {{}, {10, 11}} gives
  // only rows of world 2, beginning with "2,10,House_10,0,0".
  for (size_t w = 0; w < worldsOfHouses.size(); ++w)
    for (int house : worldsOfHouses[w])
      text += engine::Format("{0},{1},House_{1},0,0\n", w + 1, house);
  return text;
}

std::vector<int> Range(int from, int to) {
  std::vector<int> ids;
  for (int id = from; id <= to; ++id) ids.push_back(id);
  return ids;
}

// ---------------------------------------------------------------- the catalogue

TEST(HouseMetaDataProviderTest, ReadsEveryHouseInTableOrderWithItsFlags) {
  HouseMetaDataProvider catalogue;
  engine::LogCapture log;
  // House 2 stands before house 1 to tell table order from id order. The quoted comma must stay
  // inside the scene name, and the extra sixth column must not disturb the others.
  catalogue.InitializeFromText(
      "world,house_id,scene_name,repeatable,bonus,//note\n"
      "1,2,Hall,1,0,second\n"
      "1,1,\"Cellar, old\",0,1,first\n"
      "2,3,Attic,2,-1,flags other than 1 are off\n",
      "test table");
  // Only 1 switches a flag on, so Attic's 2 and -1 both come out false.
  EXPECT_EQ(catalogue.GetEveryHouseMetaDatas(),
            (std::vector<HouseMetaData>{{1, 2, "Hall", true, false},
                                        {1, 1, "Cellar, old", false, true},
                                        {2, 3, "Attic", false, false}}));
  EXPECT_EQ(catalogue.GetHouseMetaData(1), (HouseMetaData{1, 1, "Cellar, old", false, true}));
  EXPECT_TRUE(catalogue.Contains(3));
  EXPECT_EQ(catalogue.SkippedRowCount(), 0);
  EXPECT_EQ(log.Count(engine::LogLevel::Error), 0);
  EXPECT_TRUE(log.Contains("3 houses in 2 world(s) read from test table"));
  // A house the table does not list has no world and no scene.
  EXPECT_EQ(catalogue.GetHouseMetaData(40), (HouseMetaData{0, 40, "", false, false}));
  EXPECT_FALSE(catalogue.Contains(40));
}

TEST(HouseMetaDataProviderTest, AMalformedRowIsReportedWithItsLineAndSkipped) {
  struct Skipped {
    int line;
    const char* problem;
  };
  // Line endings vary, and the blank lines count as lines an author sees.
  const std::string text =
      "world,house_id,scene_name,repeatable,bonus\r\n"  // 1
      "1,1,House_A,0,0\r\n"                             // 2
      "\r\n"                                            // 3
      "1,x,House_B,0,0\n"                               // 4
      "1,2,House_C,0,0\n"                               // 5
      "1,2,House_D,0,0\n"                               // 6
      "1,3\n"                                           // 7
      "\n"                                              // 8
      "1.5,4,House_E,0,0\r"                             // 9
      "1,0,House_F,0,0\n"                               // 10
      "1,5,,0,0\n"                                      // 11
      "1,6,House_G,yes,0\n"                             // 12
      "1,7,House_H,0,\n"                                // 13
      "1,2147483647,House_I,0,0\n"                      // 14
      "0,8,House_J,0,0\n"                               // 15
      "1,9,42,0,0\n"                                    // 16
      "2,10,House_K,1,0";                               // 17, no final line break
  const Skipped skipped[] = {
      {4, "\"house_id\" is \"x\", not a whole number"},
      {6, "house 2 is listed already on line 5"},
      {7, "no value for \"scene_name\""},
      {9, "\"world\" is \"1.5\", not a whole number"},
      {10, "\"house_id\" is 0, outside 1 to 2147483646"},
      {11, "\"scene_name\" is \"\", not a scene name"},
      {12, "\"repeatable\" is \"yes\", not a whole number"},
      {13, "\"bonus\" is \"\", not a whole number"},
      {14, "\"house_id\" is 2147483647, outside 1 to 2147483646"},
      {15, "\"world\" is 0, outside 1 to 2147483646"},
      {16, "\"scene_name\" is \"42\", not a scene name"},
  };
  HouseMetaDataProvider catalogue;
  engine::LogCapture log;
  catalogue.InitializeFromText(text, "house_scene_data");
  for (const Skipped& s : skipped) {
    const std::string message =
        engine::Format("house_scene_data line {0}: {1}; row skipped", s.line, s.problem);
    EXPECT_TRUE(log.Contains(engine::LogLevel::Error, message)) << message;
  }
  EXPECT_EQ(log.Count(engine::LogLevel::Error), static_cast<int>(std::size(skipped)));
  EXPECT_EQ(catalogue.SkippedRowCount(), static_cast<int>(std::size(skipped)));
  // The good rows load as if the bad ones were not there; the first of a repeated id wins.
  EXPECT_EQ(catalogue.GetEveryHouseMetaDatas(),
            (std::vector<HouseMetaData>{{1, 1, "House_A", false, false},
                                        {1, 2, "House_C", false, false},
                                        {2, 10, "House_K", true, false}}));
}

// Whether a table was found is kept apart from whether it held houses: IsLoaded is false for the
// missing file, while a table without usable columns or rows still counts as loaded.
TEST(HouseMetaDataProviderTest, ATableThatCannotBeACatalogueIsReportedAndGivesNoHouses) {
  struct Case {
    const char* name;
    const char* text;  // null: no table at all
    const char* error;
    bool loaded;
  };
  const Case cases[] = {
      {"Missing", nullptr, "The house catalogue \"house_scene_data\" is missing", false},
      {"NoColumns", "world,house,scene\n1,1,House_A\n",
       "house_scene_data line 1: the header lacks the column(s) \"house_id\", \"scene_name\", "
       "\"repeatable\", \"bonus\"; none of its 1 row(s) can be read",
       true},
      {"HeaderOnly", "world,house_id,scene_name,repeatable,bonus\n",
       "house_scene_data has no house 1 in world 1", true},
      {"Empty", "", "the header lacks the column(s) \"world\"", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Made anew for each case, which empties the directory, so no case sees the table of the one
    // before.
    testing::TempResources resources;
    if (c.text) resources.Write("house_scene_data.csv", c.text);
    HouseMetaDataProvider catalogue;
    engine::LogCapture log;
    catalogue.Initialize();
    EXPECT_TRUE(log.Contains(engine::LogLevel::Error, c.error)) << c.error;
    EXPECT_EQ(catalogue.IsLoaded(), c.loaded);
    EXPECT_TRUE(catalogue.GetEveryHouseMetaDatas().empty());
    EXPECT_EQ(catalogue.GetHouseMetaData(1), (HouseMetaData{0, 1, "", false, false}));
  }
}

TEST(HouseMetaDataProviderTest, ReadingAgainReplacesTheCatalogue) {
  HouseMetaDataProvider catalogue;
  catalogue.InitializeFromText(Catalogue({{1, 2, 3}}), "first");
  catalogue.InitializeFromText(Catalogue({{1}}), "second");
  EXPECT_EQ(catalogue.GetEveryHouseMetaDatas().size(), 1u);
  EXPECT_FALSE(catalogue.Contains(2));
}

// ---------------------------------------------------------------- worlds

class Worlds : public ::testing::Test {
 protected:
  // The catalogue has to be read first, as Initialize builds the worlds from the houses it holds
  // by then.
  void Load(const std::string& text) {
    _catalogue.InitializeFromText(text, "test table");
    _worlds.Initialize();
  }
  // Declared before _worlds, since members are constructed in this order and _worlds is given this
  // one.
  HouseMetaDataProvider _catalogue;
  WorldHouseDataManager _worlds{_catalogue};
};

TEST_F(Worlds, TheCatalogueGroupsIntoItsWorldsAndAnEndlessWorldAfterThem) {
  Load(Catalogue({Range(1, 10), Range(11, 25)}));
  EXPECT_EQ(_worlds.GetEveryWorldData(),
            (std::vector<WorldData>{{1, 1, 10}, {2, 11, 25}, {3, 26, kInfinite}}));
  EXPECT_FALSE(_worlds.GetEveryWorldData()[1].IsInfiniteWorld());
  EXPECT_TRUE(_worlds.GetEveryWorldData()[2].IsInfiniteWorld());

  struct Lookup {
    int house;
    WorldHouseId id;
  };
  // The place in the world is the house id minus the world's first id plus 1: house 13 in world 2
  // is 13 - 11 + 1 = 3. The same sum runs for the fallback world, so house -7 gives -7 - 1 + 1 =
  // -7.
  const Lookup lookups[] = {
      {1, {1, 1, 1}},
      {10, {10, 1, 10}},
      {13, {13, 2, 3}},
      {25, {25, 2, 15}},
      {26, {26, 3, 1}},
      {40, {40, 3, 15}},
      {kInfinite, {kInfinite, 3, kInfinite - 25}},
      // No world holds these: they fall back to the world of house 1.
      {0, {0, 1, 0}},
      {-7, {-7, 1, -7}},
  };
  for (const Lookup& l : lookups) {
    SCOPED_TRACE(l.house);
    EXPECT_EQ(_worlds.ConvertHouseId(l.house), l.id);
    EXPECT_EQ(_worlds.GetWorld(l.house), l.id.worldId);
  }
  EXPECT_EQ(_worlds.GetWorldDataByWorldId(2), (WorldData{2, 11, 25}));
  EXPECT_EQ(_worlds.GetWorldDataByWorldId(3), (WorldData{3, 26, kInfinite}));
  EXPECT_EQ(_worlds.GetWorldDataByWorldId(9), (WorldData{1, 1, 10}));
}

TEST_F(Worlds, WorldsFollowTheOrderTheyFirstAppearInAndSpanTheirSmallestToLargestHouse) {
  // World 2 comes first because its row does, and its range is 11 to 14 although 14 is listed
  // before 11. The endless world takes the id after 5 and the house after 30.
  Load(std::string(kHeader) +
       "2,14,A,0,0\n1,3,A,0,0\n2,11,A,0,0\n1,1,A,0,0\n1,7,A,0,0\n5,30,A,0,0\n");
  EXPECT_EQ(_worlds.GetEveryWorldData(),
            (std::vector<WorldData>{{2, 11, 14}, {1, 1, 7}, {5, 30, 30}, {6, 31, kInfinite}}));
  // A gap between worlds belongs to none: the world of house 1.
  EXPECT_EQ(_worlds.GetWorld(20), 1);
}

TEST_F(Worlds, OddCataloguesStillGiveAWorldForEveryHouse) {
  struct Case {
    const char* name;
    std::string text;
    std::vector<WorldData> worlds;
    int worldOfHouse5;
    int worldOfWorldId9;
    const char* warning;  // null: none
  };
  // House 5 is the telling one in two of these tables. In "NoHouseOne" no world holds it, nor
  // house 1, so world 2 answers; in "Overlapping" it lies in both 1 to 6 and 4 to 9, and the first
  // world wins. The endless world there starts after the largest house, 9.
  const Case cases[] = {
      {"Empty", kHeader, {{1, 1, kInfinite}}, 1, 1, nullptr},
      // Without house 1 the lookups that fall back to it take the first world.
      {"NoHouseOne", Catalogue({{}, {10, 11}}), {{2, 10, 11}, {3, 12, kInfinite}}, 2, 2, nullptr},
      {"Overlapping",
       std::string(kHeader) + "1,1,A,0,0\n1,6,A,0,0\n2,4,A,0,0\n2,9,A,0,0\n",
       {{1, 1, 6}, {2, 4, 9}, {3, 10, kInfinite}},
       1,
       1,
       "Worlds 1 (houses 1 to 6) and 2 (houses 4 to 9) overlap"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    engine::LogCapture log;
    Load(c.text);
    EXPECT_EQ(_worlds.GetEveryWorldData(), c.worlds);
    EXPECT_EQ(_worlds.GetWorld(5), c.worldOfHouse5);
    EXPECT_EQ(_worlds.GetWorldDataByWorldId(9).worldId, c.worldOfWorldId9);
    if (c.warning) {
      EXPECT_TRUE(log.Contains(engine::LogLevel::Warning, c.warning));
    } else {
      EXPECT_EQ(log.Count(engine::LogLevel::Warning), 0);
    }
  }
}

// A manager that was never initialized still answers lookups, with one endless world from house 1,
// so house 12 is number 12 in it. That world exists for the answer only: the list of worlds stays
// empty.
TEST(WorldHouseDataManagerTest, BeforeInitializeEveryHouseLiesInOneEndlessWorld) {
  HouseMetaDataProvider catalogue;
  WorldHouseDataManager worlds(catalogue);
  EXPECT_EQ(worlds.GetWorldDataByHouseId(12), (WorldData{1, 1, kInfinite}));
  EXPECT_EQ(worlds.ConvertHouseId(12), (WorldHouseId{12, 1, 12}));
  EXPECT_TRUE(worlds.GetEveryWorldData().empty());
}

// ---------------------------------------------------------------- the game's own content

class ShippedContent : public ::testing::Test {
 protected:
  // The root is shared by the whole process, so the old one is kept and TearDown puts it back;
  // otherwise later tests would read their tables from here.
  void SetUp() override {
    _previous = engine::Resources::Root();
    engine::Resources::SetRoot(std::string(DUSK_SOURCE_DIR) + "/resources");
  }
  void TearDown() override { engine::Resources::SetRoot(_previous); }
  std::string _previous;
};

TEST_F(ShippedContent, TheCatalogueReadsCleanlyAndEveryHouseHasAScene) {
  engine::LogCapture log;
  HouseMetaDataProvider catalogue;
  catalogue.Initialize();
  EXPECT_EQ(log.Count(engine::LogLevel::Error), 0);
  ASSERT_TRUE(catalogue.IsLoaded());
  const std::vector<HouseMetaData>& houses = catalogue.GetEveryHouseMetaDatas();
  ASSERT_FALSE(houses.empty());
  EXPECT_EQ(catalogue.GetHouseMetaData(1).world, 1);
  int repeatable = 0;
  int bonus = 0;
  for (size_t i = 0; i < houses.size(); ++i) {
    const HouseMetaData& house = houses[i];
    SCOPED_TRACE(house.houseId);
    // Houses are numbered from 1 without gaps: the endless world picks up after the last.
    EXPECT_EQ(house.houseId, static_cast<int>(i) + 1);
    EXPECT_FALSE(engine::Resources::Resolve("scenes/" + house.sceneName).empty())
        << house.sceneName;
    repeatable += house.repeatable;
    bonus += house.bonus;
  }
  // Houses beyond the catalogue reuse scenes from a pool that keeps the last five houses out
  // of its first five places, so it needs at least five.
  EXPECT_GE(repeatable, 5);
  EXPECT_GE(bonus, 1);

  WorldHouseDataManager worlds(catalogue);
  worlds.Initialize();
  EXPECT_TRUE(worlds.GetEveryWorldData().back().IsInfiniteWorld());
  // Follows from the numbering checked above: with N houses from 1 to N, the endless world starts
  // at N + 1.
  EXPECT_EQ(worlds.GetEveryWorldData().back().houseIdFrom, static_cast<int>(houses.size()) + 1);
}

TEST_F(ShippedContent, EveryWaveOfEveryHouseHasItsOwnStageNumber) {
  engine::LogCapture log;
  HouseMetaDataProvider catalogue;
  catalogue.Initialize();
  StageConverter converter = StageConverter::FromResources();
  EXPECT_EQ(log.Count(engine::LogLevel::Error), 0);
  // Stages count the waves of the game in the order they are played, from 1: each house's
  // waves from 1 up, house after house.
  std::map<int, std::map<int, int>> stageOf;  // house -> wave -> stage
  for (const ConvertedStage& s : converter.Stages()) {
    // The walk below goes by the catalogue's houses and would never meet a stage of an unlisted
    // house, so that is caught here.
    EXPECT_TRUE(catalogue.Contains(s.house)) << "house " << s.house;
    // For a repeated wave, emplace keeps the first entry and reports false in its second member.
    // Convert answers with the first entry too, so a repeat would not show in the checks below.
    EXPECT_TRUE(stageOf[s.house].emplace(s.wave, s.stage).second)
        << "house " << s.house << ", wave " << s.wave << " twice";
  }
  // Runs on across houses while wave restarts at 1 in each: if house 1 had 3 waves, wave 1 of
  // house 2 would have to be stage 4.
  int expected = 1;
  for (const HouseMetaData& house : catalogue.GetEveryHouseMetaDatas()) {
    SCOPED_TRACE(house.houseId);
    // For a house without stages, operator[] inserts an empty map, which the next check then
    // fails.
    const std::map<int, int>& waves = stageOf[house.houseId];
    EXPECT_FALSE(waves.empty());
    int wave = 1;
    // The map hands out waves in ascending order whatever the order of the list, so a missing wave
    // shows as a mismatch with the running count.
    for (const auto& [w, stage] : waves) {
      EXPECT_EQ(w, wave++);
      EXPECT_EQ(stage, expected++);
      EXPECT_EQ(converter.Convert(house.houseId, w), stage);
    }
  }
}

}  // namespace
}  // namespace dusk
