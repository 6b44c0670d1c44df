#pragma once
// Seizing at an animation's hit frame. The kind hands in its targets and sets the attack
// going; at the animation event "Attack" every target still targetable is attacked (Abduct),
// topped up from the scanner when fewer than the count remain. A victim the seizure killed is
// carried along under `abductParent` until "AttackAnimationComplete", then let go and made to
// disappear.
#include <cstdint>
#include <vector>

#include "engine/anim/animator.h"
#include "engine/core/handle.h"
#include "engine/core/object.h"
#include "engine/rx/rx.h"
#include "stage/monster/monster_stats.h"
#include "stage/monster/victim_ref.h"

namespace engine {
class Archive;
}

namespace dusk {

class VictimScanner;

// Next to the attacking animator: turns its events "Attack" and "AttackAnimationComplete"
// into streams. Makes the animator step with physics, so the hit frame lines up with the
// triggers of that step.
class AbductAttackerAnimationCallback final : public engine::Component,
                                              public engine::IAnimationEventReceiver {
 public:
  static constexpr const char* EVENT_ATTACK = "Attack";
  static constexpr const char* EVENT_ATTACK_ANIMATION_COMPLETE = "AttackAnimationComplete";

  engine::rx::Observable<engine::rx::Unit> OnAttack() const { return _onAttack.AsObservable(); }
  engine::rx::Observable<engine::rx::Unit> OnAttackAnimationComplete() const {
    return _onAttackAnimationComplete.AsObservable();
  }

  void Awake() override;
  void OnAnimationEvent(const engine::AnimationEvent& event) override;

 private:
  engine::rx::Subject<engine::rx::Unit> _onAttack;
  engine::rx::Subject<engine::rx::Unit> _onAttackAnimationComplete;
};

class AbductAttacker final : public engine::Component {
 public:
  static constexpr const char* TRIGGER_ATTACK = "Attack";

  // Stores the numbers and targets, subscribes once to the next "Attack" event and sets the
  // animator's trigger "Attack". Without an identifier a new one is drawn.
  void Attack(const std::vector<VictimRef>& targets, int targetCount, const MonsterStats& stats);
  void Attack(const std::vector<VictimRef>& targets, int targetCount, const MonsterStats& stats,
              int32_t attackGuid);

  AbductAttackerAnimationCallback* AnimationCallback() const {
    return abductAttackerAnimationCallback.Get();
  }
  engine::Animator* AttackAnimator() const { return attackAnimator.Get(); }
  engine::Transform* AbductParent() const;
  // Victims seized and not yet let go.
  size_t CarriedCount() const { return _carried.size(); }
  int32_t AttackGuid() const { return _attackGuid; }

  void OnDisable() override;
  void Serialize(engine::Archive& ar);

 private:
  void OnAttackEvent();
  void AttackOne(const VictimRef& victim);

  engine::Handle<engine::Animator> attackAnimator;
  engine::Handle<engine::GameObject> abductParent;
  engine::Handle<AbductAttackerAnimationCallback> abductAttackerAnimationCallback;
  engine::Handle<VictimScanner> victimScanner;

  int _damage = 0;
  int _targetCount = 0;
  std::vector<VictimRef> _targets;
  int32_t _attackGuid = 0;
  engine::rx::Disposable _attackSubscription;
  std::vector<VictimRef> _carried;
};

}  // namespace dusk
