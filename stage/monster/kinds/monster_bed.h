#pragma once
// A bed whose hand shoots out from under it: the hand aims at one victim, seizes everyone
// inside its box when it gets there, and draws the dead back under the bed, where they shrink
// away.
#include <vector>

#include "engine/anim/animator.h"
#include "engine/core/handle.h"
#include "engine/physics/layers.h"
#include "engine/tween/curve.h"
#include "engine/tween/tween.h"
#include "stage/monster/monster_kind.h"
#include "stage/monster/victim_ref.h"

namespace engine {
class Archive;
}

namespace dusk {

class Monster_Bed final : public MonsterKind {
 public:
  static constexpr const char* TRIGGER_ATTACK = "Attack";
  static constexpr const char* TRIGGER_APPEAR = "Appear";
  static constexpr int SEIZE_CAPACITY = 16;

  Monster_Bed();

  void OnPlaced() override;
  void OnDisable() override;
  void Serialize(engine::Archive& ar);

  // For tests and tools.
  bool IsInStandBy() const;
  bool IsAttacking() const;
  bool IsInCooldown() const;
  const std::vector<VictimRef>& VictimsInHand() const { return _victimsInHand; }
  engine::Transform* Hand() const;
  engine::Transform* VictimsParent() const;

 protected:
  void OnInitialize() override;

 private:
  class Attack_Bed final : public FixedUpdateState<Monster_Bed> {
   public:
    using FixedUpdateState::FixedUpdateState;
    void OnEnter() override;
  };

  void StartAttack(IVictim& target);
  void Seize();
  void EndAttack();
  void DisappearDeadInHand();
  bool IsIn(const State* state) const;

  engine::Handle<engine::GameObject> hand;
  engine::Handle<engine::GameObject> victimsParent;
  engine::Handle<engine::Animator> handAnimator;
  engine::Handle<engine::Animator> bedAnimator;
  float handMoveForwardTime = 0.3f;
  float handForwardWaitTime = 0.2f;
  float handReturnTime = 0.4f;
  engine::AnimationCurve handMoveForwardEase;
  engine::AnimationCurve handMoveReturnEase;

  engine::Vec3 _handInitialLocalPosition{0};
  engine::Quat _handInitialLocalRotation{1, 0, 0, 0};
  engine::LayerMask _victimLayerMask = engine::LayerMask::Nothing();
  engine::Sequence _attackSequence;
  std::vector<VictimRef> _victimsInHand;

  AttackCycle _cycle;
  Attack_Bed _attack{*this};
};

}  // namespace dusk
