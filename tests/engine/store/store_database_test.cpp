/*
 * Runs the player's data store against real files in a temporary folder: creating it, opening
 * damaged ones, falling back to memory, and reading a file without opening it as a store. The
 * tests for files share one path: put something at the store's place, construct StoreDatabase on
 * the folder, then compare its answers with what lies on disk. Inner blocks matter, because
 * leaving one closes the connection before the files are inspected or opened again. RawDatabase
 * and the byte helpers check the disk independently of the class under test.
 */
#include "engine/store/store_database.h"

#include <algorithm>
#include <cstdlib>
#include <functional>
#include <set>

#include <gtest/gtest.h>

#include "engine/core/log.h"
#include "store_test_support.h"

namespace engine {
namespace {

namespace fs = std::filesystem;
using testing::RawDatabase;
using testing::ReadBytes;
using testing::TempDir;
using testing::WriteBytes;

// The size test comes first because the subtraction is unsigned: for "ab" and "-wal", 2 - 4 would
// wrap to a huge offset and compare would throw.
bool EndsWith(const std::string& text, const std::string& end) {
  return text.size() >= end.size() && text.compare(text.size() - end.size(), end.size(), end) == 0;
}

// The moved-aside databases, without the journal files that travel with them.
std::vector<fs::path> MovedAsideFiles(const fs::path& dir) {
  std::vector<fs::path> found;
  for (const auto& entry : fs::directory_iterator(dir)) {
    std::string name = entry.path().filename().string();
    // A journal keeps the full moved-aside name and adds a suffix, so it contains ".damaged-" too.
    // Without the suffix checks one damaged store could count as several.
    if (name.find(".damaged-") != std::string::npos && !EndsWith(name, "-wal") &&
        !EndsWith(name, "-shm") && !EndsWith(name, "-journal"))
      found.push_back(entry.path());
  }
  // Directory iteration has no specified order, so sorting keeps the result repeatable.
  std::sort(found.begin(), found.end());
  return found;
}

TEST(StoreDatabase, CreatesTheDataFolderAndAWalDatabaseInIt) {
  TempDir dir;
  fs::path dataDir = dir / "nested/deeper/dusk";
  {
    StoreDatabase database(dataDir);
    EXPECT_FALSE(database.InMemory());
    EXPECT_EQ(database.FilePath(), dataDir / kStoreFileName);
    EXPECT_TRUE(database.MovedAsidePath().empty());
    database.KeyValues().SetInt("sound_on", 0);
    // Declared after the store, so it is destroyed first and the store's own connection is the
    // last to close, which the journal check below depends on.
    RawDatabase raw(database.FilePath());
    EXPECT_EQ(raw.QueryText("PRAGMA journal_mode"), "wal");
  }
  EXPECT_TRUE(fs::is_regular_file(dataDir / kStoreFileName));
  // The last connection to close folds the journal back in and removes it.
  EXPECT_FALSE(fs::exists(dataDir / "dusk.db-wal"));
}

struct DamageCase {
  const char* name;
  // Leaves a damaged store at `file`, using `dir` for anything else it needs.
  std::function<void(const fs::path& file)> damage;
};

// The bytes follow a fixed formula, so each run sees the same file. It begins 0, 138, which is not
// the text header an SQLite file starts with.
void WriteGarbage(const fs::path& file) {
  std::string garbage;
  for (int i = 0; i < 5000; ++i) garbage += static_cast<char>((i * 7919) % 251);
  WriteBytes(file, garbage);
}

// Builds a genuine store first and then breaks it, so the header still looks right and the damage
// shows only once later pages are read. The block closes the store before the bytes are read back,
// so the records are in the main file and not in a journal.
void CorruptPages(const fs::path& file) {
  {
    StoreDatabase database(file.parent_path());
    for (int i = 0; i < 300; ++i)
      database.SaveFiles().Save("record_" + std::to_string(i), std::string(200, 'x'));
  }
  std::string bytes = ReadBytes(file);
  // 300 records of 200 characters are about 60,000 bytes, well over three pages of 4096. A failed
  // ASSERT returns from this helper only; the calling test carries on.
  ASSERT_GT(bytes.size(), 3 * 4096u);
  // Keep the header page, wreck the b-tree pages after it.
  for (size_t i = 4096; i < bytes.size(); ++i) bytes[i] = static_cast<char>(0xA5 ^ (i & 0xff));
  WriteBytes(file, bytes);
}

// This file is sound as far as SQLite is concerned; just its columns, name and val, are
// unexpected. It shows that a readable database with the right table name is still not accepted.
void ForeignTables(const fs::path& file) {
  RawDatabase raw(file);
  raw.Exec(
      "CREATE TABLE key_values (name TEXT, val INTEGER); INSERT INTO key_values VALUES ('a', 1);");
}

// The file inside lets the test prove that the folder was moved whole, not emptied or deleted.
void DirectoryInstead(const fs::path& file) {
  fs::create_directories(file);
  WriteBytes(file / "inside.txt", "not a database either");
}

class StoreDatabaseDamage : public ::testing::TestWithParam<DamageCase> {};

// Runs once per kind of damage: the first opening must set the damaged item aside and start empty,
// and a second opening must find the replacement intact.
TEST_P(StoreDatabaseDamage, IsMovedAsideAndTheGameStartsWithDefaults) {
  TempDir dir;
  fs::path file = dir / kStoreFileName;
  GetParam().damage(file);
  // Recorded before the store opens, because afterwards this path holds the fresh database file.
  bool wasDirectory = fs::is_directory(file);
  std::string originalBytes = wasDirectory ? ReadBytes(file / "inside.txt") : ReadBytes(file);

  // Starts after the damage is done, since CorruptPages opens a store of its own and its log lines
  // must not enter the count below.
  LogCapture log;
  {
    StoreDatabase database(dir.Path());
    EXPECT_FALSE(database.InMemory());
    ASSERT_FALSE(database.MovedAsidePath().empty());
    EXPECT_EQ(database.MovedAsidePath().parent_path(), dir.Path());
    EXPECT_EQ(database.KeyValues().GetInt("is_first_launch", 1), 1);
    EXPECT_EQ(database.SaveFiles().Load("stage", 1), 1);
    // Checked after the two reads above, so it also shows that asking with a default does not
    // store that default.
    EXPECT_TRUE(database.KeyValues().Entries().empty());

    // One error line, naming both the damaged file and where it went.
    ASSERT_EQ(log.Count(LogLevel::Error), 1);
    const LogLine& line =
        *std::find_if(log.Lines().begin(), log.Lines().end(),
                      [](const LogLine& l) { return l.level == LogLevel::Error; });
    EXPECT_NE(line.text.find("'" + file.string() + "'"), std::string::npos) << line.text;
    EXPECT_NE(line.text.find("'" + database.MovedAsidePath().string() + "'"), std::string::npos)
        << line.text;

    // The opposite of the default 1 used when reading, so a 0 after reopening can only have come
    // from the file.
    database.KeyValues().SetInt("is_first_launch", 0);
  }

  std::vector<fs::path> aside = MovedAsideFiles(dir.Path());
  ASSERT_EQ(aside.size(), 1u);
  EXPECT_EQ(wasDirectory ? ReadBytes(aside[0] / "inside.txt") : ReadBytes(aside[0]), originalBytes);

  // The fresh database is a real one: what the new run saved is there next time.
  StoreDatabase reopened(dir.Path());
  EXPECT_TRUE(reopened.MovedAsidePath().empty());
  EXPECT_EQ(reopened.KeyValues().GetInt("is_first_launch", 1), 0);
}

// The last argument turns each case's name into part of the test name, so names must be unique and
// free of spaces and punctuation.
INSTANTIATE_TEST_SUITE_P(
    Cases, StoreDatabaseDamage,
    ::testing::Values(DamageCase{"NotADatabase", WriteGarbage},
                      DamageCase{"CorruptPages", CorruptPages},
                      DamageCase{"TablesOfAnotherShape", ForeignTables},
                      DamageCase{"DirectoryInPlaceOfTheFile", DirectoryInstead}),
    [](const ::testing::TestParamInfo<DamageCase>& param) { return param.param.name; });

// SQLite finds a journal by the database's name. One left behind would sit beside the fresh
// database as if it belonged to it, and the damaged copy would lose its latest writes.
TEST(StoreDatabase, JournalFilesMoveAsideWithTheDamagedFile) {
  TempDir dir;
  fs::path file = dir / kStoreFileName;
  WriteGarbage(file);
  WriteBytes(dir / "dusk.db-wal", "stale journal");
  WriteBytes(dir / "dusk.db-shm", "stale index");

  StoreDatabase database(dir.Path());
  ASSERT_FALSE(database.MovedAsidePath().empty());
  fs::path aside = database.MovedAsidePath();
  EXPECT_EQ(ReadBytes(aside.string() + "-wal"), "stale journal");
  // SQLite may clear the shared-memory index on opening; it only mirrors the journal.
  EXPECT_TRUE(fs::exists(aside.string() + "-shm"));
  // Accepts either outcome: no index at all, or a new one made by the fresh database while it is
  // open. Just the old content is ruled out.
  EXPECT_FALSE(fs::exists(dir / "dusk.db-shm") && ReadBytes(dir / "dusk.db-shm") == "stale index");
  database.KeyValues().SetInt("k", 1);
  EXPECT_EQ(database.KeyValues().GetInt("k"), 1);
}

TEST(StoreDatabase, RepeatedDamageNeverOverwritesAnEarlierCopy) {
  TempDir dir;
  fs::path file = dir / kStoreFileName;
  WriteBytes(file, std::string(3000, 'A'));
  { StoreDatabase first(dir.Path()); }
  // Replaces the healthy database left by the first opening, so the second one meets new damage in
  // the same folder.
  WriteBytes(file, std::string(3000, 'B'));
  { StoreDatabase second(dir.Path()); }

  std::vector<fs::path> aside = MovedAsideFiles(dir.Path());
  ASSERT_EQ(aside.size(), 2u);
  // Compared as a set because sorted file names need not follow the order in which the copies were
  // made.
  std::set<std::string> contents = {ReadBytes(aside[0]), ReadBytes(aside[1])};
  EXPECT_EQ(contents, (std::set<std::string>{std::string(3000, 'A'), std::string(3000, 'B')}));
}

TEST(StoreDatabase, AnUnusableFolderFallsBackToMemory) {
  TempDir dir;
  WriteBytes(dir / "a_file", "a file, not a folder");
  LogCapture log;
  // A folder cannot be created beneath a regular file, whatever the user's permissions, so this
  // fails even when the tests run as root.
  StoreDatabase database(dir / "a_file/dusk");
  EXPECT_TRUE(database.InMemory());
  EXPECT_TRUE(database.FilePath().empty());
  EXPECT_TRUE(log.Contains(LogLevel::Error, "a_file"));

  // The run goes on with working, if forgetful, stores.
  database.KeyValues().SetInt("sound_on", 0);
  database.SaveFiles().Save("stage", 5);
  EXPECT_EQ(database.KeyValues().GetInt("sound_on", 1), 0);
  EXPECT_EQ(database.SaveFiles().Load("stage", 1), 5);
  // With no file behind the stores, flushing must still be harmless and leave the obstructing file
  // as it was.
  database.Flush();
  EXPECT_EQ(ReadBytes(dir / "a_file"), "a file, not a folder");
}

TEST(StoreDatabase, DefaultDataDirFollowsTheXdgRules) {
  struct Case {
    const char* xdg;  // null: unset
    const char* home;
    fs::path expected;
  };
  const Case cases[] = {
      {"/data/home", "/home/p", "/data/home/dusk"},
      {nullptr, "/home/p", "/home/p/.local/share/dusk"},
      {"", "/home/p", "/home/p/.local/share/dusk"},
      {"relative/dir", "/home/p", "/home/p/.local/share/dusk"},
  };
  std::string savedXdg = std::getenv("XDG_DATA_HOME") ? std::getenv("XDG_DATA_HOME") : "";
  // Kept separately because savedXdg is empty both for an unset variable and for one set to
  // nothing, and the two are restored differently.
  bool hadXdg = std::getenv("XDG_DATA_HOME") != nullptr;
  std::string savedHome = std::getenv("HOME") ? std::getenv("HOME") : "";
  for (const Case& c : cases) {
    SCOPED_TRACE(c.xdg ? c.xdg : "(unset)");
    if (c.xdg)
      setenv("XDG_DATA_HOME", c.xdg, 1);
    else
      unsetenv("XDG_DATA_HOME");
    setenv("HOME", c.home, 1);
    // EXPECT and not ASSERT: an early return would skip the code that puts the environment back
    // for later tests.
    EXPECT_EQ(DefaultDataDir(), c.expected);
  }
  if (hadXdg)
    setenv("XDG_DATA_HOME", savedXdg.c_str(), 1);
  else
    unsetenv("XDG_DATA_HOME");
  setenv("HOME", savedHome.c_str(), 1);
}

TEST(ReadStoreFile, ReadsEverythingWithoutChangingTheFolder) {
  TempDir dir;
  {
    StoreDatabase database(dir.Path());
    database.KeyValues().SetInt("ads_count", 2);
    database.KeyValues().SetString("adjust_cuid", "u-1");
    database.SaveFiles().Save("stage", 3);
  }
  auto listing = [&] {
    std::set<std::string> names;
    for (const auto& entry : fs::directory_iterator(dir.Path()))
      names.insert(entry.path().filename().string());
    return names;
  };
  // Taken once the store is closed. Opening a WAL database can create -wal and -shm files, so
  // comparing names afterwards reveals any left by the read.
  std::set<std::string> before = listing();

  std::string error;
  std::optional<StoreContents> contents = ReadStoreFile(dir / kStoreFileName, error);
  ASSERT_TRUE(contents) << error;
  ASSERT_EQ(contents->keys.size(), 2u);
  // Keys come back in name order, not in the order written: "adjust_cuid" sorts before "ads_count"
  // because j comes before s.
  EXPECT_EQ(contents->keys[0].key, "adjust_cuid");
  EXPECT_EQ(std::get<std::string>(contents->keys[0].value), "u-1");
  EXPECT_EQ(std::get<int>(contents->keys[1].value), 2);
  ASSERT_EQ(contents->records.size(), 1u);
  // A record is returned as its stored JSON text, so the saved integer 3 appears as "3".
  EXPECT_EQ(contents->records[0].json, "3");
  EXPECT_EQ(listing(), before);
}

TEST(ReadStoreFile, RefusesWhatIsNotAStoreAndCreatesNothing) {
  TempDir dir;
  WriteGarbage(dir / "garbage.db");
  {
    RawDatabase foreign(dir / "foreign.db");
    foreign.Exec("CREATE TABLE t (x)");
  }

  struct Case {
    const char* file;
    const char* fragment;
  };
  const Case cases[] = {
      {"missing.db", "no saved data"},
      {"garbage.db", "not a database"},
      {"foreign.db", "no saved-data tables"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file);
    std::string error;
    EXPECT_FALSE(ReadStoreFile(dir / c.file, error));
    EXPECT_NE(error.find(c.fragment), std::string::npos) << error;
  }
  // By default SQLite creates a file that is missing when asked to open it, so a read must avoid
  // that. The next check shows that refusing a file does not move it aside either.
  EXPECT_FALSE(fs::exists(dir / "missing.db"));
  EXPECT_TRUE(MovedAsideFiles(dir.Path()).empty());
}

}  // namespace
}  // namespace engine
