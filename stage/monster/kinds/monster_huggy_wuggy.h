#pragma once
// A tall figure that keeps turning towards the victim it has its eye on and strikes with its
// long arms, one victim per hit frame of its attack.
#include <vector>

#include "engine/anim/animator.h"
#include "engine/core/handle.h"
#include "engine/rx/rx.h"
#include "stage/monster/attack_types.h"
#include "stage/monster/kinds/kind_support.h"
#include "stage/monster/monster_kind.h"
#include "stage/monster/victim_ref.h"

namespace engine {
class Archive;
}

namespace dusk {

class Monster_HuggyWuggy final : public MonsterKind {
 public:
  static constexpr const char* PARAM_ATTACK_SPEED = "attackSpeed";
  static constexpr const char* PARAM_FREEZE = "freeze";
  static constexpr const char* TRIGGER_ATTACK = "attack";
  static constexpr const char* EVENT_HIT = "Hit";
  // How far the figure turns towards its look point each frame.
  static constexpr float TURN_PER_FRAME = 0.1f;

  void OnPlaced() override;
  void OnStartHunting() override;
  void OnFinishHunting() override;
  void Update() override;
  void Serialize(engine::Archive& ar);

  // For tests and tools.
  bool IsInStandBy() const;
  bool IsAttacking() const;
  bool IsInCooldown() const;
  bool IsHunting() const { return _isHunting; }
  const engine::Vec3& LookAtPosition() const { return _targetLookAtPosition; }
  float AttackTimeLeft() const { return _attack.TimeLeft(); }
  void OnHit();

 protected:
  void OnInitialize() override;
  void OnSpeedMultiplierChanged(float multiplier) override;

 private:
  class Attack_HuggyWuggy final : public FixedUpdateState<Monster_HuggyWuggy> {
   public:
    using FixedUpdateState::FixedUpdateState;
    void OnEnter() override;
    void OnFixedUpdate() override;
    float TimeLeft() const { return _timer; }
    void Strike();

   private:
    float _timer = 0;
    int _hitsLeft = 0;
    std::vector<VictimRef> _targets;
  };

  void LookAtVictim(IVictim& victim);
  void SetFreeze(bool freeze);
  bool IsIn(const State* state) const;

  engine::Handle<engine::Animator> animator;
  engine::Handle<MonsterAnimationCallback> huggyWuggyAnimationCallback;
  engine::Handle<engine::GameObject> rendererTransform;
  MonsterAttackType attackType = MonsterAttackType::Hit;
  engine::Handle<engine::GameObject> attackWeapon;
  float attackAnimationLength = 1.0f;
  int targetCount = 1;

  bool _isHunting = false;
  engine::Vec3 _targetLookAtPosition{0};

  AttackCycle _cycle;
  Attack_HuggyWuggy _attack{*this};
};

}  // namespace dusk
