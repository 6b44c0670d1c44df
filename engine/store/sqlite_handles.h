#pragma once
// Owning handles for SQLite objects, declared without the SQLite header so the store's own
// headers stay free of it: nothing above the engine ever sees SQLite.
#include <memory>

struct sqlite3;
struct sqlite3_stmt;

namespace engine::store_detail {

struct StatementCloser {
  void operator()(sqlite3_stmt* statement) const;
};
using Statement = std::unique_ptr<sqlite3_stmt, StatementCloser>;

// Prepared once and kept for the connection's life: the store runs the same few statements
// over and over, and re-parsing SQL on each write would cost more than the write itself.
// Returns the SQLite result code; `out` stays empty on failure.
int Prepare(sqlite3* db, const char* sql, Statement& out);

}  // namespace engine::store_detail
