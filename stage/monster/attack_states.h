#pragma once
// The attack cycle most kinds build their physics-stepped attack machine from:
//
//   StandBy --FINISHED--> Prepare --FINISHED--> <attack state> --FINISHED--> Cooldown
//      ^                                                                        |
//      +-------------------------------FINISHED---------------------------------+
//
// StandBy waits until the kind can attack; Prepare is the wind-up (previousDelay, never
// shortened by the card level); the attack state is the kind's own (or SimpleAttack, which
// hands over to ISimpleAttacker::Attack); Cooldown rests cooltime / speedMultiplier.
// Timers count down by the physics step length, the entry step included, and finish once
// below 0.
#include <memory>

#include "framework/fsm.h"
#include "stage/monster/monster_variation.h"

namespace dusk {

class StandBy final : public FixedUpdateState<IMonsterVariation> {
 public:
  using FixedUpdateState::FixedUpdateState;
  void OnFixedUpdate() override;
};

class Prepare final : public FixedUpdateState<IMonsterVariation> {
 public:
  using FixedUpdateState::FixedUpdateState;
  void OnEnter() override;
  void OnFixedUpdate() override;
  float Timer() const { return _timer; }

 private:
  float _timer = 0;
};

class SimpleAttack final : public FixedUpdateState<ISimpleAttacker> {
 public:
  using FixedUpdateState::FixedUpdateState;
  void OnEnter() override;
};

class Cooldown final : public FixedUpdateState<IMonsterVariation> {
 public:
  using FixedUpdateState::FixedUpdateState;
  void OnEnter() override;
  void OnFixedUpdate() override;
  float Timer() const { return _timer; }

 private:
  float _timer = 0;
};

// The usual machine of a kind, owned by the kind. Build wires StandBy -> Prepare -> attack
// -> Cooldown -> StandBy on FINISHED into `fsm` and makes StandBy initial; a kind adds its
// own cancel transitions afterwards (attack -> StandBy on its cancel id, say).
struct AttackCycle {
  std::unique_ptr<StandBy> standBy;
  std::unique_ptr<Prepare> prepare;
  std::unique_ptr<Cooldown> cooldown;

  void Build(FSM& fsm, IMonsterVariation& kind, State& attackState);
};

}  // namespace dusk
