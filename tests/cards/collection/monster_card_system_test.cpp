/*
 * Drives MonsterCardSystem through a real DeckDataSaver and StoreDatabase in a temporary folder,
 * so the collection in memory and the deck_data record on disk can be checked side by side. Some
 * tests plant a record first; Start then opens the store, builds the saver and the card system on
 * it and loads the collection. Changes go through the public calls, the record is read back over a
 * separate raw connection, and Restart shows what the next run would see. Captured log lines tell
 * which input was refused or skipped.
 */
#include "cards/collection/monster_card_system.h"

#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <queue>
#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "cards/collection/deck_data_saver.h"
#include "cards/info/monster_info_provider.h"
#include "engine/core/log.h"
#include "engine/store/store_database.h"
#include "engine/store/store_test_support.h"

namespace dusk {
namespace {

using engine::LogCapture;
using engine::LogLevel;
using engine::StoreDatabase;
using engine::testing::RawDatabase;
using engine::testing::TempDir;

MonsterInfo Record(int id, int unlockHouse, int defaultPower,
                   LocatePlaceType place = LocatePlaceType::Floor, bool available = true) {
  MonsterInfo info;
  info.id = id;
  info.unlockHouse = unlockHouse;
  info.defaultPower = defaultPower;
  info.locatePlaceType = place;
  info.availableInGame = available;
  return info;
}

// Two kinds share house 7, and 1301 is switched off in the content.
std::vector<MonsterInfo> FixtureRecords() {
  return {Record(1701, 7, 135),
          Record(1101, 1, 100),
          Record(1201, 2, 110),
          Record(2101, 3, 120, LocatePlaceType::Wall),
          Record(2701, 7, 150, LocatePlaceType::Wall),
          Record(1301, 4, 200, LocatePlaceType::Floor, /*available=*/false)};
}

// The open point is not set here and keeps its default, which the saved text further down shows as
// 0.
DeckData Deck(std::vector<int> deckList, std::set<int> unlockedIds, std::map<int, int> level = {}) {
  DeckData data;
  data.deckList = std::move(deckList);
  data.unlockedIds = std::move(unlockedIds);
  data.level = std::move(level);
  return data;
}

// The whole persistent side on a database file that can be closed and opened again, as a new
// run of the game would.
class CardSystemTest : public ::testing::Test {
 protected:
  // Only the monster table is filled here. The store stays closed until Start, which leaves room
  // for a test to plant a record first.
  CardSystemTest() { _info.InitializeWith(FixtureRecords()); }

  // Each object is built on the one before it, so the order is fixed: store, saver, card system.
  // The record is read in Initialize.
  void Start() {
    _database = std::make_unique<StoreDatabase>(_dir.Path());
    _saver = std::make_unique<DeckDataSaver>(_database->SaveFiles());
    _cards = std::make_unique<MonsterCardSystem>(_info, *_saver);
    _cards->Initialize();
  }
  // Takes things down in the reverse order of Start, since each object uses the one built before
  // it. Before the first Start the pointers are empty and this does nothing.
  void Stop() {
    _cards.reset();
    _saver.reset();
    _database.reset();
  }
  void Restart() {
    Stop();
    Start();
  }

  // Writes a record before the game starts, as an earlier run would have left it.
  void Plant(const DeckData& data) {
    // This store is local and closes on return, so Start opens the file afresh.
    StoreDatabase database(_dir.Path());
    database.SaveFiles().Save("deck_data", data);
  }
  void PlantText(const std::string& text) {
    { StoreDatabase database(_dir.Path()); }  // creates the tables
    RawDatabase raw(_dir / engine::kStoreFileName);
    std::string quoted;
    // SQL writes a quote inside a string literal as two: it's becomes it''s. Everything else goes
    // in unchanged, so text that Save could never produce reaches the table.
    for (char c : text) quoted += c == '\'' ? std::string("''") : std::string(1, c);
    raw.Exec("INSERT OR REPLACE INTO save_files (key, data) VALUES ('deck_data', '" + quoted +
             "')");
  }
  // What is on disk right now, read behind the game's back.
  std::string StoredText() {
    RawDatabase raw(_dir / engine::kStoreFileName);
    return raw.QueryText("SELECT data FROM save_files WHERE key = 'deck_data'");
  }
  // Text that does not parse throws here, which GoogleTest reports as a failure of the calling
  // test.
  DeckData Stored() { return nlohmann::json::parse(StoredText()).get<DeckData>(); }

  // An unknown id fails the test but still returns a reference; the static entry outlives the
  // call, so the caller can go on reading it.
  const MonsterCardData& Entry(int id) {
    for (const MonsterCardData& e : _cards->GetDeck())
      if (e.monsterId == id) return e;
    ADD_FAILURE() << "no entry for " << id;
    static const MonsterCardData none;
    return none;
  }
  // A std::queue cannot be iterated, so a copy is drained from the front and the real queue keeps
  // its ids.
  std::vector<int> Recent() {
    std::vector<int> ids;
    std::queue<int> copy = _cards->recentlyUnlocked;
    for (; !copy.empty(); copy.pop()) ids.push_back(copy.front());
    return ids;
  }

  // Members are destroyed from the last to the first, so the card system, saver and store are gone
  // before the folder object is.
  TempDir _dir;
  MonsterInfoProvider _info;
  std::unique_ptr<StoreDatabase> _database;
  std::unique_ptr<DeckDataSaver> _saver;
  std::unique_ptr<MonsterCardSystem> _cards;
};

TEST_F(CardSystemTest, FirstStartOwnsOnlyTheFirstKind) {
  Start();
  // The values are id, unlocked, card count, level, power and unlock house. Entries come in order
  // of unlock house, not in fixture order: 1701 is the first record but stands fourth. The
  // switched-off 1301 has no entry.
  const std::vector<MonsterCardData> expected = {
      {1101, true, 0, 1, 100, 1},  {1201, false, 0, 1, 110, 2}, {2101, false, 0, 1, 120, 3},
      {1701, false, 0, 1, 135, 7}, {2701, false, 0, 1, 150, 7},
  };
  EXPECT_EQ(_cards->GetDeck(), expected);
  EXPECT_EQ(_cards->GetTotalCardCount(), 0);
  EXPECT_TRUE(_cards->IsMonsterUnlocked(1101));
  EXPECT_TRUE(_cards->recentlyUnlocked.empty());
  // Loading writes nothing: a first start leaves the store as it was.
  EXPECT_FALSE(_database->SaveFiles().HasKey("deck_data"));
}

TEST_F(CardSystemTest, OwnedCardsUnlockTheirKind) {
  Plant(Deck({1201, 2101, 1201}, {1101}));
  Start();
  // The record unlocks only 1101. These two kinds are unlocked because the deck list holds cards
  // of them, and their counts are the number of times the id appears there.
  EXPECT_TRUE(Entry(1201).isUnlocked);
  EXPECT_TRUE(Entry(2101).isUnlocked);
  EXPECT_FALSE(Entry(1701).isUnlocked);
  EXPECT_EQ(Entry(1201).count, 2);
  EXPECT_EQ(Entry(2101).count, 1);
  EXPECT_EQ(_cards->GetTotalCardCount(), 3);
}

TEST_F(CardSystemTest, UseCardSpendsTheOldestCardsOfTheKind) {
  // Eight cards of 1101, told apart here only by their place among the others.
  Plant(Deck({1101, 1201, 1101, 1101, 2101, 1101, 1101, 1201, 1101, 1101, 1101}, {1101}));
  Start();
  ASSERT_EQ(_cards->GetCardCount(1101), 8);
  _cards->UseCard(1101, 5);
  EXPECT_EQ(_cards->GetCardCount(1101), 3);
  // The five cards at positions 0, 2, 3, 5 and 6 are gone and the last three remain. Spending the
  // newest first would have left 1101, 1201, 1101, 1101, 2101, 1201 instead.
  EXPECT_EQ(Stored().deckList, (std::vector<int>{1201, 2101, 1201, 1101, 1101, 1101}));

  // Asking for more than is owned spends what there is and never goes below zero.
  LogCapture log;
  _cards->UseCard(1201, 3);
  EXPECT_EQ(_cards->GetCardCount(1201), 0);
  EXPECT_TRUE(log.Contains(LogLevel::Warning, "only 2 card(s) owned"));
  EXPECT_EQ(Stored().deckList, (std::vector<int>{2101, 1101, 1101, 1101}));
}

TEST_F(CardSystemTest, EachHouseStartUnlocksAtMostOneKind) {
  Start();
  IMonsterUnlocker& unlocker = *_cards;
  struct Step {
    int house;
    bool unlocks;
    int monsterId;
  };
  const std::vector<Step> steps = {
      {2, true, 1201}, {2, false, -1},  // already unlocked
      {7, true, 1701},                  // two kinds share house 7: one per start, in record order
      {7, true, 2701}, {7, false, -1},  {1, false, -1},  // the first kind is owned from the start
      {4, false, -1},                                    // its only kind is switched off
      {3, true, 2101}, {99, false, -1},
  };
  for (const Step& s : steps) {
    SCOPED_TRACE(s.house);
    // A value no kind uses, so reading -1 afterwards proves the call sets its output even when it
    // unlocks nothing.
    int monsterId = 12345;
    EXPECT_EQ(unlocker.TryUnlockMonster(s.house, monsterId), s.unlocks);
    EXPECT_EQ(monsterId, s.monsterId);
    if (s.unlocks) {
      EXPECT_TRUE(Entry(s.monsterId).isUnlocked);
      EXPECT_TRUE(Stored().unlockedIds.contains(s.monsterId)) << "saved at once";
    }
  }
  // The queue follows the order of the unlocks, not of the houses: 2101 belongs to house 3 but its
  // step came last.
  EXPECT_EQ(Recent(), (std::vector<int>{1201, 1701, 2701, 2101}));

  // The queue is for this run only; the unlocks are not.
  Restart();
  EXPECT_TRUE(_cards->recentlyUnlocked.empty());
  for (int id : {1101, 1201, 2101, 1701, 2701}) EXPECT_TRUE(Entry(id).isUnlocked) << id;
}

TEST_F(CardSystemTest, LevelsRaiseThePowerUpToTheLastLevel) {
  Start();
  struct Case {
    int id;
    std::vector<int> powers;  // at levels 1 to 6
  };
  // Each level multiplies the default power by 1.2, and the fraction is dropped only from the
  // final result: 100 gives 172.8 at level 4, shown as 172, and 207.36 at level 5, shown as 207.
  // Cutting at each level would turn 172 into 206.
  const std::vector<Case> cases = {
      {1101, {100, 120, 144, 172, 207, 248}},
      {1701, {135, 162, 194, 233, 279, 335}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.id);
    const MonsterCardData& entry = Entry(c.id);  // held on to, as the collection screen does
    for (size_t i = 0; i < c.powers.size(); ++i) {
      const int level = static_cast<int>(i) + 1;
      EXPECT_EQ(_cards->GetLevel(c.id), level);
      EXPECT_EQ(_cards->GetPower(c.id), c.powers[i]);
      // The reference was taken before the first increase, so this holds only if IncreaseLevel
      // updates the entry where it stands.
      EXPECT_EQ(entry.level, level);
      EXPECT_EQ(entry.power, c.powers[i]);
      // Six levels take five increases. The sixth call, after the loop, must leave the level alone
      // and only warn.
      if (level < 6) {
        _cards->IncreaseLevel(c.id);
        EXPECT_EQ(Stored().level.at(c.id), level + 1) << "saved at once";
      }
    }
    LogCapture log;
    _cards->IncreaseLevel(c.id);
    EXPECT_EQ(_cards->GetLevel(c.id), 6);
    EXPECT_TRUE(log.Contains(LogLevel::Warning, "already at level 6"));
  }
  // A kind never levelled is at level 1 with its default power.
  EXPECT_EQ(_cards->GetLevel(2101), 1);
  EXPECT_EQ(_cards->GetPower(2101), 120);

  Restart();
  EXPECT_EQ(Entry(1101).level, 6);
  // Power is not part of the record. It is worked out again on load from the stored level 6 and
  // the default power 135.
  EXPECT_EQ(Entry(1701).power, 335);
}

TEST_F(CardSystemTest, StoredCardsOfUnknownKindsAreSkippedAndKept) {
  // 9999 was never a kind; 1301 has been switched off since the cards were won.
  Plant(Deck({1101, 9999, 1301, 9999, 1201}, {1101}));
  // The capture has to exist before Start, because the warnings are logged while the record loads.
  LogCapture log;
  Start();
  EXPECT_EQ(_cards->GetDeck().size(), 5u);
  EXPECT_EQ(_cards->GetCardCount(1101), 1);
  EXPECT_EQ(_cards->GetCardCount(1201), 1);
  // Five cards are stored, but the three of 9999 and 1301 are not counted.
  EXPECT_EQ(_cards->GetTotalCardCount(), 2);
  EXPECT_TRUE(log.Contains(LogLevel::Warning, "2 card(s) of monster 9999"));
  EXPECT_TRUE(log.Contains(LogLevel::Warning, "1 card(s) of monster 1301"));
  EXPECT_EQ(log.Count(LogLevel::Error), 0);

  // Nothing is lost when the collection is saved again.
  _cards->AcquireCard(1101, 1);
  // The new card goes to the end, and the skipped ids keep their places in the list.
  EXPECT_EQ(Stored().deckList, (std::vector<int>{1101, 9999, 1301, 9999, 1201, 1101}));
  EXPECT_EQ(_cards->GetCardCount(1101), 2);
}

TEST_F(CardSystemTest, UnknownIdsReadAsDefaultsAndChangeNothing) {
  Plant(Deck({1101}, {1101}, {{9999, 3}}));
  Start();
  struct Case {
    int id;
    int level;
    int power;
  };
  // A saved level is reported as stored even for a kind without a record; its power then
  // starts from the default power of 100.
  const std::vector<Case> cases = {{9999, 3, 144}, {1301, 1, 100}, {0, 1, 100}, {-1, 1, 100}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.id);
    EXPECT_EQ(_cards->GetLevel(c.id), c.level);
    EXPECT_EQ(_cards->GetPower(c.id), c.power);
    EXPECT_EQ(_cards->GetCardCount(c.id), 0);
    EXPECT_FALSE(_cards->IsMonsterUnlocked(c.id));
  }

  const std::string before = StoredText();
  LogCapture log;
  _cards->AcquireCard(9999, 2);
  _cards->UseCard(1301, 1);
  _cards->IncreaseLevel(9999);
  _cards->UnlockMonster(4242);
  // One warning for each of the four refused calls. IncreaseLevel refuses 9999 although a level is
  // stored for it.
  EXPECT_EQ(log.Count(LogLevel::Warning), 4);
  EXPECT_TRUE(log.Contains(LogLevel::Warning, "AcquireCard: monster 9999 has no record"));
  EXPECT_EQ(StoredText(), before);
  EXPECT_EQ(_cards->GetTotalCardCount(), 1);
}

TEST_F(CardSystemTest, EveryChangeIsOnDiskAtOnceAndSurvivesARestart) {
  Start();
  // The steps build on each other: expected is the whole record after this change and all those
  // before it, so moving a step means working out the later ones again.
  struct Step {
    const char* name;
    std::function<void(MonsterCardSystem&)> change;
    DeckData expected;
  };
  const std::vector<Step> steps = {
      {"acquire", [](MonsterCardSystem& c) { c.AcquireCard(1201, 3); },
       Deck({1201, 1201, 1201}, {1101})},
      {"acquire more", [](MonsterCardSystem& c) { c.AcquireCard(1101, 1); },
       Deck({1201, 1201, 1201, 1101}, {1101})},
      {"use", [](MonsterCardSystem& c) { c.UseCard(1201, 1); }, Deck({1201, 1201, 1101}, {1101})},
      {"level", [](MonsterCardSystem& c) { c.IncreaseLevel(1201); },
       Deck({1201, 1201, 1101}, {1101}, {{1201, 2}})},
      {"unlock", [](MonsterCardSystem& c) { c.UnlockMonster(2701); },
       Deck({1201, 1201, 1101}, {1101, 2701}, {{1201, 2}})},
      {"lock", [](MonsterCardSystem& c) { c.LockMonster(1101); },
       Deck({1201, 1201, 1101}, {2701}, {{1201, 2}})},
  };
  for (const Step& s : steps) {
    SCOPED_TRACE(s.name);
    s.change(*_cards);
    EXPECT_EQ(Stored(), s.expected);
  }
  // Pins the saved form itself, which Stored() cannot do because it reads through the same
  // conversion that wrote it. Levels are pairs, and the open point is written even when it is 0.
  EXPECT_EQ(nlohmann::json::parse(StoredText()),
            nlohmann::json::parse(R"({"deckList": [1201, 1201, 1101], "cardOpenPoint": 0,
                                      "level": [[1201, 2]], "unlockedIds": [2701]})"));

  Restart();
  EXPECT_EQ(Entry(1201).count, 2);
  EXPECT_EQ(Entry(1201).level, 2);
  // Default power 110 at level 2 gives 110 × 1.2 = 132.
  EXPECT_EQ(Entry(1201).power, 132);
  EXPECT_TRUE(Entry(2701).isUnlocked);
  // Locked, but owning a card of it unlocks it again on the next start.
  EXPECT_TRUE(Entry(1101).isUnlocked);
  // Never unlocked by a call and absent from the stored unlockedIds; its two cards unlock it on
  // load.
  EXPECT_TRUE(Entry(1201).isUnlocked);
  EXPECT_FALSE(Entry(2101).isUnlocked);
}

TEST_F(CardSystemTest, UnlockEveryMonsterInRecordOrder) {
  Start();
  // Locking the first kind makes the call below unlock all five entries, including the one a fresh
  // start already owns.
  _cards->LockMonster(1101);
  EXPECT_FALSE(Entry(1101).isUnlocked);
  _cards->UnlockEveryMonster();
  for (const MonsterCardData& e : _cards->GetDeck()) EXPECT_TRUE(e.isUnlocked) << e.monsterId;
  // The switched-off 1301 is not unlocked either.
  EXPECT_EQ(Stored().unlockedIds, (std::set<int>{1101, 1201, 2101, 1701, 2701}));
  // The developer tools' unlocks are not news for the first hand.
  EXPECT_TRUE(_cards->recentlyUnlocked.empty());
}

TEST_F(CardSystemTest, ResetStartsOverAndKeepsTheEntriesInPlace) {
  Start();
  // The address is kept to show that a reset rewrites the entries where they are, so a reference
  // held across it still reads the current values.
  const MonsterCardData* first = &_cards->GetDeck().front();
  _cards->AcquireCard(1201, 2);
  _cards->IncreaseLevel(1101);
  _cards->UnlockMonster(2101);
  _cards->ResetDeckData();
  // The record is removed, not overwritten with an empty one, so the store again looks as it did
  // on a first start.
  EXPECT_FALSE(_database->SaveFiles().HasKey("deck_data"));
  EXPECT_EQ(&_cards->GetDeck().front(), first);
  EXPECT_EQ(*first, (MonsterCardData{1101, true, 0, 1, 100, 1}));
  EXPECT_EQ(_cards->GetCardCount(1201), 0);
  EXPECT_FALSE(_cards->IsMonsterUnlocked(2101));
  Restart();
  EXPECT_EQ(_cards->GetTotalCardCount(), 0);
}

TEST_F(CardSystemTest, ADamagedRecordStartsFreshAndIsSetAsideOnTheNextChange) {
  // Each text breaks another rule: no JSON, an array at the top, a string as the list, unlockedIds
  // missing, a fractional id, an id above the int limit of 2147483647, a level below 1, a pair
  // with one number, and an object in place of the pairs.
  const std::vector<std::string> damaged = {
      "not json at all",
      R"([1101, 1201])",
      R"({"deckList": "1101", "cardOpenPoint": 0, "level": [], "unlockedIds": [1101]})",
      R"({"deckList": [1101], "cardOpenPoint": 0, "level": []})",
      R"({"deckList": [1101.5], "cardOpenPoint": 0, "level": [], "unlockedIds": [1101]})",
      R"({"deckList": [5000000000], "cardOpenPoint": 0, "level": [], "unlockedIds": []})",
      R"({"deckList": [], "cardOpenPoint": 0, "level": [[1101, 0]], "unlockedIds": []})",
      R"({"deckList": [], "cardOpenPoint": 0, "level": [[1101]], "unlockedIds": []})",
      R"({"deckList": [], "cardOpenPoint": 0, "level": {"1101": 2}, "unlockedIds": []})",
  };
  for (const std::string& text : damaged) {
    SCOPED_TRACE(text);
    // Closes the store of the pass before, so the text is planted while the game is not running,
    // as Plant does.
    Stop();
    PlantText(text);
    LogCapture log;
    Start();
    EXPECT_TRUE(log.Contains(LogLevel::Error, "deck_data"));
    // Some of the texts hold a readable card list, [1101] for one, yet no card is taken over: a
    // record loads whole or not at all.
    EXPECT_EQ(_cards->GetTotalCardCount(), 0);
    EXPECT_TRUE(_cards->IsMonsterUnlocked(1101));
    EXPECT_FALSE(_cards->IsMonsterUnlocked(1201));
    EXPECT_EQ(StoredText(), text) << "kept until a change is made";

    // The first save moves the damaged text to the set-aside entries and then holds only the fresh
    // collection plus this card.
    _cards->AcquireCard(1201, 1);
    EXPECT_EQ(Stored(), Deck({1201}, {1101}));
    const engine::StoreContents contents = _database->Contents();
    // Stops the test here if the list is empty, because back() on an empty container is undefined.
    ASSERT_FALSE(contents.setAside.empty());
    EXPECT_EQ(contents.setAside.back().key, "deck_data");
    EXPECT_EQ(contents.setAside.back().json, text);
    Stop();
    // Starts the next pass with an empty folder, so its set-aside check cannot be met by an entry
    // from this one. The store is closed first.
    std::filesystem::remove_all(_dir.Path());
    std::filesystem::create_directories(_dir.Path());
  }
}

}  // namespace
}  // namespace dusk
