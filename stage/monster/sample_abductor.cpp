/*
 * Runs a monster through a cycle of standing by, attacking and cooling down, with its own attack
 * state built into that cycle. Entering the attack takes victims from the scanner, hands them to
 * the abductor and waits for the animation's completion signal, which finishes the state. The
 * three queries compare the machine's current state by address and answer false while it is absent
 * or stopped.
 */
#include "stage/monster/sample_abductor.h"

#include "engine/resources/archive.h"

namespace dusk {

void SampleAbductor::Serialize(engine::Archive& ar) {
  ar.Field("victimScanner", victimScanner);
  ar.Field("abductAttacker", abductAttacker);
  ar.Field("animator", animator);
  ar.Field("targetCount", targetCount);
}

void SampleAbductor::OnInitialize() {
  FindScanner();
  _cycle.Build(AddAttackMachine(), *this, _attack);
}

void SampleAbductor::OnSpeedMultiplierChanged(float multiplier) {
  if (engine::Animator* a = animator.Get()) a->SetFloat(PARAM_ATTACK_SPEED, multiplier);
}

bool SampleAbductor::IsInStandBy() const {
  const FixedUpdateFSM* fsm = AttackFsm();
  return fsm && fsm->IsRunning() && fsm->CurrentState() == _cycle.standBy.get();
}

bool SampleAbductor::IsAttacking() const {
  const FixedUpdateFSM* fsm = AttackFsm();
  return fsm && fsm->IsRunning() && fsm->CurrentState() == &_attack;
}

bool SampleAbductor::IsInCooldown() const {
  const FixedUpdateFSM* fsm = AttackFsm();
  return fsm && fsm->IsRunning() && fsm->CurrentState() == _cycle.cooldown.get();
}

void SampleAbductor::AbductAttack::OnEnter() {
  AbductAttacker* abductor = _target.Abductor();
  VictimScanner* scanner = _target.Scanner();
  if (!abductor || !abductor->AnimationCallback() || !scanner) {
    // Nothing would ever end the move: rest instead.
    Finish();
    return;
  }
  if (engine::Animator* a = _target.animator.Get())
    a->SetFloat(PARAM_ATTACK_SPEED, _target.Stats().speedMultiplier);
  // Subscribed before Attack, so a completion signalled during that call is not missed.
  _complete = abductor->AnimationCallback()->OnAttackAnimationComplete().First().Subscribe(
      [this](engine::rx::Unit) { Finish(); });
  abductor->Attack(scanner->GetTargets(_target.targetCount), _target.targetCount, _target.Stats());
}

// A completion still pending when the attack is left must not call Finish later.
void SampleAbductor::AbductAttack::OnExit() { _complete.Dispose(); }

}  // namespace dusk
