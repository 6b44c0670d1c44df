#include "engine/tween/tween_manager.h"

#include <algorithm>

#include "engine/tween/tween_core.h"

namespace engine {

TweenManager::TweenManager(Engine& engine) : _engine(engine) {
  _frameSystem = engine.AddSystem(Phase::Update, [this] {
    const TimeState& t = _engine.Time();
    Step(UpdateKind::Frame, t.deltaTime, t.unscaledDeltaTime);
  });
  _fixedSystem = engine.AddSystem(Phase::FixedStep, [this] {
    const TimeState& t = _engine.Time();
    // The real time one physics step stands for; no steps run at all under time scale 0.
    const float unscaled = t.timeScale > 0 ? t.fixedDeltaTime / t.timeScale : 0.0f;
    Step(UpdateKind::Fixed, t.fixedDeltaTime, unscaled);
  });
}

TweenManager::~TweenManager() {
  _engine.RemoveSystem(_frameSystem);
  _engine.RemoveSystem(_fixedSystem);
  // The engine is going: no callbacks any more, handles simply find their tweens gone.
  _tweens.clear();
}

Tween TweenManager::Add(const std::shared_ptr<detail::TweenCore>& core) {
  core->manager = this;
  _tweens.push_back(core);
  return Tween(core);
}

Sequence TweenManager::AddSequence(const std::shared_ptr<detail::TweenCore>& core) {
  core->manager = this;
  _tweens.push_back(core);
  return Sequence(core);
}

void TweenManager::Step(UpdateKind kind, float scaledDelta, float unscaledDelta) {
  ++_stepping;
  // Tweens made during the pass (by callbacks) wait for the next one.
  const size_t n = _tweens.size();
  for (size_t i = 0; i < n; ++i) {
    // Held by the list until the sweep after the pass, whatever the callbacks do.
    detail::TweenCore* t = _tweens[i].get();
    if (t->killed || t->parent || t->updateKind != kind) continue;
    t->TopUpdate(t->ignoreTimeScale ? unscaledDelta : scaledDelta);
  }
  --_stepping;
  Sweep();
}

void TweenManager::Sweep() {
  if (_stepping > 0) return;
  std::erase_if(_tweens, [](const std::shared_ptr<detail::TweenCore>& t) {
    return t->killed || t->parent != nullptr;
  });
}

size_t TweenManager::ActiveCount() const {
  return static_cast<size_t>(std::count_if(_tweens.begin(), _tweens.end(),
                                           [](const auto& t) { return !t->killed && !t->parent; }));
}

int TweenManager::KillAll(bool complete) {
  int count = 0;
  ++_stepping;
  const size_t n = _tweens.size();
  for (size_t i = 0; i < n; ++i) {
    std::shared_ptr<detail::TweenCore> t = _tweens[i];
    if (t->killed || t->parent) continue;
    t->Kill(complete);
    ++count;
  }
  --_stepping;
  Sweep();
  return count;
}

int TweenManager::Kill(const void* target, bool complete) {
  if (!target) return 0;
  int count = 0;
  ++_stepping;
  const size_t n = _tweens.size();
  for (size_t i = 0; i < n; ++i) {
    std::shared_ptr<detail::TweenCore> t = _tweens[i];
    if (t->killed || t->parent || t->target != target) continue;
    t->Kill(complete);
    ++count;
  }
  --_stepping;
  Sweep();
  return count;
}

bool TweenManager::IsTweening(const void* target) const {
  return target && std::any_of(_tweens.begin(), _tweens.end(), [target](const auto& t) {
           return !t->killed && !t->parent && t->target == target;
         });
}

}  // namespace engine
