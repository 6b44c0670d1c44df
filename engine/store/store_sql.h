#pragma once
// The store's tables and the helpers its .cpp files share. Includes SQLite: never include
// this outside engine/store.
#include <sqlite3.h>

#include <string>
#include <string_view>
#include <vector>

#include "engine/store/key_value_store.h"
#include "engine/store/save_file_store.h"

namespace engine {
struct SetAsideRecord;
}

namespace engine::store_detail {

// key_values keeps the type beside the value so an int, a float and a text under the same
// name never read as one another. Its check is spelled with OR on purpose: SQLite runs an
// IN list through a temporary table on every write, which tripled the cost of a commit.
// set_aside_records holds the old text of records that could not be read and were then saved over.
inline constexpr const char* kSchemaSql =
    "CREATE TABLE IF NOT EXISTS key_values ("
    "  key TEXT PRIMARY KEY NOT NULL,"
    "  type TEXT NOT NULL CHECK (type = 'int' OR type = 'float' OR type = 'text'),"
    "  value"
    ") WITHOUT ROWID;"
    "CREATE TABLE IF NOT EXISTS save_files ("
    "  key TEXT PRIMARY KEY NOT NULL,"
    "  data TEXT NOT NULL"
    ") WITHOUT ROWID;"
    "CREATE TABLE IF NOT EXISTS set_aside_records ("
    "  key TEXT NOT NULL,"
    "  data TEXT NOT NULL,"
    "  set_aside_at TEXT NOT NULL"
    ");";

inline int BindText(sqlite3_stmt* statement, int index, std::string_view text) {
  // SQLITE_STATIC: the text outlives the step, which always runs before the caller returns.
  return sqlite3_bind_text(statement, index, text.empty() ? "" : text.data(),
                           static_cast<int>(text.size()), SQLITE_STATIC);
}

inline std::string ColumnText(sqlite3_stmt* statement, int column) {
  const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(statement, column));
  if (text == nullptr) return {};
  return std::string(text, static_cast<size_t>(sqlite3_column_bytes(statement, column)));
}

// Steps a prepared write to completion and resets it for the next use.
inline int RunWrite(sqlite3_stmt* statement) {
  int rc = sqlite3_step(statement);
  sqlite3_reset(statement);
  return rc == SQLITE_DONE ? SQLITE_OK : rc;
}

// Readers shared by the live store and the read-only tools. Each returns the SQLite code.
int ReadKeyValues(sqlite3* db, std::vector<KeyValueEntry>& out);
int ReadRecords(sqlite3* db, std::vector<SaveFileRecord>& out);
int ReadSetAside(sqlite3* db, std::vector<SetAsideRecord>& out);

std::string ErrorText(sqlite3* db, int rc);

}  // namespace engine::store_detail
