#pragma once
// Single-instance helpers for the game's presentation services and settings.
//
//   class EffectManager : public dusk::SingletonComponent<EffectManager> { ... };
//       placed in a scene; EffectManager::Instance() finds it there on first use.
//   class BadgeNotice : public dusk::SelfCreatingSingleton<BadgeNotice> { ... };
//       BadgeNotice::Instance() creates "BadgeNotice (Singleton)" in the persistent scene
//       when no scene has one.
//   class AdSettings : public dusk::ResourceSingleton<AdSettings> { ... };
//       AdSettings::Instance() reads resources/AdSettings.json through from_json.
//
// Instances are held through weak handles, so a destroyed instance (or one of an engine that
// is gone) is never returned: the next Instance() looks again.
#include <memory>
#include <optional>
#include <string>
#include <typeinfo>

#include <nlohmann/json.hpp>

#include "engine/core/engine.h"
#include "engine/core/format.h"
#include "engine/core/log.h"
#include "engine/resources/resources.h"

namespace dusk {

// The type's name as written in the code, without namespaces: "EffectManager" for
// dusk::EffectManager, "Pool<Coin>" for dusk::Pool<dusk::Coin>.
std::string ShortTypeName(const std::type_info& type);

template <class T>
const std::string& TypeNameOf() {
  static const std::string name = ShortTypeName(typeid(T));
  return name;
}

// A component of which one instance lives in the loaded scenes.
template <class T>
class SingletonComponent : public engine::Component {
 public:
  // The registered instance, else the first active one in the loaded scenes, else null
  // with a warning.
  static T* Instance() {
    if (T* t = Find()) return t;
    engine::Log::Warning(
        engine::Format("[SingletonComponent] Returning null instance for component of type {0}.",
                       TypeNameOf<T>()));
    return nullptr;
  }
  // Looks the same way, quietly: for callers that may run when the service is gone.
  static bool HasInstance() { return Find() != nullptr; }

  // Derived types that override Awake call SingletonComponent<T>::Awake() first.
  void Awake() override {
    T* self = static_cast<T*>(this);
    if (T* current = _instance.Get(); current && current != self) {
      // The first one stays the instance; this one lives on unregistered.
      engine::Log::Warning("[SingletonComponent] Instance already set for type " + TypeNameOf<T>());
      return;
    }
    _instance = self->template HandleAs<T>();
  }

 protected:
  static T* Find() {
    if (T* t = _instance.Get()) return t;
    engine::Engine* engine = engine::Engine::Current();
    if (!engine) return nullptr;
    T* found = engine->FindObjectOfType<T>();
    if (found) _instance = found->template HandleAs<T>();
    return found;
  }

  inline static engine::Handle<T> _instance;
};

// A scene-component singleton that makes itself when no scene has one: a persistent object
// named after its type, so it survives the loading of houses and the map.
template <class T>
class SelfCreatingSingleton : public SingletonComponent<T> {
  using Base = SingletonComponent<T>;

 public:
  // Null only when no engine is running.
  static T* Instance() {
    if (T* t = Base::Find()) return t;
    engine::Engine* engine = engine::Engine::Current();
    if (!engine) return nullptr;
    engine::GameObject& obj =
        engine->PersistentScene().CreateObject(engine::Format("{0} (Singleton)", TypeNameOf<T>()));
    T& created = obj.AddComponent<T>();
    Base::_instance = created.template HandleAs<T>();
    return &created;
  }
};

// Data loaded by type name from the resources ("AdSettings" -> resources/AdSettings.json),
// read with nlohmann's from_json for T. Missing data gives a default T; it is not written
// back, since the packaged resources are read-only while the game runs.
template <class T>
class ResourceSingleton {
 public:
  static T& Instance() {
    if (!Storage()) Storage() = Load();
    return *Storage();
  }
  // Forgets the loaded data; the next Instance() reads the resources again.
  static void Unload() { Storage().reset(); }

 protected:
  ResourceSingleton() = default;

 private:
  static std::unique_ptr<T>& Storage() {
    static std::unique_ptr<T> instance;
    return instance;
  }

  static std::unique_ptr<T> Load() {
    const std::string& name = TypeNameOf<T>();
    if (engine::Resources::Resolve(name).empty()) {
      engine::Log::Info("Creating Resources/" + name + ".asset");
      return std::make_unique<T>();
    }
    std::optional<nlohmann::json> data = engine::Resources::LoadJson(name);  // logs why not
    if (!data) {
      engine::Log::Error(engine::Format("[ResourceSingleton] Using defaults for {0}.", name));
      return std::make_unique<T>();
    }
    auto instance = std::make_unique<T>();
    try {
      data->get_to(*instance);
    } catch (const nlohmann::json::exception& e) {
      engine::Log::Error(
          engine::Format("[ResourceSingleton] {0} does not fit {1}: {2}; using defaults.",
                         engine::Resources::Resolve(name), name, e.what()));
      instance = std::make_unique<T>();
    }
    return instance;
  }
};

}  // namespace dusk
