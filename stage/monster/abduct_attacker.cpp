/*
 * Runs a seizing attack in stages driven by animation events: Attack only stores its input and
 * sets the trigger, and damage is dealt once the callback component relays the hit frame.
 * OnAttackEvent then spends the target count, and AttackOne puts each victim it kills into
 * _carried, with a separate subscription that releases it when the animation completes. OnDisable
 * drops the pending hit and releases whatever is still carried.
 */
#include "stage/monster/abduct_attacker.h"

#include <algorithm>

#include "engine/resources/archive.h"
#include "stage/monster/attack_guid.h"
#include "stage/monster/attack_types.h"
#include "stage/monster/victim_scanner.h"

namespace dusk {

// ---------------------------------------------------------------- animation callback

void AbductAttackerAnimationCallback::Awake() {
  if (auto* animator = gameObject().GetComponent<engine::Animator>())
    animator->SetUpdateMode(engine::AnimatorUpdateMode::AnimatePhysics);
}

void AbductAttackerAnimationCallback::OnAnimationEvent(const engine::AnimationEvent& event) {
  if (event.name == EVENT_ATTACK)
    _onAttack.OnNext();
  else if (event.name == EVENT_ATTACK_ANIMATION_COMPLETE)
    _onAttackAnimationComplete.OnNext();
}

// ---------------------------------------------------------------- abductor

void AbductAttacker::Serialize(engine::Archive& ar) {
  ar.Field("attackAnimator", attackAnimator);
  ar.Field("abductParent", abductParent);
  ar.Field("abductAttackerAnimationCallback", abductAttackerAnimationCallback);
  ar.Field("victimScanner", victimScanner);
}

engine::Transform* AbductAttacker::AbductParent() const {
  engine::GameObject* parent = abductParent.Get();
  return parent ? &parent->transform() : nullptr;
}

void AbductAttacker::Attack(const std::vector<VictimRef>& targets, int targetCount,
                            const MonsterStats& stats) {
  Attack(targets, targetCount, stats, DrawAttackGuid());
}

void AbductAttacker::Attack(const std::vector<VictimRef>& targets, int targetCount,
                            const MonsterStats& stats, int32_t attackGuid) {
  _damage = stats.damage;
  _targetCount = targetCount;
  // Copied, because the list is read only at the hit frame, when the caller's vector may have
  // changed or gone.
  _targets = targets;
  _attackGuid = attackGuid;
  // One seizure per attack: an attack set going again before the hit frame replaces it.
  _attackSubscription.Dispose();
  if (AbductAttackerAnimationCallback* callback = abductAttackerAnimationCallback.Get()) {
    // The subscription captures a handle instead of `this`, so an event that arrives after the
    // attacker is gone resolves to null and does nothing.
    engine::Handle<engine::Component> self = GetHandle();
    _attackSubscription = callback->OnAttack().First().Subscribe([self](engine::rx::Unit) {
      if (auto* attacker = static_cast<AbductAttacker*>(self.Get())) attacker->OnAttackEvent();
    });
    engine::rx::AddTo(_attackSubscription, *this);
  }
  if (engine::Animator* animator = attackAnimator.Get()) animator->SetTrigger(TRIGGER_ATTACK);
}

void AbductAttacker::OnAttackEvent() {
  int attacked = 0;
  for (const VictimRef& v : _targets) {
    if (attacked >= _targetCount) break;
    if (!v.IsTargetable()) continue;
    AttackOne(v);
    ++attacked;
  }
  if (attacked < _targetCount) {
    if (VictimScanner* scanner = victimScanner.Get()) {
      // Asks for the full count, not the shortfall, because results already in _targets are
      // skipped so that nobody is hit twice. With a count of 3 and A and B hit above, a scan
      // returning A, B, C still yields C as the third.
      for (const VictimRef& v : scanner->GetTargets(_targetCount)) {
        if (attacked >= _targetCount) break;
        if (!v.IsTargetable()) continue;
        if (std::find(_targets.begin(), _targets.end(), v) != _targets.end()) continue;
        AttackOne(v);
        ++attacked;
      }
    }
  }
  _targets.clear();
}

void AbductAttacker::AttackOne(const VictimRef& ref) {
  // Relies on the caller having checked IsTargetable, as both loops in OnAttackEvent do: the
  // victim is used without a null test.
  IVictim* victim = ref.Get();
  victim->TakeAttack(AttackData(&gameObject(), _damage, MonsterAttackType::Abduct, _attackGuid));
  // The same test after the hit tells the outcome: still targetable means alive, while no longer
  // targetable but existing means seized.
  if (ref.IsTargetable()) return;  // it survived
  if (!ref.Exists()) return;
  engine::Transform* parent = AbductParent();
  if (parent) victim->Transform().SetParent(parent, true);
  _carried.push_back(ref);
  AbductAttackerAnimationCallback* callback = abductAttackerAnimationCallback.Get();
  if (!callback) {
    // Nothing will ever say the carrying is over: let it go at once rather than hold it.
    if (parent) victim->Transform().SetParent(nullptr, true);
    victim->Disappear();
    std::erase(_carried, ref);
    return;
  }
  engine::Handle<engine::Component> self = GetHandle();
  engine::rx::AddTo(
      callback->OnAttackAnimationComplete().First().Subscribe([self, ref](engine::rx::Unit) {
        auto* attacker = static_cast<AbductAttacker*>(self.Get());
        // Taken off the list before Disappear, so a later OnDisable does not release this victim
        // again. The victim is let go even if the attacker no longer exists.
        if (attacker) std::erase(attacker->_carried, ref);
        if (IVictim* v = ref.Get()) {
          v->Transform().SetParent(nullptr, true);
          v->Disappear();
        }
      }),
      *this);
}

void AbductAttacker::OnDisable() {
  // The seizure in flight is called off. What is carried is let go and gone: hidden with
  // the monster it would be destroyed with it, and it belongs to its wave, not to us.
  _attackSubscription.Dispose();
  // Emptying the member first means that code run by Disappear sees nothing carried and cannot
  // change the vector being walked.
  std::vector<VictimRef> carried = std::move(_carried);
  _carried.clear();
  for (const VictimRef& v : carried) {
    IVictim* victim = v.Get();
    if (!victim) continue;
    // A victim already being destroyed is not reparented, but is still told to disappear.
    if (!victim->Transform().gameObject().IsDestroying())
      victim->Transform().SetParent(nullptr, true);
    victim->Disappear();
  }
}

}  // namespace dusk
