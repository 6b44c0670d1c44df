#pragma once
// The effects placing a monster shows. One-shot effects go out on the bus for the effect
// player; a held effect (the merge hint on a slot, the level-up pointer over a monster) is an
// anchor object in the house that the effect stands on and ends with.
#include "engine/core/handle.h"
#include "engine/core/math.h"
#include "engine/core/object.h"

namespace dusk {

class IDeployEffects {
 public:
  virtual ~IDeployEffects() = default;
  // A one-shot effect attached to `at`, optionally with its own sound.
  virtual void PlayOn(int effectId, engine::Transform& at, bool withSound) = 0;
  // A one-shot effect standing at a point of the house.
  virtual void PlayAt(int effectId, const engine::Vec3& position) = 0;
  // A held effect, kept until stopped; an empty handle when it cannot be shown.
  virtual engine::Handle<engine::GameObject> Start(int effectId, const engine::Vec3& position,
                                                   const engine::Quat& rotation) = 0;
  // Ends a held effect; an ended or empty one is left alone.
  virtual void Stop(engine::Handle<engine::GameObject>& effect) = 0;
};

// Publishes the one-shots as PlayFX and makes each held effect an anchor object named
// "Effect <id>" in the given scene, announced with PlayFX parented to it, with a glowing disc
// of its own (its child "Glow").
class BusDeployEffects final : public IDeployEffects {
 public:
  static constexpr float GLOW_SIZE = 0.9f;
  static constexpr float GLOW_THICKNESS = 0.02f;
  static constexpr float GLOW_LIFT = 0.05f;
  static constexpr engine::Color GLOW_COLOR{1.0f, 0.84f, 0.3f, 0.55f};

  explicit BusDeployEffects(engine::Scene& scene) : _scene(scene) {}
  void PlayOn(int effectId, engine::Transform& at, bool withSound) override;
  void PlayAt(int effectId, const engine::Vec3& position) override;
  engine::Handle<engine::GameObject> Start(int effectId, const engine::Vec3& position,
                                           const engine::Quat& rotation) override;
  void Stop(engine::Handle<engine::GameObject>& effect) override;

 private:
  engine::Scene& _scene;
};

}  // namespace dusk
