#include "engine/store/store_database.h"

#include <pwd.h>
#include <unistd.h>

#include <cstdlib>
#include <ctime>

#include "engine/core/log.h"
#include "engine/store/store_sql.h"

namespace engine {

using namespace store_detail;
namespace fs = std::filesystem;

namespace {

constexpr int kBusyTimeoutMs = 1000;
constexpr const char* kJournalSuffixes[] = {"-wal", "-shm", "-journal"};

fs::path WithSuffix(const fs::path& file, const std::string& suffix) {
  return fs::path(file.string() + suffix);
}

bool Exists(const fs::path& path) {
  std::error_code ec;
  return fs::symlink_status(path, ec).type() != fs::file_type::not_found && !ec;
}

// Codes that say the file itself is at fault. Anything else (busy, out of memory, disk
// full, read-only) is a fault of the moment, and moving a sound file aside for it would
// hide the player's data behind a fresh start.
bool IsDamage(int rc) {
  switch (rc & 0xff) {
    case SQLITE_NOTADB:
    case SQLITE_CORRUPT:
    case SQLITE_CANTOPEN:
    case SQLITE_PERM:
    case SQLITE_FORMAT:
    case SQLITE_ERROR:  // tables of another shape: "no such column"
      return true;
    case SQLITE_IOERR:
      return rc == SQLITE_IOERR_READ || rc == SQLITE_IOERR_SHORT_READ;
    default:
      return false;
  }
}

// Runs a statement that returns at most one row of interest and gives its first column.
int QueryText(sqlite3* db, const char* sql, std::string& out) {
  Statement statement;
  int rc = Prepare(db, sql, statement);
  if (rc != SQLITE_OK) return rc;
  rc = sqlite3_step(statement.get());
  if (rc == SQLITE_ROW) {
    out = ColumnText(statement.get(), 0);
    return SQLITE_OK;
  }
  return rc == SQLITE_DONE ? SQLITE_OK : rc;
}

// quick_check reads every page; "ok" is its only healthy answer.
int CheckIntegrity(sqlite3* db, std::string& problem) {
  std::string answer;
  int rc = QueryText(db, "PRAGMA quick_check(1)", answer);
  if (rc != SQLITE_OK) return rc;
  if (answer != "ok") {
    problem = "integrity check failed: " + answer;
    return SQLITE_CORRUPT;
  }
  return SQLITE_OK;
}

std::string TimeStamp() {
  std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  char text[32];
  std::strftime(text, sizeof text, "%Y%m%d-%H%M%S", &local);
  return text;
}

// Renames the database and its journal files to a free "<file>.damaged-<time>" name, so
// the set can still be opened together for recovery. Empty on failure, leaving everything
// where it was.
fs::path MoveAside(const fs::path& file, std::string& error) {
  std::string base = file.string() + ".damaged-" + TimeStamp();
  fs::path aside = base;
  for (int n = 2; Exists(aside) || Exists(WithSuffix(aside, "-wal")) ||
                  Exists(WithSuffix(aside, "-shm")) || Exists(WithSuffix(aside, "-journal"));
       ++n)
    aside = base + "-" + std::to_string(n);

  std::error_code ec;
  fs::rename(file, aside, ec);
  if (ec) {
    error = ec.message();
    return {};
  }
  std::vector<std::pair<fs::path, fs::path>> moved = {{file, aside}};
  for (const char* suffix : kJournalSuffixes) {
    fs::path from = WithSuffix(file, suffix);
    if (!Exists(from)) continue;
    fs::path to = WithSuffix(aside, suffix);
    fs::rename(from, to, ec);
    if (ec) {
      // A journal left behind would be replayed into the fresh database: undo it all.
      error = Format("could not move '{0}': {1}", from.string(), ec.message());
      for (auto it = moved.rbegin(); it != moved.rend(); ++it) {
        std::error_code ignored;
        fs::rename(it->second, it->first, ignored);
      }
      return {};
    }
    moved.emplace_back(from, to);
  }
  return aside;
}

}  // namespace

fs::path DefaultDataDir() {
  // Relative values are to be ignored, as the XDG base directory rules say.
  const char* xdg = std::getenv("XDG_DATA_HOME");
  if (xdg != nullptr && *xdg != '\0' && fs::path(xdg).is_absolute()) return fs::path(xdg) / "dusk";
  const char* home = std::getenv("HOME");
  if (home == nullptr || *home == '\0') {
    const passwd* user = getpwuid(getuid());
    home = user != nullptr ? user->pw_dir : nullptr;
  }
  if (home != nullptr && *home != '\0') return fs::path(home) / ".local" / "share" / "dusk";
  return fs::path("dusk-data");
}

StoreDatabase::StoreDatabase() : _keyValues(), _saveFiles() { OpenInMemory(); }

StoreDatabase::StoreDatabase(const fs::path& dataDir) {
  std::error_code ec;
  fs::create_directories(dataDir, ec);
  if (ec) {
    Log::Error(
        Format("Could not create the data folder '{0}' ({1}); saved data will last only "
               "until the game closes.",
               dataDir.string(), ec.message()));
    OpenInMemory();
    return;
  }

  fs::path file = dataDir / kStoreFileName;
  std::optional<OpenFailure> failure = TryOpen(file);
  if (!failure) return;

  if (failure->damaged && Exists(file)) {
    std::string error;
    fs::path aside = MoveAside(file, error);
    if (aside.empty()) {
      Log::Error(
          Format("Saved data '{0}' is damaged or unreadable ({1}) and could not be moved "
                 "aside ({2}); it is left untouched and saved data will last only until "
                 "the game closes.",
                 file.string(), failure->message, error));
      OpenInMemory();
      return;
    }
    _movedAsidePath = aside;
    Log::Error(
        Format("Saved data '{0}' is damaged or unreadable ({1}); moved it aside to '{2}' "
               "and starting with empty saved data.",
               file.string(), failure->message, aside.string()));
    failure = TryOpen(file);
    if (!failure) return;
  }

  Log::Error(
      Format("Could not open saved data '{0}' ({1}); saved data will last only until the "
             "game closes.",
             file.string(), failure->message));
  OpenInMemory();
}

StoreDatabase::~StoreDatabase() { Close(); }

std::optional<StoreDatabase::OpenFailure> StoreDatabase::TryOpen(const fs::path& file) {
  sqlite3* db = nullptr;
  int rc = sqlite3_open_v2(
      file.c_str(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX, nullptr);
  if (rc != SQLITE_OK) {
    OpenFailure failure{rc, ErrorText(db, rc), IsDamage(rc)};
    sqlite3_close(db);
    return failure;
  }
  sqlite3_extended_result_codes(db, 1);
  sqlite3_busy_timeout(db, kBusyTimeoutMs);

  std::optional<OpenFailure> failure = Attach(db, /*onDisk=*/true);
  if (failure) {
    sqlite3_close(db);
    return failure;
  }
  _filePath = file;
  return std::nullopt;
}

std::optional<StoreDatabase::OpenFailure> StoreDatabase::Attach(sqlite3* db, bool onDisk) {
  std::string problem;
  auto fail = [&](int rc) {
    OpenFailure failure{rc, problem.empty() ? ErrorText(db, rc) : problem, IsDamage(rc)};
    if (!sqlite3_get_autocommit(db)) sqlite3_exec(db, "ROLLBACK", nullptr, nullptr, nullptr);
    _keyValues.Detach();
    _saveFiles.Detach();
    return failure;
  };

  // Until the file has proved to be ours and sound, nothing may change it: it may be moved
  // aside as evidence. So no checkpoint on close, the tables are made in a transaction that
  // is rolled back if their shape turns out wrong, and the journal mode changes last.
  if (onDisk) {
    sqlite3_db_config(db, SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 1, nullptr);
    int rc = CheckIntegrity(db, problem);
    if (rc != SQLITE_OK) return fail(rc);
  }
  int rc = sqlite3_exec(db, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr);
  if (rc == SQLITE_OK) rc = sqlite3_exec(db, kSchemaSql, nullptr, nullptr, nullptr);
  if (rc == SQLITE_OK) rc = _keyValues.Attach(db);
  if (rc == SQLITE_OK) rc = _saveFiles.Attach(db);
  if (rc == SQLITE_OK) rc = sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr);
  if (rc != SQLITE_OK) return fail(rc);

  if (onDisk) {
    // WAL lets each commit append to the journal instead of rewriting pages, and NORMAL
    // syncs only at checkpoints: a commit stays atomic and survives a crash of the game,
    // and only a power cut can undo the last few.
    std::string mode;
    rc = QueryText(db, "PRAGMA journal_mode=WAL", mode);
    if (rc != SQLITE_OK) return fail(rc);
    if (mode != "wal")
      Log::Warning(
          Format("Saved data stays in '{0}' journal mode; the file system refused WAL.", mode));
    rc = sqlite3_exec(db, "PRAGMA synchronous=NORMAL", nullptr, nullptr, nullptr);
    if (rc != SQLITE_OK) return fail(rc);
    sqlite3_db_config(db, SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 0, nullptr);
  }

  _db = db;
  _statementsRun = 0;
  sqlite3_trace_v2(db, SQLITE_TRACE_STMT, &StoreDatabase::CountStatement, this);
  return std::nullopt;
}

int StoreDatabase::CountStatement(unsigned, void* context, void*, void*) {
  ++static_cast<StoreDatabase*>(context)->_statementsRun;
  return 0;
}

void StoreDatabase::OpenInMemory() {
  _filePath.clear();
  sqlite3* db = nullptr;
  int rc = sqlite3_open_v2(":memory:", &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX, nullptr);
  std::optional<OpenFailure> failure;
  if (rc == SQLITE_OK) failure = Attach(db, /*onDisk=*/false);
  if (rc != SQLITE_OK || failure) {
    // Even memory failed: the stores still work from their caches alone.
    Log::Error(Format("Could not open saved data in memory ({0}); nothing will be kept.",
                      failure ? failure->message : std::string(sqlite3_errstr(rc))));
    sqlite3_close(db);
  }
}

void StoreDatabase::Close() {
  _keyValues.Detach();
  _saveFiles.Detach();
  if (_db != nullptr) sqlite3_close(_db);
  _db = nullptr;
}

void StoreDatabase::Flush() { _keyValues.Flush(); }

StoreContents StoreDatabase::Contents() const {
  StoreContents contents;
  contents.keys = _keyValues.Entries();
  contents.records = _saveFiles.Records();
  if (_db != nullptr) {
    int rc = ReadSetAside(_db, contents.setAside);
    if (rc != SQLITE_OK)
      Log::Error(Format("Could not list the set-aside records ({0}).", ErrorText(_db, rc)));
  }
  return contents;
}

std::optional<StoreContents> ReadStoreFile(const fs::path& file, std::string& error) {
  std::error_code ec;
  fs::file_status status = fs::status(file, ec);
  if (ec || status.type() == fs::file_type::not_found) {
    error = Format("there is no saved data at '{0}'", file.string());
    return std::nullopt;
  }
  if (status.type() != fs::file_type::regular) {
    error = Format("'{0}' is not a file", file.string());
    return std::nullopt;
  }

  // Read-write but never create: a read-only connection would leave its journal files
  // behind, while this one, as the last to close, tidies them away.
  sqlite3* db = nullptr;
  int rc = sqlite3_open_v2(file.c_str(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX, nullptr);
  auto fail = [&](const std::string& why) {
    error = Format("could not read saved data '{0}': {1}", file.string(), why);
    // A file that failed the checks is left exactly as it was found.
    if (db != nullptr) sqlite3_db_config(db, SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 1, nullptr);
    sqlite3_close(db);
    return std::nullopt;
  };
  if (rc != SQLITE_OK) return fail(ErrorText(db, rc));
  sqlite3_extended_result_codes(db, 1);
  sqlite3_busy_timeout(db, kBusyTimeoutMs);

  std::string problem;
  rc = CheckIntegrity(db, problem);
  if (rc != SQLITE_OK) return fail(problem.empty() ? ErrorText(db, rc) : problem);
  std::string tables;
  rc = QueryText(db,
                 "SELECT count(*) FROM sqlite_master WHERE type = 'table' "
                 "AND name IN ('key_values', 'save_files')",
                 tables);
  if (rc != SQLITE_OK) return fail(ErrorText(db, rc));
  if (tables != "2") return fail("it holds no saved-data tables");

  StoreContents contents;
  rc = ReadKeyValues(db, contents.keys);
  if (rc == SQLITE_OK) rc = ReadRecords(db, contents.records);
  // Databases from before records were ever set aside have no such table.
  std::string hasSetAside;
  if (rc == SQLITE_OK)
    rc = QueryText(db,
                   "SELECT count(*) FROM sqlite_master WHERE type = 'table' "
                   "AND name = 'set_aside_records'",
                   hasSetAside);
  if (rc == SQLITE_OK && hasSetAside == "1") rc = ReadSetAside(db, contents.setAside);
  if (rc != SQLITE_OK) return fail(ErrorText(db, rc));
  sqlite3_close(db);
  return contents;
}

}  // namespace engine
