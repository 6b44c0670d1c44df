#pragma once
// Structured records (numbers, maps, records with lists) saved and loaded whole under a key.
// The store serialises them itself as JSON, through the to_json/from_json functions that
// nlohmann::json finds for the type; maps with int keys are kept as lists of pairs, so
// they come back as they went in.
#include <exception>
#include <functional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

#include "engine/store/sqlite_handles.h"

namespace engine {

struct SaveFileRecord {
  std::string key;
  std::string json;  // as stored
};

class StoreDatabase;

class SaveFileStore {
 public:
  SaveFileStore(const SaveFileStore&) = delete;
  SaveFileStore& operator=(const SaveFileStore&) = delete;
  ~SaveFileStore();

  template <class T>
  void Save(std::string_view key, const T& value) {
    nlohmann::json json;
    try {
      json = value;
    } catch (const std::exception& e) {
      ReportUnsaveable(key, e.what());
      return;
    }
    SaveJson(key, std::move(json));
  }

  // `defaultValue` when the key was never saved. A stored record that no longer reads as T
  // (the type changed between versions, the data was edited by hand) also gives the
  // default, with an error in the log; the stored data is kept, and is set aside rather
  // than lost when the key is next saved.
  template <class T>
  T Load(std::string_view key, T defaultValue) {
    const nlohmann::json* json = FindJson(key);
    if (json == nullptr) return defaultValue;
    try {
      return json->get<T>();
    } catch (const std::exception& e) {
      ReportUnreadable(key, e.what());
      return defaultValue;
    }
  }

  bool HasKey(std::string_view key);
  void Delete(std::string_view key);
  void DeleteAll();

  // The untyped forms of Save and Load. FindJson gives null when the key was never saved or
  // its stored text is not JSON; the pointer lasts until the key is next saved or deleted.
  void SaveJson(std::string_view key, nlohmann::json value);
  const nlohmann::json* FindJson(std::string_view key);

  // Every record as stored, ordered by key. For tools, not for game logic: it reads the disk.
  std::vector<SaveFileRecord> Records() const;

 private:
  friend class StoreDatabase;

  // What the database holds under one key, read once and kept.
  struct Entry {
    bool present = false;
    bool readable = false;  // present and parsed as JSON
    // Loading it as the asked type failed in this run: the stored text must not be
    // overwritten without a copy.
    bool unreadable = false;
    nlohmann::json value;
  };
  struct KeyHash {
    using is_transparent = void;
    size_t operator()(std::string_view key) const { return std::hash<std::string_view>{}(key); }
  };
  using Cache = std::unordered_map<std::string, Entry, KeyHash, std::equal_to<>>;

  SaveFileStore() = default;

  int Attach(sqlite3* db);
  void Detach();

  Entry& Fetch(std::string_view key);
  bool SaveOverUnreadable(std::string_view key, std::string_view text);
  void ReportWrite(std::string_view key, int rc);
  void ReportUnsaveable(std::string_view key, std::string_view reason);
  void ReportUnreadable(std::string_view key, std::string_view reason);

  sqlite3* _db = nullptr;
  store_detail::Statement _select;
  store_detail::Statement _upsert;
  store_detail::Statement _delete;
  store_detail::Statement _deleteAll;
  store_detail::Statement _setAside;
  Cache _cache;
  bool _writeFailing = false;
};

}  // namespace engine
