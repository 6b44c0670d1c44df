// The fingerprint a replay checks its starting progress by: the same stored data gives the
// same print however it was written, and any stored difference gives another.
#include <gtest/gtest.h>

#include <unistd.h>

#include <functional>
#include <set>
#include <string>

#include "engine/store/store_database.h"
#include "flow/replay/progress_fingerprint.h"

namespace dusk::replay {
namespace {

// The cases below reach entries by position, so keys[0] must stay the whole number "coins" and
// records[0] the record "stage". The three keys hold an int, a float and a text.
engine::StoreContents Base() {
  engine::StoreContents c;
  c.keys = {{"coins", 120}, {"speed", 1.5f}, {"name", std::string("Ann")}};
  c.records = {{"stage", "4"}, {"scores", R"({"1":3})"}};
  return c;
}

TEST(ProgressFingerprint, TheOrderOfWritingDoesNotMatter) {
  engine::StoreContents shuffled = Base();
  // Only positions change here: the keys now run name, speed, coins, and the two records trade
  // places, with every entry itself untouched.
  std::swap(shuffled.keys[0], shuffled.keys[2]);
  std::swap(shuffled.records[0], shuffled.records[1]);
  EXPECT_EQ(ProgressFingerprint(Base(), std::nullopt), ProgressFingerprint(shuffled, std::nullopt));
  const std::string print = ProgressFingerprint(Base(), std::nullopt);
  // A print is 16 lowercase hex digits, the form the "progress" fields of a recording use.
  EXPECT_EQ(print.size(), 16u);
  EXPECT_EQ(print.find_first_not_of("0123456789abcdef"), std::string::npos);
}

TEST(ProgressFingerprint, AnyStoredDifferenceChangesIt) {
  struct Case {
    const char* what;
    std::function<void(engine::StoreContents&)> change;
    // Handed to the fingerprint beside the contents. Only the last case sets it, and that case
    // leaves the contents as they were, so the cache alone must change the print.
    std::optional<std::string> cache;
  } cases[] = {
      {"a value", [](auto& c) { c.keys[0].value = 121; }, std::nullopt},
      {"a type with the same number", [](auto& c) { c.keys[0].value = 120.0f; }, std::nullopt},
      {"a number stored as text", [](auto& c) { c.keys[0].value = std::string("120"); },
       std::nullopt},
      {"a key's name", [](auto& c) { c.keys[0].key = "coin"; }, std::nullopt},
      {"a key more",
       [](auto& c) {
         c.keys.push_back({"pp_accepted", 1});
       },
       std::nullopt},
      {"a record's text", [](auto& c) { c.records[0].json = "5"; }, std::nullopt},
      {"a record gone", [](auto& c) { c.records.pop_back(); }, std::nullopt},
      // Where one field ends and the next begins is part of the print.
      {"a text moved across fields",
       [](auto& c) {
         // "stage" with "4" and "stag" with "e4" both join to "stage4", so a print taken over the
         // bare joined text could not tell them apart.
         c.records[0].key = "stag";
         c.records[0].json = "e4";
       },
       std::nullopt},
      {"a set-aside text",
       [](auto& c) {
         c.setAside.push_back({"stage", "{bad", "2026"});
       },
       std::nullopt},
      {"a cached remote configuration", [](auto&) {}, std::string("{}")},
  };
  // The set starts with the unchanged print, and insert reports false for one it already holds.
  // Each case must therefore differ from the base and from every case before it: 121, 120.0f and
  // the text "120" need three prints.
  std::set<std::string> prints = {ProgressFingerprint(Base(), std::nullopt)};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    engine::StoreContents changed = Base();
    c.change(changed);
    EXPECT_TRUE(prints.insert(ProgressFingerprint(changed, c.cache)).second);
  }
}

TEST(ProgressFingerprint, AFreshFolderAndAnEmptyDatabaseInMemoryPrintAlike) {
  engine::StoreDatabase memory;
  const auto dir =
      std::filesystem::temp_directory_path() / ("dusk_fingerprint_" + std::to_string(::getpid()));
  // A folder left under the same process id would bring old data into a database meant to start
  // empty.
  std::filesystem::remove_all(dir);
  {
    // The inner scope destroys this database before the folder is opened again, so the second
    // reading comes from what reached the disk.
    engine::StoreDatabase fresh(dir);
    EXPECT_EQ(ProgressFingerprint(fresh, dir), ProgressFingerprint(memory, {}));
    fresh.KeyValues().SetInt("coins", 3);
    EXPECT_NE(ProgressFingerprint(fresh, dir), ProgressFingerprint(memory, {}));
  }
  // Read back from the disk, the folder prints as it did while open.
  engine::StoreDatabase again(dir);
  // An in-memory database given the same single write is the yardstick: where the data lives must
  // not show in the print.
  engine::StoreDatabase same;
  same.KeyValues().SetInt("coins", 3);
  EXPECT_EQ(ProgressFingerprint(again, dir), ProgressFingerprint(same, {}));
  std::filesystem::remove_all(dir);
}

}  // namespace
}  // namespace dusk::replay
