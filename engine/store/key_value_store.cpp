/*
 * Answers reads of settings from a map in memory and writes each change through to the key_values
 * table with prepared statements. Attach must succeed before anything reaches the disk; until
 * then, and after Detach, the same calls work on the map alone. Setters change the map first and
 * the table second, so a failed write still shows in later reads. The helpers at the top prepare
 * statements, word errors and load rows, and the save file store uses the first two as well.
 */
#include "engine/store/key_value_store.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "engine/core/log.h"
#include "engine/store/store_sql.h"

namespace engine {

namespace store_detail {

void StatementCloser::operator()(sqlite3_stmt* statement) const { sqlite3_finalize(statement); }

// On failure `out` is left empty and the SQLite code is returned, so callers can chain several
// calls and stop at the first bad one. The persistent flag tells SQLite that the statement will be
// kept and reused.
int Prepare(sqlite3* db, const char* sql, Statement& out) {
  sqlite3_stmt* raw = nullptr;
  int rc = sqlite3_prepare_v3(db, sql, -1, SQLITE_PREPARE_PERSISTENT, &raw, nullptr);
  if (rc != SQLITE_OK) {
    sqlite3_finalize(raw);
    out.reset();
    return rc;
  }
  out.reset(raw);
  return SQLITE_OK;
}

std::string ErrorText(sqlite3* db, int rc) {
  // The connection's message says more ("no such column: type") than the code's name, but
  // only when it belongs to this failure.
  if (db != nullptr && sqlite3_extended_errcode(db) == rc) return sqlite3_errmsg(db);
  return sqlite3_errstr(rc);
}

// Stepping ends with SQLITE_DONE on success, which is turned into SQLITE_OK. Another code means
// the read broke off, and `out` then holds just the rows before it.
int ReadKeyValues(sqlite3* db, std::vector<KeyValueEntry>& out) {
  Statement select;
  int rc = Prepare(db, "SELECT key, type, value FROM key_values ORDER BY key", select);
  if (rc != SQLITE_OK) return rc;
  while ((rc = sqlite3_step(select.get())) == SQLITE_ROW) {
    sqlite3_stmt* row = select.get();
    KeyValueEntry entry;
    entry.key = ColumnText(row, 0);
    std::string type = ColumnText(row, 1);
    if (type == "int") {
      entry.value = sqlite3_column_int(row, 2);
    } else if (type == "float") {
      // SQLite keeps a NaN as NULL; bring it back as the NaN that was written.
      entry.value = sqlite3_column_type(row, 2) == SQLITE_NULL
                        ? std::numeric_limits<float>::quiet_NaN()
                        : static_cast<float>(sqlite3_column_double(row, 2));
    } else if (type == "text") {
      entry.value = ColumnText(row, 2);
    } else {
      Log::Warning(
          Format("Saved key '{0}' has the unknown type '{1}' and is ignored.", entry.key, type));
      // The row stays in the table but never enters the cache, so its key reads as absent until a
      // set replaces the row.
      continue;
    }
    out.push_back(std::move(entry));
  }
  return rc == SQLITE_DONE ? SQLITE_OK : rc;
}

}  // namespace store_detail

using namespace store_detail;

// These names are stored in the type column and compared in ReadKeyValues, so renaming one would
// make existing rows unknown there.
const char* ToString(KeyValueType type) {
  switch (type) {
    case KeyValueType::Int:
      return "int";
    case KeyValueType::Float:
      return "float";
    case KeyValueType::Text:
      return "text";
  }
  return "?";
}

KeyValueStore::~KeyValueStore() = default;

// Starts with Detach, so values set while no database was attached are dropped, not merged. `_db`
// is assigned last: a failure halfway leaves no half-prepared store.
int KeyValueStore::Attach(sqlite3* db) {
  Detach();
  // ON CONFLICT (key) prepares only if the table has a unique constraint on key.
  int rc = Prepare(db,
                   "INSERT INTO key_values (key, type, value) VALUES (?1, ?2, ?3) "
                   "ON CONFLICT (key) DO UPDATE SET type = excluded.type, value = excluded.value",
                   _upsert);
  if (rc == SQLITE_OK) rc = Prepare(db, "DELETE FROM key_values WHERE key = ?1", _delete);
  if (rc == SQLITE_OK) rc = Prepare(db, "DELETE FROM key_values", _deleteAll);
  std::vector<KeyValueEntry> entries;
  if (rc == SQLITE_OK) rc = ReadKeyValues(db, entries);
  if (rc != SQLITE_OK) {
    Detach();
    return rc;
  }
  // The table is small and read on every frame by some owners: holding all of it keeps
  // every read, including that of an absent key, off the disk.
  _cache.reserve(entries.size());
  for (KeyValueEntry& entry : entries) _cache.emplace(std::move(entry.key), std::move(entry.value));
  _db = db;
  return SQLITE_OK;
}

// Must run before the connection is closed, because sqlite3_close refuses while prepared
// statements remain.
void KeyValueStore::Detach() {
  _upsert.reset();
  _delete.reset();
  _deleteAll.reset();
  _cache.clear();
  _db = nullptr;
  _writeFailing = false;
}

// The pointer leads into the map. It survives growth of the map but not removal of the key,
// DeleteAll or Detach.
const KeyValueData* KeyValueStore::Find(std::string_view key) const {
  auto it = _cache.find(key);
  return it == _cache.end() ? nullptr : &it->second;
}

// get_if gives null for another type, so a key holding the text "7" read with a default of 3
// returns 3.
int KeyValueStore::GetInt(std::string_view key, int defaultValue) const {
  const KeyValueData* data = Find(key);
  const int* value = data ? std::get_if<int>(data) : nullptr;
  return value ? *value : defaultValue;
}

float KeyValueStore::GetFloat(std::string_view key, float defaultValue) const {
  const KeyValueData* data = Find(key);
  const float* value = data ? std::get_if<float>(data) : nullptr;
  return value ? *value : defaultValue;
}

std::string KeyValueStore::GetString(std::string_view key, std::string_view defaultValue) const {
  const KeyValueData* data = Find(key);
  const std::string* value = data ? std::get_if<std::string>(data) : nullptr;
  return value ? *value : std::string(defaultValue);
}

bool KeyValueStore::HasKey(std::string_view key) const { return Find(key) != nullptr; }

void KeyValueStore::SetInt(std::string_view key, int value) { Write(key, value); }
void KeyValueStore::SetFloat(std::string_view key, float value) { Write(key, value); }
void KeyValueStore::SetString(std::string_view key, std::string_view value) {
  // The copy gives the cache its own text, as the caller's view may not outlive the call.
  Write(key, std::string(value));
}

void KeyValueStore::Write(std::string_view key, KeyValueData value) {
  auto it = _cache.find(key);
  if (it == _cache.end()) {
    it = _cache.emplace(std::string(key), std::move(value)).first;
  } else {
    it->second = std::move(value);
  }
  if (_db == nullptr) return;

  // `value` has been moved from by now, so binding reads the cached copy.
  const KeyValueData& stored = it->second;
  sqlite3_stmt* upsert = _upsert.get();
  BindText(upsert, 1, key);
  // The variant's index picks the name: a float has index 1 and is stored as "float".
  // SQLITE_STATIC makes no copy, which works because ToString returns string literals.
  sqlite3_bind_text(upsert, 2, ToString(static_cast<KeyValueType>(stored.index())), -1,
                    SQLITE_STATIC);
  if (const int* i = std::get_if<int>(&stored)) {
    sqlite3_bind_int(upsert, 3, *i);
  } else if (const float* f = std::get_if<float>(&stored)) {
    // Widening to double is exact, so the cast back in ReadKeyValues yields the same float.
    sqlite3_bind_double(upsert, 3, *f);
  } else {
    BindText(upsert, 3, std::get<std::string>(stored));
  }
  ReportWrite(key, RunWrite(upsert));
}

void KeyValueStore::DeleteKey(std::string_view key) {
  auto it = _cache.find(key);
  if (it == _cache.end()) return;  // nothing on disk either: the cache holds every entry
  _cache.erase(it);
  if (_db == nullptr) return;
  BindText(_delete.get(), 1, key);
  ReportWrite(key, RunWrite(_delete.get()));
}

void KeyValueStore::DeleteAll() {
  _cache.clear();
  if (_db == nullptr) return;
  ReportWrite("(all keys)", RunWrite(_deleteAll.get()));
}

// Three failures in a row log one error, and the next success logs one notice. Failed writes are
// not queued for another try.
void KeyValueStore::ReportWrite(std::string_view key, int rc) {
  // A full or failing disk fails every write after the first: say it once, and say when
  // it recovers, rather than flooding the log every frame.
  if (rc == SQLITE_OK) {
    if (_writeFailing) Log::Info("Saving settings works again.");
    _writeFailing = false;
    return;
  }
  if (_writeFailing) return;
  _writeFailing = true;
  Log::Error(Format("Could not save the setting '{0}' ({1}); it is kept for this run only.", key,
                    ErrorText(_db, rc)));
}

// A passive checkpoint does not wait for other readers or writers, so part of the journal may
// remain afterwards.
void KeyValueStore::Flush() {
  if (_db != nullptr)
    sqlite3_wal_checkpoint_v2(_db, nullptr, SQLITE_CHECKPOINT_PASSIVE, nullptr, nullptr);
}

std::vector<KeyValueEntry> KeyValueStore::Entries() const {
  std::vector<KeyValueEntry> entries;
  entries.reserve(_cache.size());
  for (const auto& [key, value] : _cache) entries.push_back({key, value});
  // The hash map has no useful order of its own.
  std::sort(entries.begin(), entries.end(),
            [](const KeyValueEntry& a, const KeyValueEntry& b) { return a.key < b.key; });
  return entries;
}

}  // namespace engine
