#pragma once
// The engine service that owns and steps every tween: frame tweens after the components'
// Update, fixed tweens in each physics step. Reach it with Engine::Service<TweenManager>().
#include <memory>
#include <vector>

#include "engine/core/engine.h"
#include "engine/tween/tween.h"

namespace engine {

class TweenManager final : public EngineService {
 public:
  explicit TweenManager(Engine& engine);
  ~TweenManager() override;

  Engine& GetEngine() const { return _engine; }

  // The ease a new tween gets unless it sets one; sequences and shakes start linear.
  Ease DefaultEase() const { return _defaultEase; }
  void SetDefaultEase(Ease ease) { _defaultEase = ease; }

  // Top-level tweens and sequences still running (the tweens inside a sequence count as
  // part of it).
  size_t ActiveCount() const;
  int KillAll(bool complete = false);
  // Kills the top-level tweens whose target is `target`; returns how many.
  int Kill(const void* target, bool complete = false);
  bool IsTweening(const void* target) const;

  // One step of the tweens of `kind`. The engine's systems call it; tests and tools that
  // drive time by hand may too.
  void Step(UpdateKind kind, float scaledDelta, float unscaledDelta);

  // Takes a freshly built tween into the manager's care.
  Tween Add(const std::shared_ptr<detail::TweenCore>& core);
  Sequence AddSequence(const std::shared_ptr<detail::TweenCore>& core);

 private:
  void Sweep();

  Engine& _engine;
  int _frameSystem = 0;
  int _fixedSystem = 0;
  Ease _defaultEase = Ease::OutQuad;
  std::vector<std::shared_ptr<detail::TweenCore>> _tweens;
  int _stepping = 0;
};

}  // namespace engine
