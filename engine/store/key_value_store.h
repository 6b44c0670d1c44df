#pragma once
// Small settings and counters, one int, float or text per key. Every value is held in
// memory, so reads never touch the disk; every change is committed to the database at once.
#include <functional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <variant>
#include <vector>

#include "engine/store/sqlite_handles.h"

namespace engine {

enum class KeyValueType { Int = 0, Float = 1, Text = 2 };

// "int", "float" or "text": the names the database and the tools use.
const char* ToString(KeyValueType type);

// Ordered as KeyValueType, so the index of the alternative is the type.
using KeyValueData = std::variant<int, float, std::string>;

struct KeyValueEntry {
  std::string key;
  KeyValueData value;

  KeyValueType Type() const { return static_cast<KeyValueType>(value.index()); }
};

class StoreDatabase;

class KeyValueStore {
 public:
  KeyValueStore(const KeyValueStore&) = delete;
  KeyValueStore& operator=(const KeyValueStore&) = delete;
  ~KeyValueStore();

  // A key holding a value of another type reads as absent: a counter never comes back as
  // the number hidden in some text.
  int GetInt(std::string_view key, int defaultValue = 0) const;
  float GetFloat(std::string_view key, float defaultValue = 0.0f) const;
  std::string GetString(std::string_view key, std::string_view defaultValue = {}) const;

  // Setting a key replaces whatever it held, whatever its type.
  void SetInt(std::string_view key, int value);
  void SetFloat(std::string_view key, float value);
  void SetString(std::string_view key, std::string_view value);

  bool HasKey(std::string_view key) const;
  void DeleteKey(std::string_view key);
  void DeleteAll();

  // Every change is committed when it is made; this only folds the journal back into the
  // database file, which is always safe and never needed for durability.
  void Flush();

  // Every entry, ordered by key. For tools and the cheat console, not for game logic.
  std::vector<KeyValueEntry> Entries() const;

 private:
  friend class StoreDatabase;

  struct KeyHash {
    using is_transparent = void;
    size_t operator()(std::string_view key) const { return std::hash<std::string_view>{}(key); }
  };
  using Cache = std::unordered_map<std::string, KeyValueData, KeyHash, std::equal_to<>>;

  KeyValueStore() = default;

  // Prepares the statements and reads every entry of `db` into memory. Returns the SQLite
  // result code; on failure the store is left detached.
  int Attach(sqlite3* db);
  void Detach();

  void Write(std::string_view key, KeyValueData value);
  const KeyValueData* Find(std::string_view key) const;
  void ReportWrite(std::string_view key, int rc);

  sqlite3* _db = nullptr;
  store_detail::Statement _upsert;
  store_detail::Statement _delete;
  store_detail::Statement _deleteAll;
  Cache _cache;
  bool _writeFailing = false;
};

}  // namespace engine
