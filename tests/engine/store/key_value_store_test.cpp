/*
 * Exercises the typed key-value store that a StoreDatabase hands out, on disk and in memory. The
 * disk tests write inside a block so that the database closes, then open the same directory again
 * and read through a new object, so what they see has come from the file. Other tests watch from
 * outside: a second raw connection shows what has been committed, and the database's count of
 * statements shows which calls reach SQL at all. Reads pass a default that differs from the stored
 * value wherever a lost entry could otherwise go unnoticed.
 */
#include "engine/store/key_value_store.h"

#include <cmath>
#include <limits>
#include <optional>

#include <gtest/gtest.h>

#include "engine/core/log.h"
#include "engine/store/store_database.h"
#include "store_test_support.h"

namespace engine {
namespace {

using testing::RawDatabase;
using testing::TempDir;

// Covers the limits of each type and text that is easily damaged by quoting or by C string
// handling. The comparisons are exact, so floats must come back bit for bit equal in value,
// without a rounding step through short decimal text.
TEST(KeyValueStore, ValuesOfEveryTypeSurviveReopeningFromDisk) {
  TempDir dir;
  // Quotes and SQL inside a key must be stored as plain text. The key is read back below, and the
  // other entries must still be there.
  const std::string injection = "x'); DROP TABLE key_values; --";
  // The NUL is appended as a char because a literal handed to std::string would end at it. The
  // text also holds a line break, quotes and a two-byte UTF-8 letter.
  const std::string awkwardText =
      std::string("line\nbreak, \"quote\" \xc3\xa9 nul:") + '\0' + "end";
  {
    StoreDatabase database(dir.Path());
    // A store that fell back to memory would lose everything at the end of the block, so there is
    // no point in going on.
    ASSERT_FALSE(database.InMemory());
    KeyValueStore& kv = database.KeyValues();
    kv.SetInt("is_first_launch", 0);
    kv.SetInt("int_min", std::numeric_limits<int>::min());
    kv.SetInt("int_max", std::numeric_limits<int>::max());
    kv.SetFloat("speed_buff_time_left", 87.25f);
    kv.SetFloat("tiny", 1e-30f);
    kv.SetFloat("infinite", std::numeric_limits<float>::infinity());
    kv.SetFloat("not_a_number", std::numeric_limits<float>::quiet_NaN());
    kv.SetString("adjust_cuid", "3f2a-77");
    kv.SetString("empty_text", "");
    kv.SetString("awkward", awkwardText);
    kv.SetInt(injection, 5);
    // The empty string is a key like any other.
    kv.SetString("", "empty key");
  }
  StoreDatabase reopened(dir.Path());
  KeyValueStore& kv = reopened.KeyValues();
  // The default is 1 and the stored value 0, so a missing entry cannot pass for a stored zero.
  EXPECT_EQ(kv.GetInt("is_first_launch", 1), 0);
  EXPECT_EQ(kv.GetInt("int_min"), std::numeric_limits<int>::min());
  EXPECT_EQ(kv.GetInt("int_max"), std::numeric_limits<int>::max());
  EXPECT_EQ(kv.GetFloat("speed_buff_time_left", 120.0f), 87.25f);
  EXPECT_EQ(kv.GetFloat("tiny"), 1e-30f);
  EXPECT_EQ(kv.GetFloat("infinite"), std::numeric_limits<float>::infinity());
  // NaN is unequal to itself, so EXPECT_EQ would fail even on a correct value.
  EXPECT_TRUE(std::isnan(kv.GetFloat("not_a_number", 1.0f)));
  EXPECT_EQ(kv.GetString("adjust_cuid"), "3f2a-77");
  // Empty text counts as present, and the read after this must give it rather than the default.
  EXPECT_TRUE(kv.HasKey("empty_text"));
  EXPECT_EQ(kv.GetString("empty_text", "default"), "");
  EXPECT_EQ(kv.GetString("awkward"), awkwardText);
  EXPECT_EQ(kv.GetInt(injection), 5);
  EXPECT_EQ(kv.GetString(""), "empty key");
  // Three ints, four floats and three texts under ordinary keys, plus the SQL-like key and the
  // empty key.
  EXPECT_EQ(kv.Entries().size(), 12u);
}

// A separate connection sees only committed data, so each query right after a change proves that
// the change did not wait for a flush or for closing.
TEST(KeyValueStore, EveryChangeIsCommittedAtOnce) {
  TempDir dir;
  StoreDatabase database(dir.Path());
  // Opened after the store, which has created the file and its table by then.
  RawDatabase other(database.FilePath());
  KeyValueStore& kv = database.KeyValues();

  kv.SetInt("ads_count", 3);
  EXPECT_EQ(other.QueryText("SELECT value FROM key_values WHERE key = 'ads_count'"), "3");
  kv.SetInt("ads_count", 4);
  // The second write replaces the row instead of adding one, as the count of 0 after a single
  // delete confirms.
  EXPECT_EQ(other.QueryText("SELECT value FROM key_values WHERE key = 'ads_count'"), "4");
  kv.DeleteKey("ads_count");
  EXPECT_EQ(other.QueryText("SELECT count(*) FROM key_values"), "0");
}

// A database made without a path lives in memory and starts empty. Without a default from the
// caller, the reads give 0, 0.0 and empty text.
TEST(KeyValueStore, AbsentKeysGiveTheDefaults) {
  StoreDatabase database;
  KeyValueStore& kv = database.KeyValues();
  EXPECT_FALSE(kv.HasKey("first_open_date"));
  EXPECT_EQ(kv.GetInt("sound_on", 1), 1);
  EXPECT_EQ(kv.GetInt("ads_count"), 0);
  EXPECT_EQ(kv.GetFloat("speed_buff_time_left", 120.0f), 120.0f);
  EXPECT_EQ(kv.GetFloat("play_timer"), 0.0f);
  EXPECT_EQ(kv.GetString("adjust_cuid"), "");
  EXPECT_EQ(kv.GetString("adjust_cuid", "none"), "none");
}

// Runs over three openings of one directory, so that both the single delete and the full reset are
// checked against the file and not just against memory.
TEST(KeyValueStore, HasKeyDeleteKeyAndDeleteAll) {
  TempDir dir;
  {
    StoreDatabase database(dir.Path());
    KeyValueStore& kv = database.KeyValues();
    kv.SetInt("gacha_tutorial_done", 1);
    kv.SetInt("speed_tutorial_done", 1);
    kv.SetFloat("play_timer", 12.5f);
    EXPECT_TRUE(kv.HasKey("gacha_tutorial_done"));

    kv.DeleteKey("gacha_tutorial_done");
    kv.DeleteKey("never_set");  // harmless
    EXPECT_FALSE(kv.HasKey("gacha_tutorial_done"));
    EXPECT_TRUE(kv.HasKey("speed_tutorial_done"));
  }
  {
    StoreDatabase database(dir.Path());
    KeyValueStore& kv = database.KeyValues();
    EXPECT_FALSE(kv.HasKey("gacha_tutorial_done"));
    EXPECT_TRUE(kv.HasKey("speed_tutorial_done"));
    kv.DeleteAll();
    EXPECT_FALSE(kv.HasKey("speed_tutorial_done"));
    EXPECT_FALSE(kv.HasKey("play_timer"));
    kv.SetInt("after_reset", 2);  // the store still works after a reset
  }
  StoreDatabase database(dir.Path());
  // One entry means that the reset reached the disk and that the write after it did too.
  ASSERT_EQ(database.KeyValues().Entries().size(), 1u);
  EXPECT_EQ(database.KeyValues().GetInt("after_reset"), 2);
}

// A value is read back only as the type it was written as; the others give their default,
// both from memory and after a reopen.
TEST(KeyValueStore, TypesAreKeptApart) {
  // One row of the table: what to write, and what each typed read should then find. An empty
  // optional means that the read must give the caller's default. The writers capture nothing,
  // which is what lets the lambdas convert to plain function pointers.
  struct Case {
    const char* name;
    void (*write)(KeyValueStore&);
    std::optional<int> asInt;
    std::optional<float> asFloat;
    std::optional<std::string> asText;
  };
  // The last two rows write one key twice with different types. The later write has to replace the
  // earlier one entirely, so reading by the old type gives the default again.
  const Case cases[] = {
      {"int", [](KeyValueStore& kv) { kv.SetInt("k", 7); }, 7, {}, {}},
      {"float", [](KeyValueStore& kv) { kv.SetFloat("k", 7.0f); }, {}, 7.0f, {}},
      {"text", [](KeyValueStore& kv) { kv.SetString("k", "7"); }, {}, {}, "7"},
      {"text then int",
       [](KeyValueStore& kv) {
         kv.SetString("k", "7");
         kv.SetInt("k", 8);
       },
       8,
       {},
       {}},
      {"int then float",
       [](KeyValueStore& kv) {
         kv.SetInt("k", 1);
         kv.SetFloat("k", 0.5f);
       },
       {},
       0.5f,
       {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // A new directory for each case, since all of them use the key "k".
    TempDir dir;
    // The defaults -1, -1.0 and "default" are values that no case writes, so a default cannot be
    // mistaken for a stored value.
    auto check = [&](const KeyValueStore& kv) {
      EXPECT_TRUE(kv.HasKey("k"));
      EXPECT_EQ(kv.GetInt("k", -1), c.asInt.value_or(-1));
      EXPECT_EQ(kv.GetFloat("k", -1.0f), c.asFloat.value_or(-1.0f));
      EXPECT_EQ(kv.GetString("k", "default"), c.asText.value_or("default"));
    };
    {
      StoreDatabase database(dir.Path());
      c.write(database.KeyValues());
      // Checks the values held in memory; the check after reopening covers those loaded from disk.
      check(database.KeyValues());
    }
    StoreDatabase reopened(dir.Path());
    check(reopened.KeyValues());
  }
}

TEST(KeyValueStore, ReadsAreServedFromMemory) {
  TempDir dir;
  {
    StoreDatabase database(dir.Path());
    database.KeyValues().SetInt("monster_merged_count", 41);
  }
  StoreDatabase database(dir.Path());
  KeyValueStore& kv = database.KeyValues();
  // Counted after opening, so the statements that set up and load the store are left out.
  uint64_t before = database.StatementsRun();
  for (int i = 0; i < 100; ++i) {
    EXPECT_EQ(kv.GetInt("monster_merged_count"), 41);
    // A missing key must not cause a query either; memory alone answers that it is absent.
    EXPECT_FALSE(kv.HasKey("absent"));
    EXPECT_EQ(kv.GetString("absent", "d"), "d");
  }
  EXPECT_EQ(database.StatementsRun(), before);

  kv.SetInt("monster_merged_count", 42);
  EXPECT_EQ(database.StatementsRun(), before + 1);  // the write, and nothing else
  EXPECT_EQ(kv.GetInt("monster_merged_count"), 42);
  // The new value is read from memory as well, so the write must have updated both places.
  EXPECT_EQ(database.StatementsRun(), before + 1);
}

TEST(KeyValueStore, EntriesListEveryKeyWithItsTypeInKeyOrder) {
  StoreDatabase database;
  KeyValueStore& kv = database.KeyValues();
  // Written in the order b, c, a, so the sorted result cannot be mere insertion order.
  kv.SetString("b_text", "hi");
  kv.SetFloat("c_float", 2.5f);
  kv.SetInt("a_int", 3);
  std::vector<KeyValueEntry> entries = kv.Entries();
  ASSERT_EQ(entries.size(), 3u);
  EXPECT_EQ(entries[0].key, "a_int");
  EXPECT_EQ(entries[0].Type(), KeyValueType::Int);
  // std::get throws if the variant holds another type, so this checks the stored type as well as
  // the number.
  EXPECT_EQ(std::get<int>(entries[0].value), 3);
  EXPECT_EQ(entries[1].key, "b_text");
  EXPECT_STREQ(ToString(entries[1].Type()), "text");
  EXPECT_EQ(entries[2].key, "c_float");
  EXPECT_STREQ(ToString(entries[2].Type()), "float");
}

TEST(KeyValueStore, FlushKeepsEverythingAndIsSafeToRepeat) {
  TempDir dir;
  {
    StoreDatabase database(dir.Path());
    database.KeyValues().SetInt("tracker_gacha_count", 9);
    // The second flush has nothing new to do and must still succeed.
    database.Flush();
    database.Flush();
    database.KeyValues().SetInt("tracker_shuffle_count", 2);
    // Flushing through the key-value store is tried here, besides flushing through the database.
    database.KeyValues().Flush();
  }
  StoreDatabase database(dir.Path());
  EXPECT_EQ(database.KeyValues().GetInt("tracker_gacha_count"), 9);
  EXPECT_EQ(database.KeyValues().GetInt("tracker_shuffle_count"), 2);

  StoreDatabase memory;
  memory.Flush();  // nothing to fold back, nothing to fail
  memory.KeyValues().SetInt("k", 1);
  EXPECT_EQ(memory.KeyValues().GetInt("k"), 1);
}

}  // namespace
}  // namespace engine
