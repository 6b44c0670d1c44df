#pragma once
// The registry of the game's data tables: one table per type for the whole run, found by
// type from anywhere. Tables that also keep player data load themselves when registered.
#include <array>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <type_traits>
#include <typeindex>
#include <typeinfo>
#include <unordered_map>
#include <vector>

#include "data/csv_reader.h"

namespace dusk {

// Something that writes its state to storage when asked.
class ISaveable {
 public:
  virtual ~ISaveable() = default;
  virtual void Save() = 0;
};

// The tables a table type needs before it can be used, declared next to the table:
//   std::span<const std::type_index> Dependencies() const override {
//     return DatabaseDependency<HouseTable, StageTable>::Types();
//   }
template <class... Tables>
struct DatabaseDependency {
  static std::span<const std::type_index> Types() {
    // Built on first use rather than at static initialisation, so a table registered from
    // another static's constructor still sees its list.
    static const std::array<std::type_index, sizeof...(Tables)> types{typeid(Tables)...};
    return types;
  }
};

class Database {
 public:
  virtual ~Database() = default;

  // The table types this one relies on; none unless the table declares them.
  virtual std::span<const std::type_index> Dependencies() const { return {}; }

  // The CSV table resource at `path`, or nothing when the resource does not exist.
  static std::optional<CSVTable> ReadResource(std::string_view path) {
    return CSVReader::ReadResource(path);
  }
};

// A table that is also player data: it loads when registered and saves when asked.
class WritableDatabase : public Database, public ISaveable {
 public:
  virtual void Load() = 0;
};

// The type's name as the game's messages show it: demangled, without namespaces
// ("DeckTable", "Pair<HouseTable, int>").
std::string ReadableTypeName(std::type_index type);

class DatabaseCenter {
 public:
  // Stores `db` under its run-time type and loads it if it is writable. A second table of
  // a type already registered is refused with an error and the first one stays. Returns
  // whether `db` was stored. Missing dependencies are reported as warnings.
  static bool Register(std::shared_ptr<Database> db);

  // The table of type T, or null. While the game runs a missing table is an error worth a
  // log line; tools and tests that probe for tables stay quiet.
  template <class T>
  static T* Get() {
    static_assert(std::is_base_of_v<Database, T>, "DatabaseCenter holds Database types only");
    Database* db = Find(typeid(T));
    if (!db) {
      ReportMissing(typeid(T));
      return nullptr;
    }
    return static_cast<T*>(db);
  }

  static bool IsRegistered(std::type_index type) { return Find(type) != nullptr; }
  template <class T>
  static bool IsRegistered() {
    return IsRegistered(typeid(T));
  }

  // Every registered table, in registration order.
  static const std::vector<std::shared_ptr<Database>>& GetAll();

  // The declared dependencies of `db` that are not registered.
  static std::vector<std::type_index> MissingDependencies(const Database& db);

  // Set by the app for the length of the run.
  static void SetGameRunning(bool running);
  static bool IsGameRunning();

  // Forgets every table and the running flag, so each test starts from nothing.
  static void Clear();

 private:
  static Database* Find(std::type_index type);
  static void ReportMissing(std::type_index type);
};

}  // namespace dusk
