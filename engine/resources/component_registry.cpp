/*
 * Keeps the known component types and finds them by name or by C++ type. Add stores each entry
 * once and points both indexes at it; lookups return that pointer, or null when nothing matches.
 * Create goes from a name to a component attached to an object.
 */
#include "engine/resources/component_registry.h"

#include <algorithm>

#include "engine/core/format.h"
#include "engine/core/log.h"

namespace engine {

ComponentRegistry& ComponentRegistry::Global() {
  // Built on the first call, so code that runs during static initialisation can already register
  // types.
  static ComponentRegistry registry;
  return registry;
}

bool ComponentRegistry::Add(Entry entry) {
  if (entry.name.empty()) {
    Log::Error("ComponentRegistry: a component type cannot be registered without a name");
    return false;
  }
  if (auto it = _byName.find(entry.name); it != _byName.end()) {
    // Repeating a registration is harmless: the first entry stays and the new one is dropped.
    if (it->second->type == entry.type) return true;
    Log::Error(
        Format("ComponentRegistry: the name \"{0}\" is already taken by another type", entry.name));
    return false;
  }
  auto owned = std::make_unique<Entry>(std::move(entry));
  // Taken before the move below empties `owned`. The entry itself stays at this address.
  const Entry* e = owned.get();
  _entries.push_back(std::move(owned));
  _byName.emplace(e->name, e);
  _byType.emplace(e->type, e);  // keeps the first name of a type
  return true;
}

const ComponentRegistry::Entry* ComponentRegistry::Find(std::string_view name) const {
  auto it = _byName.find(name);
  return it == _byName.end() ? nullptr : it->second;
}

const ComponentRegistry::Entry* ComponentRegistry::Find(std::type_index type) const {
  auto it = _byType.find(type);
  return it == _byType.end() ? nullptr : it->second;
}

// A type may have several names, so the component's own name is tried first, and trusted only if
// it belongs to exactly this type.
const ComponentRegistry::Entry* ComponentRegistry::EntryOf(const Component& component) const {
  if (!component.TypeName().empty()) {
    const Entry* e = Find(component.TypeName());
    if (e && e->type == std::type_index(typeid(component))) return e;
  }
  return Find(std::type_index(typeid(component)));
}

Component* ComponentRegistry::Create(GameObject& obj, std::string_view name) const {
  const Entry* e = Find(name);
  if (!e) return nullptr;
  return &obj.AttachComponent(e->create(), e->stepMask, e->name);
}

std::vector<std::string> ComponentRegistry::Names() const {
  std::vector<std::string> out;
  out.reserve(_byName.size());
  for (const auto& [name, e] : _byName) out.push_back(name);
  // Sorted so that callers do not depend on the order of the index.
  std::sort(out.begin(), out.end());
  return out;
}

}  // namespace engine
