// The authored priority and override tables: reading, damage, lookups, and the tables the
// game ships.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "cards/draw/card_priority.h"
#include "cards/draw/deck_overrider.h"
#include "cards/info/monster_info_provider.h"
#include "engine/core/log.h"

namespace dusk {
namespace {

// Feeds hand-written JSON to the two table readers and compares what comes out, then loads the
// shipped tables. Read takes the text, a file name to quote in messages and a list that collects
// problems; errors also reach the log, so a LogCapture is opened before any reading. The override
// reader needs a MonsterInfoProvider that is already filled, because it drops ids without a
// record. Both lookups answer with an empty list for a house that has nothing usable.
TEST(CardPriorityDataList, ABrokenRuleKeepsItsPlaceAsANoneRule) {
  engine::LogCapture log;
  std::vector<std::string> problems;
  const CardPriorityDataList table = CardPriorityDataList::Read(R"([
    {"house": 2, "cardPriorities": [
      {"priorityType": "FixedId", "fixedMonsterId": 1201},
      {"priorityType": "Sideways"},
      {"priorityType": "FixedId", "fixedMonsterId": 0},
      {"priorityType": "Locate", "fixedLocatePlace": "Wall"}]},
    {"cardPriorities": []},
    {"house": 2, "cardPriorities": [{"priorityType": "None"}]},
    {"house": 5, "cardPriorities": "Floor"}
  ])",
                                                                "priorities.json", &problems);
  // The later entry for house 2 holds a single None rule, so four rules here mean that the first
  // entry answers. The unknown type and the id 0 turn into None instead of vanishing, which keeps
  // Wall the fourth rule, the one for the fourth deal.
  EXPECT_EQ(table.GetCardPriorities(2),
            (std::vector<CardPriority>{CardPriority::Fixed(1201), CardPriority::None(),
                                       CardPriority::None(),
                                       CardPriority::Location(LocatePlaceType::Wall)}));
  EXPECT_TRUE(table.GetCardPriorities(5).empty());
  EXPECT_TRUE(table.GetCardPriorities(9).empty());
  // Counts entries, not distinct houses: two for house 2 and one for house 5.
  EXPECT_EQ(table.Houses().size(), 3u);  // the entry without a house is left out
  EXPECT_FALSE(problems.empty());
  for (const std::string& p : problems)
    EXPECT_NE(p.find("priorities.json"), std::string::npos) << p;
  EXPECT_GE(log.Count(engine::LogLevel::Error), 4);
}

TEST(CardPriorityDataList, MalformedTextGivesAnEmptyTable) {
  engine::LogCapture log;
  struct Case {
    const char* text;
    const char* says;
  };
  // The first text stops in the middle of the list; the second is valid JSON with an object at the
  // top.
  for (const Case& c : {Case{"[{\"house\": 1,", "line 1"}, Case{"{\"house\": 1}", "list"}}) {
    std::vector<std::string> problems;
    EXPECT_TRUE(CardPriorityDataList::Read(c.text, "p.json", &problems).Houses().empty());
    ASSERT_EQ(problems.size(), 1u) << c.text;
    EXPECT_NE(problems[0].find(c.says), std::string::npos) << problems[0];
  }
}

TEST(DeckOverrider, LeavesOutKindsWithoutRecordsAndEntriesWithoutAHouse) {
  engine::LogCapture log;
  MonsterInfoProvider info;
  MonsterInfo bed;
  bed.id = 1101;
  info.InitializeWith({bed});
  std::vector<std::string> problems;
  const DeckOverrider overrides = DeckOverrider::Read(R"([
    {"houseId": 1, "deck": [1101, 9999, 1101, -3]},
    {"deck": [1101]},
    {"houseId": 1, "deck": [1101]},
    {"houseId": 2, "deck": "1101"}
  ])",
                                                      "overrides.json", &info, &problems);
  // A repeated 1101 stays, since a deck may hold several cards of a kind; 9999 and -3 have no
  // record and drop out.
  EXPECT_EQ(overrides.GetDeckOverride(1), (std::vector<int>{1101, 1101}));
  EXPECT_TRUE(overrides.GetDeckOverride(2).empty());
  EXPECT_TRUE(overrides.GetDeckOverride(7).empty());
  EXPECT_EQ(overrides.Overrides().size(), 2u);
  EXPECT_GE(problems.size(), 4u);
}

TEST(ShippedCardTables, ReadCleanlyAndNameOnlyKnownKinds) {
  engine::LogCapture log;
  MonsterInfoProvider info;
  info.Initialize();
  const CardPriorityDataList priorities = CardPriorityDataList::Load();
  const DeckOverrider overrides = DeckOverrider::Load(DeckOverrider::RESOURCE_PATH, &info);
  EXPECT_EQ(log.Count(engine::LogLevel::Error), 0);
  EXPECT_FALSE(priorities.Houses().empty());
  for (const HouseCardPriorityData& house : priorities.Houses()) {
    for (const CardPriority& rule : house.cardPriorities) {
      if (rule.priorityType == CardPriorityType::FixedId) {
        EXPECT_NE(info.FindMonsterInfo(rule.fixedMonsterId), nullptr) << "house " << house.house;
      }
    }
  }
  // The first house teaches with beds alone.
  const std::vector<int> first = overrides.GetDeckOverride(1);
  // The loop below would pass on an empty deck.
  ASSERT_FALSE(first.empty());
  for (int id : first) EXPECT_EQ(id, 1101);
}

}  // namespace
}  // namespace dusk
