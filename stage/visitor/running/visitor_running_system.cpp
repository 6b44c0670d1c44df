#include "stage/visitor/running/visitor_running_system.h"

#include <algorithm>

#include "stage/visitor/running/running_state.h"
#include "stage/visitor/visitor.h"
#include "stage/wave/wave_manager.h"

namespace dusk {

RunningList::~RunningList() {
  for (Running* r : _states) r->_list = nullptr;
}

void RunningList::Register(Running& running) {
  if (running._list == this) return;
  if (running._list) running._list->Remove(running);
  const int index = running.SiblingIndex();
  auto at = std::find_if(_states.begin(), _states.end(),
                         [index](const Running* r) { return r->SiblingIndex() > index; });
  _states.insert(at, &running);
  running._list = this;
  ++_generation;
}

void RunningList::Remove(Running& running) {
  if (running._list != this) return;
  _states.erase(std::remove(_states.begin(), _states.end(), &running), _states.end());
  running._list = nullptr;
  ++_generation;
}

void RunningList::Clear() {
  for (Running* r : _states) r->_list = nullptr;
  _states.clear();
  ++_generation;
}

bool RunningList::Contains(const Running& running) const { return running._list == this; }

VisitorRunningSystem::VisitorRunningSystem(WaveManager* waveManager, bool hookIntoEngine)
    : _engine(engine::Engine::Get()), _list(_engine.Service<RunningList>()), _crowd(SEED) {
  // Whatever ran in the house before belongs to a scene that is gone.
  _list.Clear();
  if (waveManager)
    _waveLoaded = waveManager->OnNewWaveLoaded().Subscribe([this](auto) { Reseed(); });
  if (hookIntoEngine)
    _system = _engine.AddSystem(engine::Phase::FixedStep, [this] { FixedTick(); });
}

VisitorRunningSystem::~VisitorRunningSystem() {
  if (_system) _engine.RemoveSystem(_system);
  _waveLoaded.Dispose();
}

void VisitorRunningSystem::Register(Running& running) {
  engine::Engine::Get().Service<RunningList>().Register(running);
}

void VisitorRunningSystem::Remove(Running& running) {
  engine::Engine::Get().Service<RunningList>().Remove(running);
}

const std::vector<Running*>& VisitorRunningSystem::Runnings() {
  return engine::Engine::Get().Service<RunningList>().States();
}

namespace {

size_t SlotOf(const engine::Transform* parent, size_t slots) {
  const uint64_t key = static_cast<uint64_t>(reinterpret_cast<uintptr_t>(parent) >> 4);
  return static_cast<size_t>(key * 0x9E3779B97F4A7C15ull >> 32) & (slots - 1);
}

}  // namespace

void VisitorRunningSystem::Prefetch(size_t k, size_t n) const {
  // Each runner is a state, a transform and the visitor's running fields in three places on
  // the heap, and the walk over them is what the step spends its copying time waiting for.
  // The state is asked for well ahead; what it points to, once it is likely at hand.
  constexpr size_t kAhead = 6;
  if (k + 2 * kAhead < n) __builtin_prefetch(_stepping[k + 2 * kAhead]);
  if (k + kAhead < n) {
    const Running& r = *_stepping[k + kAhead];
    __builtin_prefetch(&r.Transform().LocalPosition());
    __builtin_prefetch(&r.GetVisitor().GetMovingWalkBonus());
  }
}

void VisitorRunningSystem::RehashFrames(size_t slots) {
  _frameSlots.assign(slots, kNoFrame);
  for (size_t f = 0; f < _frames.size(); ++f) {
    size_t s = SlotOf(_frames[f].parent, slots);
    while (_frameSlots[s] != kNoFrame) s = (s + 1) & (slots - 1);
    _frameSlots[s] = static_cast<uint32_t>(f);
  }
}

uint32_t VisitorRunningSystem::FrameOf(const engine::Transform* parent) {
  // At least twice as many slots as parents, so a free slot is always near.
  if (2 * (_frames.size() + 1) > _frameSlots.size())
    RehashFrames(std::max<size_t>(16, 2 * _frameSlots.size()));
  const size_t slots = _frameSlots.size();
  for (size_t s = SlotOf(parent, slots);; s = (s + 1) & (slots - 1)) {
    const uint32_t f = _frameSlots[s];
    if (f == kNoFrame) {
      _frameSlots[s] = static_cast<uint32_t>(_frames.size());
      _frames.emplace_back().parent = parent;
      _frameStep.push_back(0);
      return _frameSlots[s];
    }
    if (_frames[f].parent == parent) return f;
  }
}

void VisitorRunningSystem::FixedTick() {
  const float dt = _engine.Time().fixedDeltaTime;
  if (_list.Generation() != _steppingGeneration) {
    // Nothing in a step adds or removes a runner (events only take effect at the visitors'
    // next step), but walking a copy keeps the step safe whatever a transform write sets off.
    _stepping = _list.States();
    _steppingGeneration = _list.Generation();
    // Parents of runners that have left are let go, so the table holds only current waves.
    _frames.clear();
    _frameStep.clear();
    size_t slots = 16;
    while (slots < 2 * _stepping.size()) slots <<= 1;
    _frameSlots.assign(slots, kNoFrame);
    _frameIndex.assign(_stepping.size(), kNoFrame);
  }
  RunningCrowd::Arrays& a = _crowd.Data();
  const size_t n = _stepping.size();
  a.Resize(n);
  if (n == 0) return;
  ++_step;
  // The frames of the parents, each worked out once: visitors stand in a handful of waves,
  // and the list interleaves them (it runs by the place among siblings), so each visitor
  // finds its parent's frame through a small table of parents rather than a search.
  for (size_t k = 0; k < n; ++k) {
    Prefetch(k, n);
    Running& running = *_stepping[k];
    const engine::Transform* parent = running.Transform().Parent();
    uint32_t f = _frameIndex[k];
    if (f == kNoFrame || _frames[f].parent != parent) f = _frameIndex[k] = FrameOf(parent);
    Running::ParentFrame& frame = _frames[f];
    if (_frameStep[f] != _step) {
      _frameStep[f] = _step;
      if (parent) {
        frame.toWorld = parent->LocalToWorld();
        frame.toLocal = glm::inverse(frame.toWorld);
        frame.rotation = parent->Rotation();
        frame.inverseRotation = glm::inverse(frame.rotation);
        frame.identity = frame.toWorld == engine::Mat4(1.0f);
      }
    }
    // While the visitor is at hand.
    running.WriteStepInputs(a, k, dt, frame);
  }
  _crowd.Step(dt);
  for (size_t k = 0; k < n; ++k) {
    Prefetch(k, n);
    _stepping[k]->ReadStepResults(a, k, dt, _frames[_frameIndex[k]]);
  }
}

}  // namespace dusk
