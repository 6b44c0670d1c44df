/*
 * Follows monster records from JSON text to lookups: ReadRecords turns text into records and lists
 * the problems, Initialize loads a resource and fills the provider, and InitializeWith fills it
 * from ready records. Tests that load go through the shared root of engine::Resources, which
 * RootGuard or ResourceFolder redirects and puts back when destroyed. The redirect must therefore
 * exist before Initialize runs, and two tests that change the root must not run at once in one
 * process. Other tests build a MonsterInfo or JSON text directly and need no folder.
 */
#include "cards/info/monster_info_provider.h"

#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "engine/core/log.h"
#include "engine/resources/resources.h"

namespace dusk {
namespace {

namespace fs = std::filesystem;
using engine::LogCapture;
using engine::LogLevel;

// Points the resources somewhere else for one test.
class RootGuard {
 public:
  // The old root is saved in the initialiser, before the body replaces it. Guards may nest, as
  // they are undone in reverse order.
  explicit RootGuard(const std::string& root) : _previous(engine::Resources::Root()) {
    engine::Resources::SetRoot(root);
  }
  ~RootGuard() { engine::Resources::SetRoot(_previous); }
  // A copy would put the old root back a second time, when it is itself destroyed.
  RootGuard(const RootGuard&) = delete;
  RootGuard& operator=(const RootGuard&) = delete;

 private:
  std::string _previous;
};

const std::string kShippedResources = std::string(DUSK_SOURCE_DIR) + "/resources";

// A resource folder of its own per test, so a test can write the records it needs.
class ResourceFolder {
 public:
  ResourceFolder() : _previous(engine::Resources::Root()) {
    static std::atomic<int> counter{0};
    // The process id keeps test processes apart and the counter keeps folders within one process
    // apart: process 812 gets names ending in 812-0, then 812-1.
    _root = fs::temp_directory_path() /
            ("dusk-monster-info-" + std::to_string(getpid()) + "-" + std::to_string(counter++));
    // Process ids are reused, so a run that died before its cleanup may have left a folder of this
    // name with old records in it.
    fs::remove_all(_root);
    fs::create_directories(_root);
    engine::Resources::SetRoot(_root.string());
  }
  ~ResourceFolder() {
    // The root moves back first, so it does not point at a folder that is being deleted. The form
    // with an error code keeps a failed removal from throwing, which in a destructor would end the
    // program.
    engine::Resources::SetRoot(_previous);
    std::error_code ec;
    fs::remove_all(_root, ec);
  }
  ResourceFolder(const ResourceFolder&) = delete;
  ResourceFolder& operator=(const ResourceFolder&) = delete;

  void Write(const std::string& name, const std::string& text) {
    // The unnamed stream closes at the end of this statement, so the file is complete when Write
    // returns. The name needs its extension here, while loading uses the bare resource name.
    std::ofstream(_root / name, std::ios::binary) << text;
  }

 private:
  std::string _previous;
  fs::path _root;
};

// False for an empty list, so it also fails a test in which nothing was reported.
bool AnyContains(const std::vector<std::string>& lines, const std::string& fragment) {
  return std::any_of(lines.begin(), lines.end(), [&](const std::string& line) {
    return line.find(fragment) != std::string::npos;
  });
}

TEST(ShippedMonsterRecords, EveryKindOnceWithTheTutorialKindsInPlace) {
  RootGuard root(kShippedResources);
  const std::optional<std::string> text = engine::Resources::LoadText("MonsterInfo");
  ASSERT_TRUE(text.has_value());
  std::vector<std::string> problems;
  std::vector<MonsterInfo> records =
      MonsterInfoProvider::ReadRecords(*text, "MonsterInfo.json", &problems);
  // Comparing with an empty list, not just its size, makes a failure print the problems.
  EXPECT_EQ(problems, std::vector<std::string>{});

  MonsterInfoProvider provider;
  provider.InitializeWith(records);
  ASSERT_EQ(provider.GetEveryMonsterInfo().size(), 14u);
  // The id list drops repeats while the record list keeps them, so equal counts mean that no id is
  // used twice.
  EXPECT_EQ(provider.GetEveryMonsterId().size(), 14u);

  // The tutorials address these three by id.
  EXPECT_EQ(provider.GetUnlockHouseId(1101), 1);
  EXPECT_EQ(provider.GetMonsterPlaceType(1101), LocatePlaceType::Floor);
  EXPECT_EQ(provider.GetUnlockHouseId(1201), 2);
  EXPECT_EQ(provider.GetUnlockHouseId(2101), 3);
  EXPECT_EQ(provider.GetMonsterPlaceType(2101), LocatePlaceType::Wall);

  std::set<std::string> eventNames;
  std::set<std::string> displayNames;
  std::map<int, int> kindsPerHouse;
  for (const MonsterInfo& info : provider.GetEveryMonsterInfo()) {
    SCOPED_TRACE(info.id);
    // The thousands digit names the family: floor kinds and wall kinds.
    EXPECT_EQ(info.locatePlaceType,
              info.id / 1000 == 2 ? LocatePlaceType::Wall : LocatePlaceType::Floor);
    // The check above would accept any other digit as a floor kind, so this one limits it to 1 and
    // 2.
    EXPECT_TRUE(info.id / 1000 == 1 || info.id / 1000 == 2);
    EXPECT_FALSE(info.name.empty());
    EXPECT_FALSE(info.nameTerm.empty());
    EXPECT_FALSE(info.displayName.empty());
    EXPECT_FALSE(info.portrait.empty());
    EXPECT_GT(info.defaultPower, 0);
    eventNames.insert(info.name);
    displayNames.insert(info.displayName);
    ++kindsPerHouse[info.unlockHouse];
  }
  // The sets drop repeats, so 14 entries from 14 records means that no name is shared.
  EXPECT_EQ(eventNames.size(), 14u);
  EXPECT_EQ(displayNames.size(), 14u);
  // Every house up to 15 brings exactly one new kind, except the bonus house 9.
  std::map<int, int> expectedPerHouse;
  for (int house = 1; house <= 15; ++house)
    if (house != 9) expectedPerHouse[house] = 1;
  // Comparing whole maps catches a house without a kind, a house with two and a house above 15 in
  // one go.
  EXPECT_EQ(kindsPerHouse, expectedPerHouse);
}

TEST(ShippedMonsterRecords, LoadThroughTheResourceName) {
  RootGuard root(kShippedResources);
  LogCapture log;
  MonsterInfoProvider provider;
  provider.Initialize();
  EXPECT_TRUE(provider.IsInitialized());
  EXPECT_EQ(provider.GetEveryMonsterInfo().size(), 14u);
  // Warnings count too, so a misspelt field in the shipped records fails this test.
  EXPECT_EQ(log.Count(LogLevel::Warning) + log.Count(LogLevel::Error), 0);
}

// Records shaped to show the rules: a switched-off kind, two kinds sharing an unlock house
// and an id used twice.
constexpr const char* kFixtureRecords = R"([
  {"id": 1201, "unlockHouse": 7, "name": "carpet"},
  {"id": 2101, "unlockHouse": 3, "locatePlaceType": "Wall", "defaultPower": 150, "name": "clock"},
  {"id": 1301, "unlockHouse": 2, "locatePlaceType": 1, "defaultPower": 300, "name": "off",
   "availableInGame": false},
  {"id": 1101, "unlockHouse": 1, "name": "bed"},
  {"id": 1401, "unlockHouse": 7, "name": "pool"},
  {"id": 2101, "unlockHouse": 9, "defaultPower": 999, "name": "clock again"}
])";

class MonsterInfoLookupTest : public ::testing::Test {
 protected:
  // The folder member already exists and has redirected the root. The file must be written before
  // Initialize, because the provider is filled only once.
  void SetUp() override {
    _folder.Write("MonsterInfo.json", kFixtureRecords);
    _provider.Initialize();
  }
  ResourceFolder _folder;
  MonsterInfoProvider _provider;
};

TEST_F(MonsterInfoLookupTest, OrderedByUnlockHouseWithoutSwitchedOffKinds) {
  std::vector<int> ids;
  for (const MonsterInfo& info : _provider.GetEveryMonsterInfo()) ids.push_back(info.id);
  // The unlock houses run 1, 3, 7, 7, 9. 1201 and 1401 share house 7 and keep their order in the
  // file, and 1301 is gone because it is switched off.
  EXPECT_EQ(ids, (std::vector<int>{1101, 2101, 1201, 1401, 2101}));
  // The second 2101 stays among the records but adds no second id.
  EXPECT_EQ(_provider.GetEveryMonsterId(), (std::vector<int>{1101, 2101, 1201, 1401}));
}

TEST_F(MonsterInfoLookupTest, LookupsByIdAndTheDefaultsOfUnknownIds) {
  struct Case {
    int id;
    LocatePlaceType place;
    std::optional<std::string> eventName;
    int power;
    int unlockHouse;
  };
  const std::vector<Case> cases = {
      {1101, LocatePlaceType::Floor, "bed", 100, 1},
      // The first of the two records by unlock house answers.
      {2101, LocatePlaceType::Wall, "clock", 150, 3},
      {1401, LocatePlaceType::Floor, "pool", 100, 7},
      // Switched off: as if there were no record.
      {1301, LocatePlaceType::Floor, std::nullopt, 100, 0},
      {9999, LocatePlaceType::Floor, std::nullopt, 100, 0},
      {0, LocatePlaceType::Floor, std::nullopt, 100, 0},
      {-1, LocatePlaceType::Floor, std::nullopt, 100, 0},
  };
  LogCapture log;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.id);
    EXPECT_EQ(_provider.GetMonsterPlaceType(c.id), c.place);
    EXPECT_EQ(_provider.GetMonsterEventName(c.id), c.eventName);
    // 100 is the answer both for a record that gives no power and for an unknown id, so power
    // alone cannot tell whether a kind exists.
    EXPECT_EQ(_provider.GetDefaultPower(c.id), c.power);
    EXPECT_EQ(_provider.GetUnlockHouseId(c.id), c.unlockHouse);
    // Every record in the fixture has a name, so a case without an event name is also one where no
    // record may be found.
    EXPECT_EQ(_provider.FindMonsterInfo(c.id) != nullptr, c.eventName.has_value());
  }
  // Asking about a kind the game does not know is ordinary, not a fault.
  EXPECT_EQ(log.Count(LogLevel::Warning) + log.Count(LogLevel::Error), 0);
}

TEST_F(MonsterInfoLookupTest, EachHouseUnlocksAtMostOneRecord) {
  struct Case {
    int house;
    int expected;  // 0: none
  };
  // House 7 has two records, and the earlier one in the file, 1201, answers. The only record for
  // house 2 is switched off, so that house unlocks nothing.
  const std::vector<Case> cases = {{1, 1101}, {3, 2101}, {7, 1201}, {2, 0}, {5, 0}, {0, 0}};
  for (const Case& c : cases) {
    const MonsterInfo* info = _provider.GetUnlockMonster(c.house);
    EXPECT_EQ(info ? info->id : 0, c.expected) << "house " << c.house;
  }
}

TEST_F(MonsterInfoLookupTest, FilledOnlyOnce) {
  _folder.Write("Other.json", R"([{"id": 5101, "unlockHouse": 1}])");
  // Remembers the address of the first record, to show later that the list was neither rebuilt nor
  // moved.
  const MonsterInfo* first = &_provider.GetEveryMonsterInfo().front();
  LogCapture log;
  _provider.Initialize("Other");
  _provider.InitializeWith({MonsterInfo{}});
  // Each of the two refused calls gives one warning. The record in Other.json is a good one, so it
  // is turned away because the provider is already filled, not because of its content.
  EXPECT_EQ(log.Count(LogLevel::Warning), 2);
  EXPECT_EQ(_provider.GetEveryMonsterInfo().size(), 5u);
  EXPECT_EQ(&_provider.GetEveryMonsterInfo().front(), first);
}

TEST(MonsterInfoRecords, BadRecordsAreReportedWhereTheyAreAndLeftOut) {
  struct Case {
    const char* record;
    const char* fragment;
  };
  // Each record breaks one rule. 5000000000 does not fit a 32-bit int; cut down to 32 bits it
  // would become 705032704 and look like a valid id, so it has to be refused.
  const std::vector<Case> cases = {
      {R"(42)", "expected an object"},
      {R"({"id": "1501", "unlockHouse": 4})", "id: expected a whole number"},
      {R"({"unlockHouse": 4})", "id: missing"},
      {R"({"id": 1501})", "unlockHouse: missing"},
      {R"({"id": -3, "unlockHouse": 4})", "not a monster id"},
      {R"({"id": 5000000000, "unlockHouse": 4})", "id"},
      {R"({"id": 1501, "unlockHouse": -2})", "not a house number"},
      {R"({"id": 1501, "unlockHouse": 4, "locatePlaceType": "Ceiling"})", "unknown value"},
      {R"({"id": 1501, "unlockHouse": 4, "locatePlaceType": 7})", "neither Floor"},
      {R"({"id": 1501, "unlockHouse": 4, "defaultPower": 1.5})", "defaultPower"},
      {R"({"id": 1501, "unlockHouse": 4, "defaultPower": -10})", "below 0"},
      {R"({"id": 1501, "unlockHouse": 4, "availableInGame": "yes"})", "true or false"},
      {R"({"id": 1501, "unlockHouse": 4, "name": 12})", "name: expected a string"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.record);
    // The bad record sits on the third line, two spaces in, between two good ones.
    const std::string text = std::string("[\n  {\"id\": 1101, \"unlockHouse\": 1},\n  ") +
                             c.record + ",\n  {\"id\": 1201, \"unlockHouse\": 2}\n]\n";
    LogCapture log;
    std::vector<std::string> problems;
    std::vector<MonsterInfo> records =
        MonsterInfoProvider::ReadRecords(text, "/content/MonsterInfo.json", &problems);
    // Both neighbours survive, so one bad record costs neither the file nor the records after it.
    ASSERT_EQ(records.size(), 2u);
    EXPECT_EQ(records[0].id, 1101);
    EXPECT_EQ(records[1].id, 1201);
    EXPECT_TRUE(AnyContains(problems, c.fragment)) << (problems.empty() ? "" : problems[0]);
    // Lines, columns and records are all counted from 1: the good record before it is record 1,
    // and two spaces put the bad one at column 3.
    EXPECT_TRUE(AnyContains(problems, "/content/MonsterInfo.json line 3, column 3 (record 2)"));
    EXPECT_TRUE(AnyContains(problems, "left out"));
    EXPECT_TRUE(log.Contains(LogLevel::Error, "line 3, column 3"));
  }
}

TEST(MonsterInfoRecords, UnknownFieldsAreWarnedAboutAndTheRecordKept) {
  LogCapture log;
  std::vector<std::string> problems;
  std::vector<MonsterInfo> records = MonsterInfoProvider::ReadRecords(
      R"([{"id": 1101, "unlockHouse": 1, "defaultPowr": 120}])", "MonsterInfo.json", &problems);
  ASSERT_EQ(records.size(), 1u);
  // The misspelt key has no effect: the power is the default 100, not the 120 written beside it.
  EXPECT_EQ(records[0].defaultPower, 100);
  EXPECT_TRUE(log.Contains(LogLevel::Warning, "defaultPowr: unknown field"));
  EXPECT_EQ(log.Count(LogLevel::Error), 0);
}

TEST(MonsterInfoRecords, AnUnusableFileLeavesNoKindKnown) {
  struct Case {
    const char* name;
    std::optional<std::string> text;  // nothing: the file is missing
    const char* fragment;
  };
  const std::vector<Case> cases = {
      {"broken JSON", "[\n  {\"id\": 1101,, \"unlockHouse\": 1}\n]", "line 2, column"},
      {"not a list", R"({"id": 1101, "unlockHouse": 1})", "must hold a list"},
      {"empty list", "[]", "no readable monster record"},
      {"missing", std::nullopt, "were not found"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // A new folder for each case, so the missing-file case cannot find a file written by the one
    // before.
    ResourceFolder folder;
    if (c.text) folder.Write("MonsterInfo.json", *c.text);
    LogCapture log;
    MonsterInfoProvider provider;
    provider.Initialize();
    // A failed load still counts as initialised. Lookups then give the defaults, such as a power
    // of 100, instead of failing.
    EXPECT_TRUE(provider.IsInitialized());
    EXPECT_TRUE(provider.GetEveryMonsterInfo().empty());
    EXPECT_EQ(provider.GetDefaultPower(1101), 100);
    EXPECT_TRUE(log.Contains(LogLevel::Error, c.fragment));
    if (c.text) {
      EXPECT_TRUE(log.Contains(LogLevel::Error, "MonsterInfo"));
    }
  }
}

TEST(MonsterInfoNames, DisplayedNameAndPortraitByPlatform) {
  const std::map<std::string, std::string> translations = {{"monster/bed", "Lit affamé"},
                                                           {"monster/bed/ios", "Lit (iOS)"}};
  // An unknown term gives nothing, not an empty text, which lets GetName go on to its next choice.
  // The view is copied into a string because the map is searched by string.
  const TermTranslator translate = [&](std::string_view term) -> std::optional<std::string> {
    auto it = translations.find(std::string(term));
    if (it == translations.end()) return std::nullopt;
    return it->second;
  };
  struct Case {
    const char* name;
    bool onIos;
    const char* nameTerm;
    const char* nameTermIos;
    bool withTranslator;
    const char* portraitIos;
    const char* expectedName;
    const char* expectedPortrait;
  };
  // On iOS the name comes from the iOS term, then the common term, then displayName; elsewhere the
  // first step is skipped. So monster/bed/other, which has no translation, falls back to
  // monster/bed and gives Lit affamé. An empty iOS portrait falls back to the common one.
  const std::vector<Case> cases = {
      {"iOS with both set", true, "monster/bed", "monster/bed/ios", true, "p/ios", "Lit (iOS)",
       "p/ios"},
      {"elsewhere ignores the iOS ones", false, "monster/bed", "monster/bed/ios", true, "p/ios",
       "Lit affamé", "p/all"},
      {"iOS without iOS term or portrait", true, "monster/bed", "", true, "", "Lit affamé",
       "p/all"},
      {"iOS term without translation", true, "monster/bed", "monster/bed/other", true, "",
       "Lit affamé", "p/all"},
      {"no translation at all", false, "monster/none", "", true, "", "Hungry Bed", "p/all"},
      {"no localisation", true, "monster/bed", "monster/bed/ios", false, "", "Hungry Bed", "p/all"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    MonsterInfo info;
    info.name = "bed";
    info.nameTerm = c.nameTerm;
    info.nameTerm_ios = c.nameTermIos;
    info.displayName = "Hungry Bed";
    info.portrait = "p/all";
    info.portrait_ios = c.portraitIos;
    // An empty translator stands for a game without localisation, so the name must come from
    // displayName even though the terms are set.
    EXPECT_EQ(info.GetName(c.withTranslator ? translate : TermTranslator{}, c.onIos),
              c.expectedName);
    EXPECT_EQ(info.GetPortrait(c.onIos), c.expectedPortrait);
    // The event name is the plain name field, the same on every platform and in every language.
    EXPECT_EQ(info.GetEventName(), "bed");
  }
}

}  // namespace
}  // namespace dusk
