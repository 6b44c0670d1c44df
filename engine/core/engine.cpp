#include "engine/core/engine.h"

#include <algorithm>
#include <atomic>
#include <cmath>

#include "engine/core/process_stats.h"

namespace engine {

uint32_t detail::NextServiceSlot() {
  static std::atomic<uint32_t> next{0};
  return next.fetch_add(1, std::memory_order_relaxed);
}

namespace {
Engine* g_current = nullptr;
constexpr int kListUpdate = 0;
constexpr int kListFixed = 1;
constexpr int kListLate = 2;
constexpr uint8_t kListMask[3] = {kStepUpdate, kStepFixedUpdate, kStepLateUpdate};
}  // namespace

Engine::Engine(EngineConfig config) : _headless(config.headless) {
  KeepHeapInLargePages();
  _clock = std::move(config.clock);
  if (!_clock) {
    if (_headless)
      _clock = std::make_unique<VirtualClock>();
    else
      _clock = std::make_unique<RealClock>();
  }
  _time.targetFrameRate = config.targetFrameRate > 0 ? config.targetFrameRate : 60;
  _clockOrigin = _clock->Now();
  _lastClock = _clockOrigin;
  Random::InitState(config.seed);
  _scenes.push_back(std::make_unique<Scene>(*this, "Persistent", true));
  _activeScene = _scenes.front().get();
  _previous = g_current;
  g_current = this;
}

Engine::~Engine() {
  // Tear scenes down with their lifecycle calls, newest first, while services still exist:
  // every object of every scene is disabled before the first is destroyed, so nothing's
  // OnDisable reaches an object that is already gone.
  for (auto it = _scenes.rbegin(); it != _scenes.rend(); ++it) DisableForTearDown(**it);
  for (auto it = _scenes.rbegin(); it != _scenes.rend(); ++it) {
    Scene& s = **it;
    while (!s._roots.empty()) DestroyNow(s._roots.back()->gameObject());
  }
  // Services go in reverse order of creation: later ones may use earlier ones.
  // Each leaves its slot first: one torn down later that asks for it gets a new one, as it
  // always has, rather than the one just gone.
  for (auto it = _serviceOrder.rbegin(); it != _serviceOrder.rend(); ++it) {
    if (it->second < _serviceSlots.size()) _serviceSlots[it->second] = nullptr;
    _services.erase(it->first);
  }
  _scenes.clear();
  if (g_current == this) g_current = _previous;
}

Engine* Engine::Current() { return g_current; }

Engine& Engine::Get() { return *g_current; }

void Engine::SetTimeScale(float scale) { _time.timeScale = std::max(0.0f, scale); }

void Engine::SetTargetFrameRate(int fps) { _time.targetFrameRate = fps > 0 ? fps : 60; }

double Engine::RealtimeSinceStartup() { return _clock->Now() - _clockOrigin; }

// ---------------------------------------------------------------- scenes

Scene& Engine::CreateScene(std::string name) {
  _scenes.push_back(std::make_unique<Scene>(*this, std::move(name), false));
  return *_scenes.back();
}

void Engine::UnloadScene(Scene& scene) {
  if (scene.IsPersistent() || !scene._loaded) return;
  scene._loaded = false;
  // Marked now, so lookups stop finding the scene's objects; destroyed together when the
  // destruction is flushed.
  for (Transform* root : scene._roots) MarkDestroying(root->gameObject());
  _unloadQueue.push_back(&scene);
  if (_activeScene == &scene) {
    _activeScene = _scenes.front().get();
    for (auto& s : _scenes)
      if (s->_loaded && !s->_persistent) _activeScene = s.get();
  }
}

Scene* Engine::FindScene(std::string_view name) const {
  for (const auto& s : _scenes)
    if (s->_loaded && s->Name() == name) return s.get();
  return nullptr;
}

void Engine::SetActiveScene(Scene& scene) {
  if (scene._loaded) _activeScene = &scene;
}

void Engine::DontDestroyOnLoad(GameObject& obj) {
  Transform* root = obj.transform().Root();
  PersistentScene().Adopt(root->gameObject());
  PersistentScene().AddRoot(root);
}

GameObject& Engine::CreateObject(std::string name, Transform* parent) {
  return (parent ? parent->gameObject().GetScene() : *_activeScene)
      .CreateObject(std::move(name), parent);
}

// ---------------------------------------------------------------- destruction

void Engine::Destroy(GameObject& obj) {
  if (obj._destroying) return;
  MarkDestroying(obj);
  _destroyQueue.push_back(obj.GetHandle());
}

void Engine::MarkDestroying(GameObject& obj) {
  // The whole subtree, so lookups stop finding it at once.
  std::vector<Transform*> stack{&obj.transform()};
  while (!stack.empty()) {
    Transform* t = stack.back();
    stack.pop_back();
    t->gameObject()._destroying = true;
    for (auto& c : t->gameObject()._components) c->_destroying = true;
    for (Transform* child : t->Children()) stack.push_back(child);
  }
}

void Engine::DisableForTearDown(Scene& scene) {
  // Newest roots first, as they are destroyed; a callback may add or remove roots.
  for (size_t i = scene._roots.size(); i-- > 0;) {
    if (i >= scene._roots.size()) continue;
    GameObject& root = scene._roots[i]->gameObject();
    if (!root.ActiveInHierarchy()) continue;
    root.PropagateActive(false);
    // Already disabled: the destruction that follows does not disable it again.
    root._activeSelf = false;
  }
}

void Engine::TearDown(Scene& scene) {
  DisableForTearDown(scene);
  while (!scene._roots.empty()) DestroyNow(scene._roots.back()->gameObject());
}

void Engine::Destroy(Component& c) {
  if (c._destroying) return;
  c._destroying = true;
  _destroyComponentQueue.push_back(c.GetHandle());
}

void Engine::DestroyImmediate(GameObject& obj) { DestroyNow(obj); }

void Engine::DestroyComponentNow(Component& c) {
  GameObject& obj = c.gameObject();
  obj.DisableComponent(c);
  if (c._awoken) c.OnDestroy();
  c.RunDestroyCallbacks();
  auto& comps = obj._components;
  auto it = std::find_if(comps.begin(), comps.end(), [&](auto& p) { return p.get() == &c; });
  if (it == comps.end()) return;
  std::unique_ptr<Component> owned = std::move(*it);
  comps.erase(it);
  ++_componentSetChanges;
  owned->_token->alive = false;
}

void Engine::DestroyNow(GameObject& obj) {
  Handle<GameObject> self = obj.GetHandle();
  obj._destroying = true;
  for (auto& c : obj._components) c->_destroying = true;
  // Leave the hierarchy first, so the subtree sees itself deactivated in one go.
  if (obj.ActiveInHierarchy()) obj.PropagateActive(false);
  if (!self) return;

  // Children go first; each detaches itself.
  while (!obj._transform._children.empty()) DestroyNow(obj._transform._children.back()->gameObject());

  for (size_t i = 0; i < obj._components.size(); ++i) {
    Component& c = *obj._components[i];
    // An object deactivated after it was marked (SetActive(false) on a marked object changes
    // only the flag) skipped the propagation above; its components still get their
    // OnDisable, so nothing they registered outlives them.
    obj.DisableComponent(c);
    CancelStart(c);
    RemoveStepper(c);
    if (c._awoken) c.OnDestroy();
    c.RunDestroyCallbacks();
  }
  obj.RunDestroyCallbacks();

  Scene& scene = *obj._scene;
  if (Transform* parent = obj._transform._parent)
    parent->DetachChild(&obj._transform);
  else
    scene.RemoveRoot(&obj._transform);
  obj._transform._parent = nullptr;
  for (auto& c : obj._components) c->_token->alive = false;
  obj._token->alive = false;
  std::unique_ptr<GameObject> owned = scene.Release(obj);
  owned.reset();
}

void Engine::FlushDestroyed() {
  // Destruction may queue more destruction (OnDestroy destroying others); run to a fixpoint.
  while (!_destroyQueue.empty() || !_destroyComponentQueue.empty()) {
    std::vector<Handle<Component>> comps = std::move(_destroyComponentQueue);
    _destroyComponentQueue.clear();
    for (auto& h : comps)
      if (Component* c = h.Get()) DestroyComponentNow(*c);
    std::vector<Handle<GameObject>> objs = std::move(_destroyQueue);
    _destroyQueue.clear();
    for (auto& h : objs)
      if (GameObject* o = h.Get()) DestroyNow(*o);
  }
  if (!_unloadQueue.empty()) {
    std::vector<Scene*> scenes = std::move(_unloadQueue);
    _unloadQueue.clear();
    for (Scene* s : scenes) {
      TearDown(*s);
      std::erase_if(_scenes, [s](const std::unique_ptr<Scene>& p) { return p.get() == s; });
    }
  }
}

// ---------------------------------------------------------------- stepping lists

void Engine::QueueStart(Component& c) {
  if (c._startSlot >= 0) return;
  c._startSlot = static_cast<int>(_pendingStart.size());
  _pendingStart.push_back(&c);
}

void Engine::CancelStart(Component& c) {
  if (c._startSlot < 0) return;
  _pendingStart[static_cast<size_t>(c._startSlot)] = nullptr;
  c._startSlot = -1;
}

void Engine::AddStepper(Component& c) {
  for (int l = 0; l < 3; ++l) {
    if (!(c._stepMask & kListMask[l]) || c._stepSlot[l] >= 0) continue;
    c._stepSlot[l] = static_cast<int>(_steppers[l].size());
    _steppers[l].push_back(&c);
  }
}

void Engine::RemoveStepper(Component& c) {
  for (int l = 0; l < 3; ++l) {
    if (c._stepSlot[l] < 0) continue;
    _steppers[l][static_cast<size_t>(c._stepSlot[l])] = nullptr;
    c._stepSlot[l] = -1;
    _steppersHoley[l] = true;
  }
}

void Engine::RunStarts() {
  // Starting may enable further components; they start in this same pass.
  for (size_t i = 0; i < _pendingStart.size(); ++i) {
    Component* c = _pendingStart[i];
    if (!c) continue;
    c->_startSlot = -1;
    _pendingStart[i] = nullptr;
    c->_started = true;
    c->Start();
    if (c->_callbacksOn) AddStepper(*c);
  }
  _pendingStart.clear();
}

void Engine::RunSteppers(int list) {
  std::vector<Component*>& v = _steppers[list];
  // Components added during the pass wait for the next one, as in a frame-based engine.
  const size_t n = v.size();
  for (size_t i = 0; i < n; ++i) {
    Component* c = v[i];
    if (!c) continue;
    switch (list) {
      case kListUpdate: c->Update(); break;
      case kListFixed: c->FixedUpdate(); break;
      default: c->LateUpdate(); break;
    }
  }
  if (_steppersHoley[list]) {
    size_t w = 0;
    for (size_t r = 0; r < v.size(); ++r) {
      if (!v[r]) continue;
      v[r]->_stepSlot[list] = static_cast<int>(w);
      v[w++] = v[r];
    }
    v.resize(w);
    _steppersHoley[list] = false;
  }
}

int Engine::AddSystem(Phase phase, std::function<void()> fn, int order) {
  int id = _nextSystemId++;
  // Appended now, put in order before the next pass: sorting while a pass walks the list
  // would skip or repeat systems.
  _systems.push_back({id, phase, order, std::move(fn)});
  _systemsUnsorted = true;
  return id;
}

void Engine::RemoveSystem(int id) {
  for (auto& s : _systems)
    if (s.id == id) s.fn = nullptr;
  _systemsDirty = true;
}

void Engine::RunSystems(Phase phase) {
  if (_systemPasses == 0) {
    if (_systemsDirty) {
      std::erase_if(_systems, [](const System& s) { return !s.fn; });
      _systemsDirty = false;
    }
    if (_systemsUnsorted) {
      std::stable_sort(_systems.begin(), _systems.end(),
                       [](const System& a, const System& b) { return a.order < b.order; });
      _systemsUnsorted = false;
    }
  }
  ++_systemPasses;
  for (size_t i = 0; i < _systems.size(); ++i) {
    if (_systems[i].phase != phase || !_systems[i].fn) continue;
    // Copy: a system may add or remove systems while it runs.
    std::function<void()> fn = _systems[i].fn;
    fn();
  }
  --_systemPasses;
}

void Engine::FixedStep() {
  _time.inFixedStep = true;
  _time.deltaTime = _time.fixedDeltaTime;
  RunStarts();
  RunSteppers(kListFixed);
  RunSystems(Phase::FixedStep);
  RunSystems(Phase::PhysicsStep);
  RunSystems(Phase::AfterPhysics);
  FlushDestroyed();
  _time.fixedTime += _time.fixedDeltaTime;
  ++_time.fixedStepCount;
  _time.inFixedStep = false;
}

void Engine::Frame() {
  const double targetFrame = 1.0 / _time.targetFrameRate;
  _clock->BeginFrame(targetFrame);
  double now = _clock->Now();
  double real = std::max(0.0, now - _lastClock);
  _lastClock = now;
  _time.realtimeSinceStartup = now - _clockOrigin;

  const double unscaledExact = std::min(real, static_cast<double>(_time.maximumDeltaTime));
  auto unscaled = static_cast<float>(unscaledExact);
  _time.unscaledDeltaTime = unscaled;
  ++_time.frameCount;

  RunStarts();

  // Physics steps follow scaled time, so the time scale changes how many run this frame.
  _accumulator += unscaledExact * _time.timeScale;
  const double step = _time.fixedDeltaTime;
  // A small tolerance keeps 60 fps frames from drifting into an uneven 1-2-1 step pattern.
  while (_accumulator + 1e-9 >= step) {
    _accumulator -= step;
    FixedStep();
  }
  if (_accumulator < 0) _accumulator = 0;

  _time.deltaTime = unscaled * _time.timeScale;
  // Clocks add up in double from the exact frame length, so long runs do not drift.
  _time.time += unscaledExact * _time.timeScale;
  _time.unscaledTime += unscaledExact;

  RunStarts();
  RunSteppers(kListUpdate);
  RunSystems(Phase::Update);
  RunSteppers(kListLate);
  RunSystems(Phase::LateUpdate);
  FlushDestroyed();
  RunSystems(Phase::EndOfFrame);
}

void Engine::RunFrames(int64_t count) {
  for (int64_t i = 0; i < count; ++i) Frame();
}

void Engine::RunSeconds(double seconds) {
  double end = _time.time + seconds;
  // Guard against a zero time scale, which would never get there.
  int64_t guard = static_cast<int64_t>(std::ceil(seconds * _time.targetFrameRate * 100)) + 10;
  while (_time.time + 1e-9 < end && guard-- > 0) Frame();
}

}  // namespace engine
