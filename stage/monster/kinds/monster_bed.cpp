/*
 * Runs the bed's attack as one timed sequence: the hand moves to where the victim stood, strikes
 * those inside its box, waits, and returns while the dead shrink. The attack state starts the
 * sequence, and the sequence's last step finishes the state, so the cooldown cannot begin before
 * the hand is home. Seize fills _victimsInHand, and the closing step empties it after making the
 * dead disappear. Disabling the bed completes the sequence at once, so the same clean-up still
 * runs.
 */
#include "stage/monster/kinds/monster_bed.h"

#include <array>

#include "engine/core/log.h"
#include "engine/physics/collider.h"
#include "engine/physics/physics_world.h"
#include "engine/resources/archive.h"
#include "engine/tween/tweens.h"
#include "stage/environment/curve_field.h"
#include "stage/monster/attack_guid.h"
#include "stage/monster/kinds/kind_support.h"

namespace dusk {

Monster_Bed::Monster_Bed()
    : handMoveForwardEase(engine::AnimationCurve::Linear(0, 0, 1, 0.5f)),
      handMoveReturnEase(engine::AnimationCurve::Linear(0, 0, 1, 0.5f)) {}

void Monster_Bed::Serialize(engine::Archive& ar) {
  ar.Field("hand", hand);
  ar.Field("victimsParent", victimsParent);
  ar.Field("handAnimator", handAnimator);
  ar.Field("bedAnimator", bedAnimator);
  ar.Field("handMoveForwardTime", handMoveForwardTime);
  ar.Field("handForwardWaitTime", handForwardWaitTime);
  ar.Field("handReturnTime", handReturnTime);
  ar.Field("handMoveForwardEase", handMoveForwardEase);
  ar.Field("handMoveReturnEase", handMoveReturnEase);
  ar.Field("victimScanner", victimScanner);
}

engine::Transform* Monster_Bed::Hand() const {
  engine::GameObject* h = hand.Get();
  return h ? &h->transform() : nullptr;
}

engine::Transform* Monster_Bed::VictimsParent() const {
  engine::GameObject* p = victimsParent.Get();
  return p ? &p->transform() : nullptr;
}

void Monster_Bed::OnInitialize() {
  if (engine::Transform* h = Hand()) {
    // The rest pose as built in the template; attacks take their height from it and end by
    // restoring it.
    _handInitialLocalPosition = h->LocalPosition();
    _handInitialLocalRotation = h->LocalRotation();
    if (!h->gameObject().GetComponent<engine::BoxCollider>())
      engine::Log::Error("[Monster_Bed] the hand of " + gameObject().Name() +
                         " has no box collider; it reaches out but seizes nobody.");
  } else {
    engine::Log::Error("[Monster_Bed] " + gameObject().Name() + " has no hand; it never seizes.");
  }
  FindScanner();
  if (engine::Transform* h = Hand()) {
    h->SetLocalPosition(_handInitialLocalPosition);
    h->SetLocalRotation(_handInitialLocalRotation);
  }
  _cycle.Build(AddAttackMachine(), *this, _attack);
}

// The layer mask is Nothing until this call, so a bed has to be placed before its hand can find
// visitors.
void Monster_Bed::OnPlaced() {
  _victimLayerMask = engine::LayerMask::Of(engine::kLayerVisitor);
  if (engine::Animator* a = bedAnimator.Get()) a->SetTrigger(TRIGGER_APPEAR);
}

void Monster_Bed::Attack_Bed::OnEnter() {
  VictimScanner* scanner = _target.Scanner();
  IVictim* victim = scanner ? scanner->GetTarget() : nullptr;
  // Nobody to reach for (or no hand to reach with): rest the cooldown.
  if (!victim || !_target.Hand()) {
    Finish();
    return;
  }
  _target.StartAttack(*victim);
}

// Needs a hand, which the attack state checks before calling.
void Monster_Bed::StartAttack(IVictim& target) {
  engine::Transform& h = *Hand();
  _victimsInHand.clear();
  // The last attack shrank this parent to zero; without the reset, the next dead hung on it would
  // have no usable scale.
  if (engine::Transform* p = VictimsParent()) p->SetLocalScale(engine::Vec3(1));

  const engine::Vec3 victimPosition = target.Transform().Position();
  h.LookAt(victimPosition);
  // The move works in the space of the hand's parent, so the world position is converted first.
  // Keeping the rest height makes the hand slide level. The goal is fixed here, and a victim that
  // runs on is not followed.
  engine::Vec3 reach =
      h.Parent() ? h.Parent()->InverseTransformPoint(victimPosition) : victimPosition;
  reach.y = _handInitialLocalPosition.y;

  // Times are divided by this, so at 2 the reach takes 0.15 s instead of 0.3 and the wait 0.1 s
  // instead of 0.2. Zero or a negative value counts as 1, which avoids a division by zero.
  const float m = _stats.speedMultiplier > 0 ? _stats.speedMultiplier : 1.0f;
  // Two sequences must not drive the same hand.
  _attackSequence.Kill();
  engine::Sequence seq = engine::Tweens::NewSequence();
  // The steps below hold a pointer to this bed, hence the link to its object. Fixed updates keep
  // the hand's moves in step with the physics query in Seize.
  seq.SetUpdate(engine::UpdateKind::Fixed).SetLink(gameObject());
  seq.AppendCallback([this] {
    if (engine::Animator* a = handAnimator.Get()) a->SetTrigger(TRIGGER_ATTACK);
  });
  seq.Append(
      engine::Tweens::LocalMove(h, reach, handMoveForwardTime / m).SetEase(handMoveForwardEase));
  seq.AppendCallback([this] { Seize(); });
  seq.AppendInterval(handForwardWaitTime / m);
  seq.Append(engine::Tweens::LocalMove(h, _handInitialLocalPosition, handReturnTime)
                 .SetEase(handMoveReturnEase));
  if (engine::Transform* p = VictimsParent())
    seq.Join(engine::Tweens::Scale(*p, 0.0f, handReturnTime / m));
  seq.AppendCallback([this] { EndAttack(); });
  _attackSequence = seq;
}

void Monster_Bed::Seize() {
  // A bed being put away completes its move without closing its hand on anyone.
  if (!IsActiveAndEnabled()) return;
  engine::Transform* h = Hand();
  auto* box = h ? h->gameObject().GetComponent<engine::BoxCollider>() : nullptr;
  if (!box) return;  // reported when the bed was made
  std::array<engine::Collider*, SEIZE_CAPACITY> found{};
  // The box is twice the hand's collider each way, so a hand that arrives a little off still
  // closes on the victim it aimed at. The centre offset is taken unrotated.
  const int count = engine::Physics().OverlapBox(h->Position() + box->Center(), box->Size(),
                                                 h->Rotation(), found.data(), SEIZE_CAPACITY,
                                                 _victimLayerMask, /*hitTriggers=*/true);
  // Only those that can be attacked now are taken, so one that no longer can be after the blow is
  // treated as killed. The list is complete before the first blow, which may alter the colliders.
  for (const VictimRef& v : kinds::VictimsOf(found.data(), count))
    if (v.IsTargetable()) _victimsInHand.push_back(v);
  for (const VictimRef& v : _victimsInHand) {
    IVictim* victim = v.Get();
    if (!victim) continue;
    victim->TakeAttack(
        AttackData(&h->gameObject(), _stats.damage, MonsterAttackType::Abduct, DrawAttackGuid()));
    // The dead travel back with the hand and shrink away under the bed.
    if (!v.IsTargetable() && v.Exists())
      if (engine::Transform* p = VictimsParent()) victim->Transform().SetParent(p, true);
  }
}

void Monster_Bed::EndAttack() {
  if (engine::Transform* h = Hand()) {
    // The return move brings back only the position; the rotation set by LookAt is undone here.
    h->SetLocalPosition(_handInitialLocalPosition);
    h->SetLocalRotation(_handInitialLocalRotation);
  }
  DisappearDeadInHand();
  // A machine stopped meanwhile (or started afresh since) is left as it is.
  if (IsAttacking()) _attack.Finish();
}

// Victims that survived are simply dropped from the list. Clearing it makes a second call
// harmless, which OnDisable relies on when the completed sequence has already been through here.
void Monster_Bed::DisappearDeadInHand() {
  for (const VictimRef& v : _victimsInHand)
    if (v.Exists() && !v.IsTargetable()) kinds::LetGoAndDisappear(v);
  _victimsInHand.clear();
}

void Monster_Bed::OnDisable() {
  // Completing runs the sequence's last step, which lets go of the dead in the hand.
  engine::Sequence seq = _attackSequence;
  // The member is emptied before the kill, so steps run by the completion find no sequence still
  // stored.
  _attackSequence = engine::Sequence();
  seq.Kill(/*complete=*/true);
  DisappearDeadInHand();
}

// Also false while the machine is not yet built or is stopped, which keeps EndAttack from
// finishing a state that is not running.
bool Monster_Bed::IsIn(const State* state) const {
  const FixedUpdateFSM* fsm = AttackFsm();
  return fsm && fsm->IsRunning() && fsm->CurrentState() == state;
}
bool Monster_Bed::IsInStandBy() const { return IsIn(_cycle.standBy.get()); }
bool Monster_Bed::IsAttacking() const { return IsIn(&_attack); }
bool Monster_Bed::IsInCooldown() const { return IsIn(_cycle.cooldown.get()); }

}  // namespace dusk
