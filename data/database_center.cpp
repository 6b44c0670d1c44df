/*
 * Keeps the process-wide list of data tables and finds a table by its exact run-time type.
 * Register refuses null and duplicate tables, warns about missing dependencies, stores the table
 * and only then loads it. The header's Get and IsRegistered templates both end in Find here, and
 * all state sits in one Registry.
 */
#include "data/database_center.h"

#include <cxxabi.h>

#include <cstdlib>

#include "engine/core/log.h"

namespace dusk {

namespace {

// The vector owns the tables and keeps their order; the map points at the same objects without
// owning them. Both must change together, or a lookup could return a destroyed table.
struct Registry {
  std::vector<std::shared_ptr<Database>> tables;
  std::unordered_map<std::type_index, Database*> byType;
  bool gameRunning = false;
};

Registry& TheRegistry() {
  static Registry registry;
  return registry;
}

// Drops every "qualifier::" in front of a name, wherever the name sits in a template
// argument list or a pointer type.
std::string StripNamespaces(std::string_view name) {
  // Removed as a whole because it contains a space, where the backward walk below stops: that walk
  // alone would leave "(anonymous " behind.
  constexpr std::string_view ANONYMOUS = "(anonymous namespace)::";
  std::string out;
  out.reserve(name.size());
  size_t i = 0;
  while (i < name.size()) {
    if (name.substr(i, ANONYMOUS.size()) == ANONYMOUS) {
      i += ANONYMOUS.size();
      continue;
    }
    if (name.substr(i, 2) == "::") {
      // Removes the qualifier already copied out. For "Pair<dusk::HouseTable, int>" the output is
      // "Pair<dusk" at this point and shrinks to "Pair<".
      while (!out.empty()) {
        const char c = out.back();
        if (c == '<' || c == ',' || c == ' ' || c == '(' || c == '*' || c == '&') break;
        out.pop_back();
      }
      i += 2;
      continue;
    }
    out.push_back(name[i]);
    ++i;
  }
  return out;
}

}  // namespace

std::string ReadableTypeName(std::type_index type) {
  int status = 0;
  char* demangled = abi::__cxa_demangle(type.name(), nullptr, nullptr, &status);
  std::string name = (status == 0 && demangled) ? demangled : type.name();
  // The demangler allocates its result with malloc, so it is freed here, after the copy into name.
  // On failure the pointer is null, which free accepts.
  std::free(demangled);
  return StripNamespaces(name);
}

bool DatabaseCenter::Register(std::shared_ptr<Database> db) {
  if (!db) {
    engine::Log::Error("Cannot register a null DB.");
    return false;
  }
  Registry& registry = TheRegistry();
  // Dereferencing gives the most derived type, so a table is not found when asked for by a base
  // class.
  const std::type_index type = typeid(*db);
  if (registry.byType.count(type) != 0) {
    engine::Log::Error(
        engine::Format("DB of type {0} was already registered!", ReadableTypeName(type)));
    return false;
  }
  for (std::type_index missing : MissingDependencies(*db)) {
    engine::Log::Warning(engine::Format("DB of type {0} depends on {1}, which is not registered.",
                                        ReadableTypeName(type), ReadableTypeName(missing)));
  }
  // Taken before the move below leaves db empty.
  Database* raw = db.get();
  registry.byType.emplace(type, raw);
  registry.tables.push_back(std::move(db));
  // Stored before it loads, so a table may look up the tables it depends on while loading.
  if (auto* writable = dynamic_cast<WritableDatabase*>(raw)) writable->Load();
  return true;
}

const std::vector<std::shared_ptr<Database>>& DatabaseCenter::GetAll() {
  return TheRegistry().tables;
}

std::vector<std::type_index> DatabaseCenter::MissingDependencies(const Database& db) {
  std::vector<std::type_index> missing;
  for (std::type_index dependency : db.Dependencies()) {
    if (!IsRegistered(dependency)) missing.push_back(dependency);
  }
  return missing;
}

void DatabaseCenter::SetGameRunning(bool running) { TheRegistry().gameRunning = running; }

bool DatabaseCenter::IsGameRunning() { return TheRegistry().gameRunning; }

void DatabaseCenter::Clear() {
  Registry& registry = TheRegistry();
  // Emptied before the tables go, so a table's destructor never sees a half-cleared registry.
  std::vector<std::shared_ptr<Database>> tables = std::move(registry.tables);
  registry.tables.clear();
  registry.byType.clear();
  registry.gameRunning = false;
  // Drops only the registry's shares; a table that another shared_ptr still holds lives on.
  tables.clear();
}

Database* DatabaseCenter::Find(std::type_index type) {
  const Registry& registry = TheRegistry();
  auto it = registry.byType.find(type);
  return it == registry.byType.end() ? nullptr : it->second;
}

void DatabaseCenter::ReportMissing(std::type_index type) {
  if (!TheRegistry().gameRunning) return;
  engine::Log::Error(engine::Format("No DB of type {0} exists!", ReadableTypeName(type)));
}

}  // namespace dusk
