#pragma once
// The one database that holds everything the game remembers between runs: the key-value
// store and the save-file store share its single connection. It lives in the data folder
// as one SQLite file in WAL mode; every change is its own committed transaction, so a
// crash or a killed process loses at most the change being written.
//
// Opening never fails the game. A file that is not a database, fails its integrity check,
// cannot be read or has tables of another shape is moved aside (renamed with a
// ".damaged-<time>" suffix, its journal files with it) and a fresh database takes its
// place; when no file can be used at all, the data lives in memory for this run. Either
// way the log says so at error level.
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "engine/store/key_value_store.h"
#include "engine/store/save_file_store.h"

namespace engine {

inline constexpr const char* kStoreFileName = "dusk.db";

// $XDG_DATA_HOME/dusk, else $HOME/.local/share/dusk.
std::filesystem::path DefaultDataDir();

// A record whose stored text could not be read and was later saved over: its old text is
// kept in the database rather than lost.
struct SetAsideRecord {
  std::string key;
  std::string json;
  std::string setAsideAt;  // UTC, "YYYY-MM-DD HH:MM:SS"
};

struct StoreContents {
  std::vector<KeyValueEntry> keys;
  std::vector<SaveFileRecord> records;
  std::vector<SetAsideRecord> setAside;
};

class StoreDatabase {
 public:
  // Opens <dataDir>/dusk.db, creating the folder and the file when needed.
  explicit StoreDatabase(const std::filesystem::path& dataDir);
  // Data that lasts only as long as this object.
  StoreDatabase();
  ~StoreDatabase();
  StoreDatabase(const StoreDatabase&) = delete;
  StoreDatabase& operator=(const StoreDatabase&) = delete;

  KeyValueStore& KeyValues() { return _keyValues; }
  SaveFileStore& SaveFiles() { return _saveFiles; }

  // True when the data is not on disk, by request or because no file could be used.
  bool InMemory() const { return _filePath.empty(); }
  // The database file in use; empty when in memory.
  const std::filesystem::path& FilePath() const { return _filePath; }
  // Where a damaged file found on opening was moved; empty when there was none.
  const std::filesystem::path& MovedAsidePath() const { return _movedAsidePath; }

  void Flush();

  StoreContents Contents() const;

  // SQL statements run on the connection since it opened. Lets tests see that reads served
  // from memory cost nothing.
  uint64_t StatementsRun() const { return _statementsRun; }

 private:
  struct OpenFailure {
    int code = 0;
    std::string message;
    bool damaged = false;
  };

  std::optional<OpenFailure> TryOpen(const std::filesystem::path& file);
  std::optional<OpenFailure> Attach(sqlite3* db, bool onDisk);
  void OpenInMemory();
  void Close();

  static int CountStatement(unsigned type, void* context, void* statement, void* sql);

  sqlite3* _db = nullptr;
  std::filesystem::path _filePath;
  std::filesystem::path _movedAsidePath;
  uint64_t _statementsRun = 0;
  KeyValueStore _keyValues;
  SaveFileStore _saveFiles;
};

// Reads an existing database without creating, repairing or moving anything: what the
// developer tools show. Nothing, with the reason in `error`, when `file` is missing or is
// not a readable store.
std::optional<StoreContents> ReadStoreFile(const std::filesystem::path& file, std::string& error);

}  // namespace engine
