#pragma once
// The registry of component types that content can name. Templates and scenes say
// {"type": "Monster"}; the registry creates the component, attaches it with the step mask
// found from its overrides and knows how to read and write its serialised fields (its
// Serialize(Archive&) method, when it has one).
//
// Register in the component's .cpp:
//   REGISTER_COMPONENT(Monster);                 // registered as "Monster"
//   REGISTER_COMPONENT_AS(Monster, "Monster_v2"); // under another name
// or by hand: ComponentRegistry::Global().Register<Monster>("Monster").
//
// A static library drops object files that nothing references, and with them their static
// registrations. Either link the library whole or call an explicit registration function
// of the module from the composition root.
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <type_traits>
#include <typeindex>
#include <unordered_map>
#include <vector>

#include "engine/core/object.h"
#include "engine/resources/archive.h"

namespace engine {

class ComponentRegistry {
 public:
  struct Entry {
    std::string name;
    std::type_index type;
    uint8_t stepMask;
    std::unique_ptr<Component> (*create)();
    // Null for a type without serialised fields.
    void (*serialize)(Component& component, Archive& archive);
  };

  static ComponentRegistry& Global();

  // Registering the same type under the same name again is harmless; a second type under a
  // taken name is refused with an error. A type may have several names (a renamed type
  // keeps reading old content); the first one is used when writing.
  template <class T>
  bool Register(std::string_view name) {
    static_assert(std::is_base_of_v<Component, T>, "only components can be registered");
    static_assert(std::is_default_constructible_v<T>,
                  "registered components need a default "
                  "constructor");
    Entry e{std::string(name), std::type_index(typeid(T)), StepMaskOf<T>(),
            []() -> std::unique_ptr<Component> { return std::make_unique<T>(); }, nullptr};
    if constexpr (detail::HasSerialize<T>) {
      e.serialize = [](Component& c, Archive& ar) { static_cast<T&>(c).Serialize(ar); };
    }
    return Add(std::move(e));
  }

  const Entry* Find(std::string_view name) const;
  const Entry* Find(std::type_index type) const;
  template <class T>
  const Entry* Find() const {
    return Find(std::type_index(typeid(T)));
  }
  // The entry for a live component: by the name it was attached under, else by its type.
  const Entry* EntryOf(const Component& component) const;

  // Creates a component by name on `obj`; null (and nothing attached) for an unknown name.
  Component* Create(GameObject& obj, std::string_view name) const;

  std::vector<std::string> Names() const;

 private:
  bool Add(Entry entry);

  struct NameHash {
    using is_transparent = void;
    size_t operator()(std::string_view s) const { return std::hash<std::string_view>()(s); }
  };
  std::vector<std::unique_ptr<Entry>> _entries;
  std::unordered_map<std::string, const Entry*, NameHash, std::equal_to<>> _byName;
  std::unordered_map<std::type_index, const Entry*> _byType;
};

namespace detail {
// "dusk::Monster" -> "Monster": content names types without their namespace.
constexpr std::string_view UnqualifiedName(std::string_view name) {
  size_t colon = name.rfind("::");
  return colon == std::string_view::npos ? name : name.substr(colon + 2);
}
}  // namespace detail

}  // namespace engine

#define DUSK_REGISTRY_CONCAT_INNER(a, b) a##b
#define DUSK_REGISTRY_CONCAT(a, b) DUSK_REGISTRY_CONCAT_INNER(a, b)
#define REGISTER_COMPONENT_AS(Type, name)                                                       \
  [[maybe_unused]] static const bool DUSK_REGISTRY_CONCAT(kComponentRegistered_, __COUNTER__) = \
      ::engine::ComponentRegistry::Global().Register<Type>(name)
#define REGISTER_COMPONENT(Type) \
  REGISTER_COMPONENT_AS(Type, ::engine::detail::UnqualifiedName(#Type))
