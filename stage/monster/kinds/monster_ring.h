#pragma once
// A figure that crawls out of a television and seizes victims through its abductor. The
// figure shows only in front of the screen.
#include "engine/anim/animator.h"
#include "engine/core/handle.h"
#include "engine/rx/rx.h"
#include "stage/monster/abduct_attacker.h"
#include "stage/monster/kinds/kind_support.h"
#include "stage/monster/monster_kind.h"

namespace engine {
class Archive;
}

namespace dusk {

// Tells the figure's renderer to show only what is in front of the screen point's forward
// axis (both vectors with 0 as fourth component).
void ShowOnlyInFrontOfScreen(engine::GameObject* renderer, engine::GameObject* screenPoint);

class Monster_Ring final : public MonsterKind {
 public:
  static constexpr const char* PARAM_ATTACK_SPEED = "attackSpeed";

  void OnPlaced() override;
  void Serialize(engine::Archive& ar);

  // For tests and tools.
  bool IsInStandBy() const;
  bool IsAttacking() const;
  bool IsInCooldown() const;
  AbductAttacker* Abductor() const { return abductAttacker.Get(); }
  engine::GameObject* AttackObject() const { return attackGo.Get(); }
  int MaxTargetCount() const { return maxTargetCount; }

 protected:
  void OnInitialize() override;

 private:
  class Attack_Ring final : public FixedUpdateState<Monster_Ring> {
   public:
    using FixedUpdateState::FixedUpdateState;
    void OnEnter() override;
  };

  bool IsIn(const State* state) const;

  engine::Handle<engine::GameObject> attackGo;
  engine::Handle<AbductAttacker> abductAttacker;
  engine::Handle<AbductAttackerAnimationCallback> abductAttackerAnimationCallback;
  engine::Handle<engine::Animator> animator;
  engine::Handle<engine::GameObject> figureRenderer;
  engine::Handle<engine::GameObject> tvScreenPoint;
  int maxTargetCount = 1;
  engine::rx::Disposable _complete;

  AttackCycle _cycle;
  Attack_Ring _attack{*this};
};

}  // namespace dusk
