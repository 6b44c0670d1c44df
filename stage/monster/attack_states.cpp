/*
 * Paces a kind's attacks on physics steps. StandBy, Prepare and Cooldown call Finish themselves,
 * which moves the machine along the ring wired by AttackCycle::Build, while SimpleAttack only sets
 * off the kind's attack.
 */
#include "stage/monster/attack_states.h"

#include "engine/core/engine.h"

namespace dusk {

namespace {
float StepLength() { return engine::Engine::Get().Time().fixedDeltaTime; }
}  // namespace

void StandBy::OnFixedUpdate() {
  if (_target.CanStartAttack()) Finish();
}

void Prepare::OnEnter() { _timer = _target.Stats().previousDelay; }

void Prepare::OnFixedUpdate() {
  _timer -= StepLength();
  // Strictly below 0: a delay of 0.5 with steps of 0.25 goes 0.25, 0, -0.25 and finishes on the
  // third step.
  if (_timer < 0) Finish();
}

void SimpleAttack::OnEnter() { _target.Attack(); }

void Cooldown::OnEnter() {
  const MonsterStats& stats = _target.Stats();
  // A multiplier of 0 or less would rest forever (or not at all); card levels start at 1.
  const float m = stats.speedMultiplier > 0 ? stats.speedMultiplier : 1.0f;
  // A cooltime of 3 at multiplier 1.5 rests 2 seconds.
  _timer = stats.cooltime / m;
}

void Cooldown::OnFixedUpdate() {
  _timer -= StepLength();
  if (_timer < 0) Finish();
}

void AttackCycle::Build(FSM& fsm, IMonsterVariation& kind, State& attackState) {
  standBy = std::make_unique<StandBy>(kind);
  prepare = std::make_unique<Prepare>(kind);
  cooldown = std::make_unique<Cooldown>(kind);
  fsm.AddTransition(*standBy, *prepare, FSM::FINISHED);
  fsm.AddTransition(*prepare, attackState, FSM::FINISHED);
  fsm.AddTransition(attackState, *cooldown, FSM::FINISHED);
  fsm.AddTransition(*cooldown, *standBy, FSM::FINISHED);
  fsm.SetInitialState(*standBy);
}

}  // namespace dusk
