/*
 * Checks the store that keeps whole records as JSON under a key, from plain numbers to nested
 * containers. Save turns a value into JSON text, and Load turns it back into the type of the
 * default it is given, so the caller's default decides both the type and the fallback. Much of the
 * file is about records that cannot be read as that type: Load gives the default and logs an
 * error, the stored text stays, and a later Save puts a copy aside before replacing it. As with
 * the key-value store, disk tests close the database before reopening it, and statement counts
 * show when memory is used.
 */
#include "engine/store/save_file_store.h"

#include <map>
#include <set>
#include <vector>

#include <gtest/gtest.h>

#include "engine/core/log.h"
#include "engine/store/store_database.h"
#include "store_test_support.h"

namespace engine {
namespace {

using testing::RawDatabase;
using testing::TempDir;

// Records shaped like the ones the game keeps.
struct HouseScore {
  int starCount = 0;
  int casualty = 0;
  bool operator==(const HouseScore&) const = default;
};
// Generates the to_json and from_json that the library finds by argument type. Reading requires
// every listed field and throws if one is missing, so a new field added here makes older records
// unreadable.
NLOHMANN_DEFINE_TYPE_NON_INTRUSIVE(HouseScore, starCount, casualty)

enum class CurrencyType { Coin = 0 };

// A default deck is not blank: it starts with card 1101 unlocked, so tests can tell the default
// from an empty record.
struct DeckData {
  std::vector<int> deckList;
  int cardOpenPoint = 0;
  // JSON object keys must be text, so the library writes a map with int keys as an array of pairs,
  // such as [[1101, 3], [1203, 1]].
  std::map<int, int> level;
  std::set<int> unlockedIds{1101};
  bool operator==(const DeckData&) const = default;
};
NLOHMANN_DEFINE_TYPE_NON_INTRUSIVE(DeckData, deckList, cardOpenPoint, level, unlockedIds)

struct World {
  std::string name;
  std::vector<DeckData> decks;
  std::map<int, std::map<int, HouseScore>> scoresByWorld;
  bool operator==(const World&) const = default;
};
NLOHMANN_DEFINE_TYPE_NON_INTRUSIVE(World, name, decks, scoresByWorld)

TEST(SaveFileStore, RecordsSurviveReopeningFromDisk) {
  TempDir dir;
  // Keys that are negative or far apart show that the map is not stored as a list indexed by
  // position.
  const std::map<int, HouseScore> scores = {
      {1, {3, 40}}, {2, {1, 17}}, {-5, {0, 0}}, {120, {2, 999}}};
  const std::map<CurrencyType, int> balance = {{CurrencyType::Coin, 1250}};
  // Card 1101 appears twice in the list, so both duplicates and order have to survive there, while
  // the set holds it once.
  const DeckData deck{{1101, 1101, 1203}, 7, {{1101, 3}, {1203, 1}}, {1101, 1203, 2101}};
  // Includes quotes and a line break in the name, a deck left at its defaults and a world with no
  // scores.
  const World world{"Haunted \"hill\"\n", {deck, DeckData{}}, {{1, scores}, {2, {}}}};
  {
    StoreDatabase database(dir.Path());
    SaveFileStore& saves = database.SaveFiles();
    saves.Save("stage", 4);
    saves.Save("house_scores", scores);
    saves.Save("currency_balance", balance);
    saves.Save("deck_data", deck);
    saves.Save("world", world);
    saves.Save("monster_gacha_transaction", 0);
  }
  StoreDatabase database(dir.Path());
  SaveFileStore& saves = database.SaveFiles();
  EXPECT_EQ(saves.Load("stage", 1), 4);
  EXPECT_EQ(saves.Load("house_scores", std::map<int, HouseScore>{}), scores);
  EXPECT_EQ(saves.Load("currency_balance", std::map<CurrencyType, int>{}), balance);
  EXPECT_EQ(saves.Load("deck_data", DeckData{}), deck);
  EXPECT_EQ(saves.Load("world", World{}), world);
  // The stored 0 must win over the default 5.
  EXPECT_EQ(saves.Load("monster_gacha_transaction", 5), 0);
}

TEST(SaveFileStore, NeverSavedKeysGiveTheDefault) {
  StoreDatabase database;
  SaveFileStore& saves = database.SaveFiles();
  EXPECT_FALSE(saves.HasKey("stage"));
  EXPECT_EQ(saves.Load("stage", 1), 1);
  EXPECT_TRUE(saves.Load("house_scores", std::map<int, HouseScore>{}).empty());
  // The default comes back as the caller built it, with its unlocked card.
  EXPECT_EQ(saves.Load("deck_data", DeckData{}).unlockedIds, std::set<int>{1101});
  // A key without a record is reported as a null pointer, so callers have to test it before use.
  EXPECT_EQ(saves.FindJson("stage"), nullptr);
}

TEST(SaveFileStore, DeleteAndDeleteAll) {
  TempDir dir;
  {
    StoreDatabase database(dir.Path());
    SaveFileStore& saves = database.SaveFiles();
    saves.Save("stage", 3);
    saves.Save("monster_gacha_transaction", 8);
    saves.Save("currency_balance", std::map<CurrencyType, int>{{CurrencyType::Coin, 5}});
    saves.Delete("stage");
    // Deleting a key that has no record leaves the others alone.
    saves.Delete("never_saved");
    EXPECT_EQ(saves.Load("stage", 1), 1);
    EXPECT_EQ(saves.Load("monster_gacha_transaction", 0), 8);
  }
  {
    StoreDatabase database(dir.Path());
    SaveFileStore& saves = database.SaveFiles();
    EXPECT_FALSE(saves.HasKey("stage"));
    EXPECT_TRUE(saves.HasKey("monster_gacha_transaction"));
    saves.DeleteAll();
    EXPECT_FALSE(saves.HasKey("monster_gacha_transaction"));
    EXPECT_FALSE(saves.HasKey("currency_balance"));
  }
  StoreDatabase database(dir.Path());
  // Read after a third opening, so the reset must have reached the disk.
  EXPECT_TRUE(database.SaveFiles().Records().empty());
  EXPECT_EQ(database.SaveFiles().Load("monster_gacha_transaction", 0), 0);
}

// Both stores live in one database and may use the same key. Emptying one must leave the other's
// record in place.
TEST(SaveFileStore, KeyValueAndSaveFileStoresDoNotShareKeys) {
  StoreDatabase database;
  database.KeyValues().SetInt("stage", 9);
  EXPECT_FALSE(database.SaveFiles().HasKey("stage"));
  database.SaveFiles().Save("stage", 2);
  database.KeyValues().DeleteAll();
  EXPECT_EQ(database.SaveFiles().Load("stage", 1), 2);
}

// Data written by another version of the game, or edited by hand, must not be lost just
// because this build cannot read it.
TEST(SaveFileStore, ARecordOfAnotherShapeGivesTheDefaultAndIsKept) {
  TempDir dir;
  {
    StoreDatabase database(dir.Path());
    // Text where an object is expected, so converting to DeckData fails at the outermost level.
    database.SaveFiles().Save("deck_data", std::string("an old text form"));
    // Has the outer shape of a score map, but the value for key 1 is the number 3 instead of an
    // object, so the failure is inside.
    database.SaveFiles().Save("house_scores", std::map<int, int>{{1, 3}});
  }
  {
    StoreDatabase database(dir.Path());
    LogCapture log;
    EXPECT_EQ(database.SaveFiles().Load("deck_data", DeckData{}), DeckData{});
    EXPECT_TRUE(log.Contains(LogLevel::Error, "deck_data"));
    EXPECT_TRUE(log.Contains(LogLevel::Error, "keeping the stored data"));
    // Clears the messages from the first load, so that the count below belongs to the second load
    // alone.
    log.Clear();
    EXPECT_TRUE(database.SaveFiles().Load("house_scores", std::map<int, HouseScore>{}).empty());
    EXPECT_EQ(log.Count(LogLevel::Error), 1);
  }
  StoreDatabase database(dir.Path());
  // Loading with the types that were written still works, so the failed loads neither removed nor
  // replaced the records.
  EXPECT_EQ(database.SaveFiles().Load("deck_data", std::string()), "an old text form");
  // The extra parentheses stop the macro from splitting its arguments at the commas inside the
  // braces.
  EXPECT_EQ((database.SaveFiles().Load("house_scores", std::map<int, int>{})),
            (std::map<int, int>{{1, 3}}));
}

TEST(SaveFileStore, SavingOverAnUnreadableRecordKeepsACopyOfTheOldData) {
  TempDir dir;
  {
    StoreDatabase database(dir.Path());
    // Valid JSON, but text where the later load wants a number.
    database.SaveFiles().Save("stage", std::string("seven"));
  }
  {
    StoreDatabase database(dir.Path());
    LogCapture log;
    EXPECT_EQ(database.SaveFiles().Load("stage", 1), 1);
    // The record on disk is still the unreadable one here, so this save has to copy it aside
    // before writing 2.
    database.SaveFiles().Save("stage", 2);
    EXPECT_TRUE(log.Contains(LogLevel::Warning, "set_aside_records"));
    database.SaveFiles().Save("stage", 3);  // readable now: no second copy
  }
  StoreDatabase database(dir.Path());
  EXPECT_EQ(database.SaveFiles().Load("stage", 1), 3);
  StoreContents contents = database.Contents();
  // Two saves but one copy: the second one replaced a readable 2.
  ASSERT_EQ(contents.setAside.size(), 1u);
  EXPECT_EQ(contents.setAside[0].key, "stage");
  // The copy is the raw JSON text, which is why the quotes are part of it.
  EXPECT_EQ(contents.setAside[0].json, "\"seven\"");
  EXPECT_FALSE(contents.setAside[0].setAsideAt.empty());
}

TEST(SaveFileStore, StoredTextThatIsNotJsonGivesTheDefaultAndStaysOnDisk) {
  TempDir dir;
  { StoreDatabase database(dir.Path()); }
  {
    // The store was opened and closed just before this to create the file and its tables. The row
    // is then inserted directly, since Save would not produce text that is not JSON.
    RawDatabase raw(dir / kStoreFileName);
    raw.Exec("INSERT INTO save_files (key, data) VALUES ('stage', '{not json')");
  }
  {
    StoreDatabase database(dir.Path());
    LogCapture log;
    // A record counts as present even when its text cannot be parsed.
    EXPECT_TRUE(database.SaveFiles().HasKey("stage"));
    EXPECT_EQ(database.SaveFiles().Load("stage", 1), 1);
    EXPECT_TRUE(log.Contains(LogLevel::Error, "'stage'"));
  }
  RawDatabase raw(dir / kStoreFileName);
  // Read past the store, to show that the text on disk is unchanged after the failed load.
  EXPECT_EQ(raw.QueryText("SELECT data FROM save_files WHERE key = 'stage'"), "{not json");
}

TEST(SaveFileStore, TextThatCannotBeWrittenAsJsonIsRefusedAndTheOldRecordKept) {
  StoreDatabase database;
  SaveFileStore& saves = database.SaveFiles();
  saves.Save("name", std::string("Ghost"));
  LogCapture log;
  // The byte 0xff cannot occur in UTF-8, so the library refuses to write the string. The failure
  // must come before the old record is touched, in memory or in the table.
  saves.Save("name", std::string("bad \xff byte"));
  EXPECT_TRUE(log.Contains(LogLevel::Error, "'name'"));
  EXPECT_EQ(saves.Load("name", std::string()), "Ghost");
}

TEST(SaveFileStore, LoadsAfterTheFirstAreServedFromMemory) {
  TempDir dir;
  {
    StoreDatabase database(dir.Path());
    database.SaveFiles().Save("stage", 6);
  }
  StoreDatabase database(dir.Path());
  SaveFileStore& saves = database.SaveFiles();
  EXPECT_EQ(saves.Load("stage", 1), 6);
  // Looked up once before counting, so that the loop also shows that absence is remembered.
  EXPECT_EQ(saves.Load("missing", 1), 1);
  uint64_t before = database.StatementsRun();
  for (int i = 0; i < 50; ++i) {
    EXPECT_EQ(saves.Load("stage", 1), 6);
    EXPECT_EQ(saves.Load("missing", 1), 1);
  }
  EXPECT_EQ(database.StatementsRun(), before);
  saves.Save("stage", 7);
  EXPECT_EQ(saves.Load("stage", 1), 7);
  // One statement for the save and none for the load after it, so Save also refreshes the value in
  // memory.
  EXPECT_EQ(database.StatementsRun(), before + 1);
}

TEST(SaveFileStore, RecordsListsEveryRecordAsStoredJson) {
  StoreDatabase database;
  database.SaveFiles().Save("stage", 2);
  database.SaveFiles().Save("house_scores", std::map<int, HouseScore>{{1, {3, 12}}});
  std::vector<SaveFileRecord> records = database.SaveFiles().Records();
  ASSERT_EQ(records.size(), 2u);
  // Records come sorted by key, not in the order they were saved.
  EXPECT_EQ(records[0].key, "house_scores");
  // Both sides are parsed before comparing, so spacing and the order of the fields do not matter.
  EXPECT_EQ(nlohmann::json::parse(records[0].json),
            nlohmann::json::parse(R"([[1, {"starCount": 3, "casualty": 12}]])"));
  EXPECT_EQ(records[1].key, "stage");
  EXPECT_EQ(records[1].json, "2");
}

}  // namespace
}  // namespace engine
