#pragma once
// The engine service that steps every running animator: Normal and UnscaledTime ones once a
// frame after the Update systems (routines, tweens) that may have set their parameters,
// AnimatePhysics ones once per physics step after the FixedUpdates. Animators join when
// enabled and leave when disabled; reach it with Engine::Service<AnimatorSystem>().
#include <cstddef>
#include <cstdint>
#include <vector>

#include "engine/core/engine.h"

namespace engine {

class Animator;
enum class AnimatorUpdateMode : uint8_t;

class AnimatorSystem final : public EngineService {
 public:
  // After the other Update and FixedStep systems, which run at order 0.
  static constexpr int kSystemOrder = 100;

  explicit AnimatorSystem(Engine& engine);
  ~AnimatorSystem() override;

  // One step of every animator of `mode`, in the order they joined. The engine's systems
  // call it; tools that drive time by hand may too.
  void Step(AnimatorUpdateMode mode, float deltaSeconds);
  size_t Count(AnimatorUpdateMode mode) const;
  // Off for a run that never draws (headless play): animators in CullUpdateTransforms mode
  // then leave their parts where they are until someone needs them (Animator::SyncPose).
  // Turned on again, every animator that owes a pose puts it on at once. On by default.
  void SetPoseWritesWanted(bool wanted);
  bool PoseWritesWanted() const { return _poseWritesWanted; }

 private:
  friend class Animator;
  static constexpr int kLists = 3;

  void Add(Animator& animator);
  void Remove(Animator& animator);
  void Compact(int list);

  Engine& _engine;
  int _frameSystem = 0;
  int _fixedSystem = 0;
  std::vector<Animator*> _lists[kLists];
  bool _holey[kLists] = {false, false, false};
  int _passes = 0;
  bool _poseWritesWanted = true;
};

}  // namespace engine
