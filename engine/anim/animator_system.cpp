#include "engine/anim/animator_system.h"

#include "engine/anim/animator.h"

namespace engine {

AnimatorSystem::AnimatorSystem(Engine& engine) : _engine(engine) {
  _frameSystem = engine.AddSystem(
      Phase::Update,
      [this] {
        const TimeState& t = _engine.Time();
        Step(AnimatorUpdateMode::Normal, t.deltaTime);
        Step(AnimatorUpdateMode::UnscaledTime, t.unscaledDeltaTime);
      },
      kSystemOrder);
  _fixedSystem = engine.AddSystem(
      Phase::FixedStep,
      [this] { Step(AnimatorUpdateMode::AnimatePhysics, _engine.Time().fixedDeltaTime); },
      kSystemOrder);
}

AnimatorSystem::~AnimatorSystem() {
  _engine.RemoveSystem(_frameSystem);
  _engine.RemoveSystem(_fixedSystem);
  // Animators still listed forget this service rather than reach into a dead one.
  for (auto& list : _lists)
    for (Animator* a : list)
      if (a) {
        a->_system = nullptr;
        a->_systemList = -1;
        a->_systemSlot = -1;
      }
}

void AnimatorSystem::Add(Animator& animator) {
  const int list = static_cast<int>(animator._updateMode);
  animator._system = this;
  animator._systemList = list;
  animator._systemSlot = static_cast<int>(_lists[list].size());
  _lists[list].push_back(&animator);
}

void AnimatorSystem::Remove(Animator& animator) {
  const int list = animator._systemList;
  const int slot = animator._systemSlot;
  if (list >= 0 && slot >= 0 && slot < static_cast<int>(_lists[list].size()) &&
      _lists[list][slot] == &animator) {
    // A hole, filled in before the next pass: order stays as animators joined, and a pass
    // under way does not see its list move.
    _lists[list][slot] = nullptr;
    _holey[list] = true;
  }
  animator._system = nullptr;
  animator._systemList = -1;
  animator._systemSlot = -1;
}

void AnimatorSystem::Compact(int list) {
  std::vector<Animator*>& v = _lists[list];
  size_t out = 0;
  for (Animator* a : v) {
    if (!a) continue;
    a->_systemSlot = static_cast<int>(out);
    v[out++] = a;
  }
  v.resize(out);
  _holey[list] = false;
}

void AnimatorSystem::Step(AnimatorUpdateMode mode, float deltaSeconds) {
  const int list = static_cast<int>(mode);
  if (_passes == 0 && _holey[list]) Compact(list);
  ++_passes;
  // Animators that join during the pass (enabled by an event) wait for the next one.
  const size_t n = _lists[list].size();
  for (size_t i = 0; i < n; ++i) {
    Animator* a = _lists[list][i];
    if (a) a->Step(deltaSeconds);
  }
  --_passes;
}

void AnimatorSystem::SetPoseWritesWanted(bool wanted) {
  if (wanted == _poseWritesWanted) return;
  _poseWritesWanted = wanted;
  if (!wanted) return;
  for (auto& list : _lists)
    for (size_t i = 0; i < list.size(); ++i)
      if (Animator* a = list[i]) a->SyncPose();
}

size_t AnimatorSystem::Count(AnimatorUpdateMode mode) const {
  size_t count = 0;
  for (Animator* a : _lists[static_cast<int>(mode)]) count += a ? 1 : 0;
  return count;
}

}  // namespace engine
