#pragma once
// The plainest seizing kind: after its wind-up it grabs up to `targetCount` victims in reach
// through its AbductAttacker and rests once the seizing animation is over. It is the kind of
// the sample template that the monster base's tests and benchmark hunt with; the game's own
// kinds live in stage/monster/kinds.
#include "engine/anim/animator.h"
#include "engine/core/handle.h"
#include "stage/monster/abduct_attacker.h"
#include "stage/monster/monster_kind.h"

namespace engine {
class Archive;
}

namespace dusk {

class SampleAbductor final : public MonsterKind {
 public:
  static constexpr const char* PARAM_ATTACK_SPEED = "attackSpeed";

  int TargetCount() const { return targetCount; }
  AbductAttacker* Abductor() const { return abductAttacker.Get(); }
  bool IsInStandBy() const;
  bool IsAttacking() const;
  bool IsInCooldown() const;

  void Serialize(engine::Archive& ar);

 protected:
  void OnInitialize() override;
  void OnSpeedMultiplierChanged(float multiplier) override;

 private:
  class AbductAttack final : public FixedUpdateState<SampleAbductor> {
   public:
    using FixedUpdateState::FixedUpdateState;
    void OnEnter() override;
    void OnExit() override;

   private:
    engine::rx::Disposable _complete;
  };

  engine::Handle<AbductAttacker> abductAttacker;
  engine::Handle<engine::Animator> animator;
  int targetCount = 1;

  AttackCycle _cycle;
  AbductAttack _attack{*this};
};

}  // namespace dusk
