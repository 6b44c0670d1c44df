#pragma once
// The engine: scenes, the clock and the step loop. A frame runs, in this order:
//   starts of newly enabled components,
//   zero or more physics steps of 0.02 s from an accumulator of scaled frame time
//     (FixedUpdate of components, then the FixedStep, PhysicsStep and AfterPhysics systems,
//     then deferred destruction),
//   Update of components, the Update systems (routines, tweens), LateUpdate of components,
//   the LateUpdate systems (rendering), deferred destruction, the EndOfFrame systems.
// Systems are how the engine's own layers (routines, tweens, physics, rendering) hook in.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <typeindex>
#include <unordered_map>
#include <utility>
#include <vector>

#include "engine/core/log.h"
#include "engine/core/object.h"
#include "engine/core/random.h"
#include "engine/core/scene.h"
#include "engine/core/time.h"

namespace engine {

enum class Phase { FixedStep, PhysicsStep, AfterPhysics, Update, LateUpdate, EndOfFrame };

// Engine-wide parts of other layers (routine runner, tween manager) live as services, one
// per type, created on first use and destroyed with the engine.
class EngineService {
 public:
  virtual ~EngineService() = default;
};

namespace detail {
// A number of its own for each kind of service, the same in every engine.
uint32_t NextServiceSlot();
template <class T>
uint32_t ServiceSlot() {
  static const uint32_t slot = NextServiceSlot();
  return slot;
}
}  // namespace detail

struct EngineConfig {
  uint64_t seed = 0x5eed;
  bool headless = true;
  int targetFrameRate = 60;
  // Null means: a virtual clock when headless, the real clock otherwise.
  std::unique_ptr<IClock> clock;
};

class Engine {
 public:
  explicit Engine(EngineConfig config = {});
  ~Engine();
  Engine(const Engine&) = delete;
  Engine& operator=(const Engine&) = delete;

  // The engine most recently created and still alive. Game code reaches time, scenes and
  // services through it, as it would through a commercial engine's statics.
  static Engine* Current();
  static Engine& Get();

  bool Headless() const { return _headless; }

  // Time
  const TimeState& Time() const { return _time; }
  float TimeScale() const { return _time.timeScale; }
  void SetTimeScale(float scale);
  int TargetFrameRate() const { return _time.targetFrameRate; }
  void SetTargetFrameRate(int fps);
  IClock& Clock() { return *_clock; }
  // Real seconds since the engine started, whether or not a frame is running.
  double RealtimeSinceStartup();

  // Scenes
  Scene& PersistentScene() { return *_scenes.front(); }
  Scene& CreateScene(std::string name);
  // The scene's objects are destroyed at the end of the current step; the scene then goes.
  void UnloadScene(Scene& scene);
  Scene* FindScene(std::string_view name) const;
  Scene& ActiveScene() const { return *_activeScene; }
  void SetActiveScene(Scene& scene);
  const std::vector<std::unique_ptr<Scene>>& Scenes() const { return _scenes; }
  // Keeps a root object across scene loads by moving it into the persistent scene.
  void DontDestroyOnLoad(GameObject& obj);
  GameObject& CreateObject(std::string name, Transform* parent = nullptr);

  template <class T>
  T* FindObjectOfType(bool includeInactive = false) const {
    for (const auto& s : _scenes)
      if (s->IsLoaded())
        if (T* t = s->FindObjectOfType<T>(includeInactive)) return t;
    return nullptr;
  }
  template <class T>
  std::vector<T*> FindObjectsOfType(bool includeInactive = false) const {
    std::vector<T*> out;
    for (const auto& s : _scenes)
      if (s->IsLoaded()) s->FindObjectsOfType(out, includeInactive);
    return out;
  }

  // Destruction, deferred to the end of the current step.
  void Destroy(GameObject& obj);
  void Destroy(Component& c);
  // For tools and tests that must see an object gone at once. Not from inside its own calls.
  void DestroyImmediate(GameObject& obj);

  // Stepping
  void Frame();
  void RunFrames(int64_t count);
  // Runs frames until `seconds` of game time have passed.
  void RunSeconds(double seconds);

  int AddSystem(Phase phase, std::function<void()> fn, int order = 0);
  void RemoveSystem(int id);

  // Goes up whenever a component is added to or taken from an object, so a system that
  // looks for components of some kind can tell that its last look still holds.
  uint64_t ComponentSetChanges() const { return _componentSetChanges; }

  // Made on first use. Asked for hundreds of times a frame (every gauge asks which camera
  // draws), so each kind of service has a numbered place of its own and is found there
  // without hashing its type's name.
  template <class T>
  T& Service() {
    const uint32_t slot = detail::ServiceSlot<T>();
    if (slot < _serviceSlots.size() && _serviceSlots[slot])
      return static_cast<T&>(*_serviceSlots[slot]);
    auto it = _services.find(typeid(T));
    if (it != _services.end()) return static_cast<T&>(*it->second);
    auto owned = std::make_unique<T>(*this);
    T& ref = *owned;
    _services.emplace(typeid(T), std::move(owned));
    _serviceOrder.push_back({typeid(T), slot});
    if (slot >= _serviceSlots.size()) _serviceSlots.resize(slot + 1, nullptr);
    _serviceSlots[slot] = &ref;
    return ref;
  }

 private:
  friend class GameObject;
  friend class Component;
  friend class Scene;

  struct System {
    int id;
    Phase phase;
    int order;
    std::function<void()> fn;
  };

  uint64_t _componentSetChanges = 0;

  void QueueStart(Component& c);
  void CancelStart(Component& c);
  void AddStepper(Component& c);
  void RemoveStepper(Component& c);
  void RunStarts();
  void RunSteppers(int list);
  void RunSystems(Phase phase);
  void FixedStep();
  void FlushDestroyed();
  void MarkDestroying(GameObject& obj);
  void TearDown(Scene& scene);
  void DisableForTearDown(Scene& scene);
  void DestroyNow(GameObject& obj);
  void DestroyComponentNow(Component& c);

  bool _headless;
  TimeState _time;
  std::unique_ptr<IClock> _clock;
  double _clockOrigin = 0;
  double _lastClock = 0;
  double _accumulator = 0;

  std::vector<std::unique_ptr<Scene>> _scenes;
  Scene* _activeScene = nullptr;

  std::vector<Component*> _pendingStart;
  std::vector<Component*> _steppers[3];
  bool _steppersHoley[3] = {false, false, false};

  std::vector<Handle<GameObject>> _destroyQueue;
  std::vector<Handle<Component>> _destroyComponentQueue;
  std::vector<Scene*> _unloadQueue;

  std::vector<System> _systems;
  int _nextSystemId = 1;
  bool _systemsDirty = false;
  bool _systemsUnsorted = false;
  int _systemPasses = 0;

  std::unordered_map<std::type_index, std::unique_ptr<EngineService>> _services;
  std::vector<std::pair<std::type_index, uint32_t>> _serviceOrder;  // with each one's slot
  std::vector<EngineService*> _serviceSlots;
  Engine* _previous = nullptr;
};

// Shorthands that read as the game code expects.
inline void Destroy(GameObject& obj) { obj.GetEngine().Destroy(obj); }
inline void Destroy(Component& c) { c.gameObject().GetEngine().Destroy(c); }

}  // namespace engine
