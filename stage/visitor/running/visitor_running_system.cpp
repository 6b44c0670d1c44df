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
}

void RunningList::Remove(Running& running) {
  if (running._list != this) return;
  _states.erase(std::remove(_states.begin(), _states.end(), &running), _states.end());
  running._list = nullptr;
}

void RunningList::Clear() {
  for (Running* r : _states) r->_list = nullptr;
  _states.clear();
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

void VisitorRunningSystem::FixedTick() {
  const float dt = _engine.Time().fixedDeltaTime;
  // Nothing in a step adds or removes a runner (events only take effect at the visitors'
  // next step), but the copy keeps the walk safe whatever a transform write sets off.
  _stepping = _list.States();
  RunningCrowd::Arrays& a = _crowd.Data();
  const size_t n = _stepping.size();
  a.Resize(n);
  if (n == 0) return;
  // The frames of the parents, each worked out once: visitors stand in a handful of waves,
  // and the list interleaves them (it runs by the place among siblings), so each visitor
  // finds its parent's frame through a small table of parents rather than a search.
  _frames.clear();
  _frameIndex.resize(n);
  // At least twice as many slots as visitors, so a free slot is always near, however many
  // parents there are.
  size_t slots = 16;
  while (slots < 2 * n) slots <<= 1;
  _frameSlots.assign(slots, kNoFrame);
  for (size_t k = 0; k < n; ++k) {
    const engine::Transform* parent = _stepping[k]->Transform().Parent();
    const uint64_t key = static_cast<uint64_t>(reinterpret_cast<uintptr_t>(parent) >> 4);
    size_t s = static_cast<size_t>(key * 0x9E3779B97F4A7C15ull >> 32);
    for (s &= slots - 1;; s = (s + 1) & (slots - 1)) {
      const uint32_t f = _frameSlots[s];
      if (f == kNoFrame) {
        _frameSlots[s] = static_cast<uint32_t>(_frames.size());
        Running::ParentFrame& frame = _frames.emplace_back();
        frame.parent = parent;
        if (parent) {
          frame.toWorld = parent->LocalToWorld();
          frame.toLocal = glm::inverse(frame.toWorld);
          frame.rotation = parent->Rotation();
          frame.inverseRotation = glm::inverse(frame.rotation);
          frame.identity = frame.toWorld == engine::Mat4(1.0f);
        }
        break;
      }
      if (_frames[f].parent == parent) break;
    }
    _frameIndex[k] = _frameSlots[s];
    // While the visitor is at hand.
    _stepping[k]->WriteStepInputs(a, k, dt, _frames[_frameIndex[k]]);
  }
  _crowd.Step(dt);
  for (size_t k = 0; k < n; ++k) _stepping[k]->ReadStepResults(a, k, dt, _frames[_frameIndex[k]]);
}

}  // namespace dusk
