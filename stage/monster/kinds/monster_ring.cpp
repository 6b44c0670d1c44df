/*
 * Plays an attack that leaves the seizing to a separate abductor and lasts until that abductor's
 * animation reports its end. Entering the attack state shows the attack object, subscribes to the
 * completion event and hands over the scanner's targets. The completion callback finishes the
 * state if it is still the current one and hides the attack object either way. Apart from this
 * cycle, placing the monster gives the figure's renderer the position and direction of the screen.
 */
#include "stage/monster/kinds/monster_ring.h"

#include "engine/core/log.h"
#include "engine/resources/archive.h"

namespace dusk {

void ShowOnlyInFrontOfScreen(engine::GameObject* renderer, engine::GameObject* screenPoint) {
  if (!renderer || !screenPoint) return;
  // The component is added on the first call and reused afterwards, so placing the monster again
  // only overwrites the two vectors.
  auto* halfSpace = renderer->GetComponent<VisibleHalfSpace>();
  if (!halfSpace) halfSpace = &renderer->AddComponent<VisibleHalfSpace>();
  const engine::Transform& screen = screenPoint->transform();
  // Both vectors are world-space values read at this moment; a screen that moves later needs
  // another call.
  halfSpace->SetVector(VisibleHalfSpace::VISIBLE_WORLD_POINT, engine::Vec4(screen.Position(), 0));
  halfSpace->SetVector(VisibleHalfSpace::VISIBLE_VECTOR, engine::Vec4(screen.Forward(), 0));
}

void Monster_Ring::Serialize(engine::Archive& ar) {
  ar.Field("attackGo", attackGo);
  ar.Field("abductAttacker", abductAttacker);
  ar.Field("abductAttackerAnimationCallback", abductAttackerAnimationCallback);
  ar.Field("animator", animator);
  ar.Field("figureRenderer", figureRenderer);
  ar.Field("tvScreenPoint", tvScreenPoint);
  ar.Field("maxTargetCount", maxTargetCount);
  ar.Field("victimScanner", victimScanner);
}

void Monster_Ring::OnInitialize() {
  if (engine::GameObject* go = attackGo.Get()) go->SetActive(false);
  FindScanner();
  // Only reported here: Attack_Ring::OnEnter tests the same handles each time and finishes at
  // once, so the cycle keeps turning.
  if (!abductAttacker.Get() || !abductAttackerAnimationCallback.Get())
    engine::Log::Error("[Monster_Ring] " + gameObject().Name() +
                       " lacks its abductor or the abductor's animation callback; it only rests.");
  _cycle.Build(AddAttackMachine(), *this, _attack);
}

void Monster_Ring::OnPlaced() {
  ShowOnlyInFrontOfScreen(figureRenderer.Get(), tvScreenPoint.Get());
}

void Monster_Ring::Attack_Ring::OnEnter() {
  Monster_Ring& ring = _target;
  AbductAttacker* abductor = ring.abductAttacker.Get();
  AbductAttackerAnimationCallback* callback = ring.abductAttackerAnimationCallback.Get();
  VictimScanner* scanner = ring.Scanner();
  if (!abductor || !callback || !scanner) {
    // Nothing would ever end the move (reported when the monster was made): rest instead.
    Finish();
    return;
  }
  if (engine::GameObject* go = ring.attackGo.Get()) go->SetActive(true);
  if (engine::Animator* a = ring.animator.Get())
    a->SetFloat(PARAM_ATTACK_SPEED, ring._stats.speedMultiplier);
  // Kept past a stop of the machine: the figure still goes back into the screen, and the
  // closing call then finds the machine elsewhere and leaves it be.
  engine::Handle<engine::Component> self = ring.GetHandle();
  // Drops a subscription left from an earlier attack, so one completion does not run two
  // callbacks.
  ring._complete.Dispose();
  ring._complete = engine::rx::AddTo(
      callback->OnAttackAnimationComplete().First().Subscribe([self](engine::rx::Unit) {
        auto* r = static_cast<Monster_Ring*>(self.Get());
        if (!r) return;
        if (r->IsAttacking()) r->_attack.Finish();
        if (engine::GameObject* go = r->attackGo.Get()) go->SetActive(false);
      }),
      ring);
  // Comes last, so the attack object is active and the completion callback is in place even if the
  // abductor reports back during this call.
  abductor->Attack(scanner->GetTargets(ring.maxTargetCount), ring.maxTargetCount, ring._stats);
}

// States are compared by address, and a stopped machine counts as being in none of them. The
// completion callback relies on this to leave such a machine alone.
bool Monster_Ring::IsIn(const State* state) const {
  const FixedUpdateFSM* fsm = AttackFsm();
  return fsm && fsm->IsRunning() && fsm->CurrentState() == state;
}
bool Monster_Ring::IsInStandBy() const { return IsIn(_cycle.standBy.get()); }
bool Monster_Ring::IsAttacking() const { return IsIn(&_attack); }
bool Monster_Ring::IsInCooldown() const { return IsIn(_cycle.cooldown.get()); }

}  // namespace dusk
