#pragma once
// A faceless figure that vanishes and reappears beside its victim to strike it. It shrinks
// away into a thin line, waits out its wind-up unseen, and comes back on the floor next to
// the victim (or, when the victim got away meanwhile, where it vanished, going back to
// standing by without striking or resting). It stays beside its last victim until the hunt
// ends, then steps back to where it was placed.
#include <memory>

#include "engine/anim/animator.h"
#include "engine/core/handle.h"
#include "engine/core/math.h"
#include "engine/tween/tween.h"
#include "stage/monster/monster_kind.h"
#include "stage/monster/victim_ref.h"

namespace engine {
class Archive;
}

namespace dusk {

class Monster_SlenderMan final : public MonsterKind, public ISimpleAttacker {
 public:
  static constexpr int ATTACK_FAIL = 90;
  static constexpr const char* TRIGGER_ATTACK = "attack";
  // Seconds the figure takes to shrink away or grow back.
  static constexpr float VANISH_TIME = 0.15f;
  // How far from its victim it reappears, at most.
  static constexpr float REAPPEAR_RADIUS = 2;
  // Points drawn around the victim before one with floor under it is found, and how far
  // above and below the victim's feet the floor is looked for.
  static constexpr int REAPPEAR_TRIES = 6;
  static constexpr float FLOOR_PROBE = 1.0f;
  // The thin line the figure shrinks to.
  static constexpr engine::Vec3 VANISHED_SCALE{0, 0, 1.5f};

  void OnPlaced() override;
  void OnStartHunting() override;
  void OnFinishHunting() override;
  void Attack() override;
  void Serialize(engine::Archive& ar);

  // For tests and tools.
  bool IsInStandBy() const;
  bool IsTeleporting() const;
  bool IsAttacking() const;
  bool IsInCooldown() const;
  // Still on its way back to where it was placed.
  bool IsReturning() const { return _return.IsActive(); }
  const engine::Vec3& StartPoint() const { return _startPoint; }
  IVictim* LockedOnTarget() const { return lockedOnTarget.Get(); }
  engine::GameObject* Figure() const { return slenderManTransform.Get(); }
  engine::GameObject* Tentacle() const { return tentacleTransform.Get(); }
  const engine::Vec3& OriginalScale() const { return _originalScale; }
  int Strikes() const { return _strikes; }

 protected:
  void OnInitialize() override;

 private:
  class SlenderManTeleport final : public FixedUpdateState<Monster_SlenderMan> {
   public:
    using FixedUpdateState::FixedUpdateState;
    void OnEnter() override;
    void OnExit() override;

   private:
    void Reappear();
    engine::Vec3 _scaleAtEntry{1, 1, 1};
    engine::Sequence _tween;
  };

  engine::Vec3 ReappearPoint(const engine::Vec3& victim) const;
  void FaceTowards(const engine::Vec3& point);
  engine::Tween ScaleTentacle(float to, engine::Ease ease);
  bool IsIn(const State* state) const;

  engine::Handle<engine::GameObject> rendererTransform;
  engine::Handle<engine::GameObject> slenderManTransform;
  engine::Handle<engine::GameObject> tentacleTransform;
  engine::Handle<engine::Animator> animator;

  VictimRef lockedOnTarget;
  engine::Vec3 _startPoint{0, 0, 0};
  engine::Quat _startFacing{1, 0, 0, 0};
  engine::Vec3 _originalScale{1, 1, 1};
  engine::Sequence _return;
  int _strikes = 0;

  std::unique_ptr<StandBy> _standBy;
  SlenderManTeleport _teleport{*this};
  std::unique_ptr<SimpleAttack> _attack;
  std::unique_ptr<Cooldown> _cooldown;
};

}  // namespace dusk
