/*
 * Stores records as JSON text in the save_files table and keeps the parsed values in a cache that
 * fills as keys are asked for or saved. Fetch is the single way from table to cache; FindJson and
 * HasKey go through it, while SaveJson and Delete update the cache and then write to the table. A
 * record reported as unreadable is marked in its cache entry, and that mark makes the next
 * SaveJson copy the old row to set_aside_records before replacing it. Without a database the cache
 * alone serves.
 */
#include "engine/store/save_file_store.h"

#include <algorithm>

#include "engine/core/log.h"
#include "engine/store/store_database.h"
#include "engine/store/store_sql.h"

namespace engine {

namespace store_detail {

// Returns the text as stored, without parsing, so records that are not valid JSON are listed too.
int ReadRecords(sqlite3* db, std::vector<SaveFileRecord>& out) {
  Statement select;
  int rc = Prepare(db, "SELECT key, data FROM save_files ORDER BY key", select);
  if (rc != SQLITE_OK) return rc;
  while ((rc = sqlite3_step(select.get())) == SQLITE_ROW)
    out.push_back({ColumnText(select.get(), 0), ColumnText(select.get(), 1)});
  return rc == SQLITE_DONE ? SQLITE_OK : rc;
}

// datetime('now') counts whole seconds and its text sorts by time; rowid orders copies made within
// the same second.
int ReadSetAside(sqlite3* db, std::vector<SetAsideRecord>& out) {
  Statement select;
  int rc = Prepare(db,
                   "SELECT key, data, set_aside_at FROM set_aside_records "
                   "ORDER BY set_aside_at, rowid",
                   select);
  if (rc != SQLITE_OK) return rc;
  while ((rc = sqlite3_step(select.get())) == SQLITE_ROW)
    out.push_back(
        {ColumnText(select.get(), 0), ColumnText(select.get(), 1), ColumnText(select.get(), 2)});
  return rc == SQLITE_DONE ? SQLITE_OK : rc;
}

}  // namespace store_detail

using namespace store_detail;

SaveFileStore::~SaveFileStore() = default;

// Prepares statements but loads no records, unlike the key-value store: each one is read when
// first asked for. The set-aside statement copies the row inside SQL, so damaged text is kept
// without passing through the JSON parser.
int SaveFileStore::Attach(sqlite3* db) {
  Detach();
  int rc = Prepare(db, "SELECT data FROM save_files WHERE key = ?1", _select);
  if (rc == SQLITE_OK)
    rc = Prepare(db,
                 "INSERT INTO save_files (key, data) VALUES (?1, ?2) "
                 "ON CONFLICT (key) DO UPDATE SET data = excluded.data",
                 _upsert);
  if (rc == SQLITE_OK) rc = Prepare(db, "DELETE FROM save_files WHERE key = ?1", _delete);
  if (rc == SQLITE_OK) rc = Prepare(db, "DELETE FROM save_files", _deleteAll);
  if (rc == SQLITE_OK)
    rc = Prepare(db,
                 "INSERT INTO set_aside_records (key, data, set_aside_at) "
                 "SELECT key, data, datetime('now') FROM save_files WHERE key = ?1",
                 _setAside);
  if (rc != SQLITE_OK) {
    Detach();
    return rc;
  }
  _db = db;
  return SQLITE_OK;
}

void SaveFileStore::Detach() {
  _select.reset();
  _upsert.reset();
  _delete.reset();
  _deleteAll.reset();
  _setAside.reset();
  _cache.clear();
  _db = nullptr;
  _writeFailing = false;
}

// The outcome is cached even when no row exists, so asking again for an absent key costs no second
// query.
SaveFileStore::Entry& SaveFileStore::Fetch(std::string_view key) {
  auto it = _cache.find(key);
  if (it != _cache.end()) return it->second;
  Entry entry;
  if (_db != nullptr) {
    sqlite3_stmt* select = _select.get();
    BindText(select, 1, key);
    int rc = sqlite3_step(select);
    if (rc == SQLITE_ROW) {
      entry.present = true;
      std::string text = ColumnText(select, 0);
      // With exceptions off, bad text gives a discarded value instead of a throw. The text "null"
      // is valid JSON and counts as readable.
      entry.value = nlohmann::json::parse(text, nullptr, /*allow_exceptions=*/false);
      entry.readable = !entry.value.is_discarded();
    } else if (rc != SQLITE_DONE) {
      // Something is there, or may be: treat it as unreadable so that nothing saved later
      // replaces it without a copy.
      entry.present = true;
      Log::Error(Format("Could not read the saved record '{0}' ({1}).", key, ErrorText(_db, rc)));
    }
    // A statement left on its row would hold a read transaction open, and SQLite rejects new
    // bindings until it is reset.
    sqlite3_reset(select);
  }
  return _cache.emplace(std::string(key), std::move(entry)).first->second;
}

// The pointer leads into the cache: a later SaveJson or Delete of the key changes what it points
// to, and DeleteAll or Detach ends its life.
const nlohmann::json* SaveFileStore::FindJson(std::string_view key) {
  Entry& entry = Fetch(key);
  if (!entry.present) return nullptr;
  if (!entry.readable) {
    ReportUnreadable(key, "the stored text is not JSON");
    return nullptr;
  }
  return &entry.value;
}

bool SaveFileStore::HasKey(std::string_view key) { return Fetch(key).present; }

// Sets `unreadable`, which SaveJson checks. It differs from `readable`, which tells whether the
// stored text parsed.
void SaveFileStore::ReportUnreadable(std::string_view key, std::string_view reason) {
  Log::Error(
      Format("Saved record '{0}' could not be read ({1}); using the default and keeping "
             "the stored data.",
             key, reason));
  auto it = _cache.find(key);
  if (it != _cache.end()) it->second.unreadable = true;
}

void SaveFileStore::ReportUnsaveable(std::string_view key, std::string_view reason) {
  Log::Error(Format("Could not save the record '{0}' ({1}); the stored one is kept.", key, reason));
}

void SaveFileStore::SaveJson(std::string_view key, nlohmann::json value) {
  // Dumping comes first because it can throw; on failure neither the cache nor the table has
  // changed.
  std::string text;
  try {
    text = value.dump();
  } catch (const std::exception& e) {  // text that is not UTF-8 cannot be written as JSON
    ReportUnsaveable(key, e.what());
    return;
  }

  auto it = _cache.find(key);
  if (it == _cache.end()) it = _cache.emplace(std::string(key), Entry{}).first;
  Entry& entry = it->second;
  // Must be worked out before `present` is set to true below, or a key without a record would look
  // like one.
  bool keepCopy = entry.present && entry.unreadable;
  entry.present = true;
  entry.readable = true;
  entry.value = std::move(value);
  if (_db == nullptr) {
    entry.unreadable = false;
    return;
  }

  // The cache already holds the new value here, so reads return it even if the disk still has the
  // old row.
  if (keepCopy) {
    if (!SaveOverUnreadable(key, text)) return;  // stays marked: the next save tries again
    entry.unreadable = false;
    return;
  }
  BindText(_upsert.get(), 1, key);
  BindText(_upsert.get(), 2, text);
  ReportWrite(key, RunWrite(_upsert.get()));
}

bool SaveFileStore::SaveOverUnreadable(std::string_view key, std::string_view text) {
  // The copy and the new record go in one transaction: either both are on disk or neither.
  int rc = sqlite3_exec(_db, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr);
  if (rc == SQLITE_OK) {
    // The copy has to run before the upsert, or it would pick up the new text instead of the old.
    BindText(_setAside.get(), 1, key);
    rc = RunWrite(_setAside.get());
  }
  if (rc == SQLITE_OK) {
    BindText(_upsert.get(), 1, key);
    BindText(_upsert.get(), 2, text);
    rc = RunWrite(_upsert.get());
  }
  if (rc == SQLITE_OK) rc = sqlite3_exec(_db, "COMMIT", nullptr, nullptr, nullptr);
  if (rc != SQLITE_OK) {
    // Taken before the rollback, which would replace the connection's error message.
    std::string reason = ErrorText(_db, rc);
    // Autocommit is off only while a transaction is open. If BEGIN failed or SQLite has already
    // rolled back by itself, there is nothing to undo.
    if (!sqlite3_get_autocommit(_db)) sqlite3_exec(_db, "ROLLBACK", nullptr, nullptr, nullptr);
    Log::Error(Format("Could not save the record '{0}' ({1}); the unreadable stored one is kept.",
                      key, reason));
    return false;
  }
  Log::Warning(
      Format("The unreadable saved record '{0}' was replaced; its old data is kept in "
             "the table set_aside_records.",
             key));
  return true;
}

// Leaves an empty entry in place of erasing it, so the next read finds the key absent without a
// query.
void SaveFileStore::Delete(std::string_view key) {
  auto it = _cache.find(key);
  if (it != _cache.end())
    it->second = Entry{};
  else
    _cache.emplace(std::string(key), Entry{});
  if (_db == nullptr) return;
  BindText(_delete.get(), 1, key);
  ReportWrite(key, RunWrite(_delete.get()));
}

// Clears save_files only; the copies in set_aside_records stay.
void SaveFileStore::DeleteAll() {
  _cache.clear();
  if (_db == nullptr) return;
  ReportWrite("(all records)", RunWrite(_deleteAll.get()));
}

// Logs once per run of failures. SaveOverUnreadable reports its own failures and does not touch
// `_writeFailing`.
void SaveFileStore::ReportWrite(std::string_view key, int rc) {
  if (rc == SQLITE_OK) {
    if (_writeFailing) Log::Info("Saving records works again.");
    _writeFailing = false;
    return;
  }
  if (_writeFailing) return;
  _writeFailing = true;
  Log::Error(Format("Could not save the record '{0}' ({1}); it is kept for this run only.", key,
                    ErrorText(_db, rc)));
}

// Reads the table when there is one, since the cache knows only the keys used so far. After a
// failed read the rows already collected are still returned.
std::vector<SaveFileRecord> SaveFileStore::Records() const {
  std::vector<SaveFileRecord> records;
  if (_db != nullptr) {
    int rc = ReadRecords(_db, records);
    if (rc != SQLITE_OK)
      Log::Error(Format("Could not list the saved records ({0}).", ErrorText(_db, rc)));
    return records;
  }
  // Deleted and absent keys also have cache entries, so these are filtered out. The replace
  // handler substitutes invalid UTF-8 where dump would otherwise throw.
  for (const auto& [key, entry] : _cache)
    if (entry.present && entry.readable)
      records.push_back(
          {key, entry.value.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace)});
  std::sort(records.begin(), records.end(),
            [](const SaveFileRecord& a, const SaveFileRecord& b) { return a.key < b.key; });
  return records;
}

}  // namespace engine
