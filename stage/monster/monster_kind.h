#pragma once
// The common part of the monster kinds: the kind's live copy of the stats, its victim
// scanner and its physics-stepped attack machine, started and stopped with the hunting.
// A kind derives from this, builds its machine in OnInitialize and overrides what it does
// differently (see the top of monster.h).
#include "engine/core/handle.h"
#include "engine/core/object.h"
#include "framework/fsm.h"
#include "stage/monster/attack_states.h"
#include "stage/monster/monster_variation.h"
#include "stage/monster/victim_scanner.h"

namespace dusk {

class Monster;

class MonsterKind : public engine::Component, public IMonsterVariation {
 public:
  // ------------------------------------------------------------------ IMonsterVariation
  const MonsterStats& Stats() const override { return _stats; }
  // Keeps the stats (speed multiplier 1) and calls OnInitialize.
  void Initialize(const MonsterStats& stats) final;
  // Stores the multiplier and calls OnSpeedMultiplierChanged.
  void SetSpeedMultiplier(float multiplier) final;
  void OnPlaced() override {}
  // Start and stop the attack machine, if the kind made one.
  void OnStartHunting() override;
  void OnFinishHunting() override;
  // The scanner's HaveTarget(); false without a scanner.
  bool CanStartAttack() override;

  // ------------------------------------------------------------------ for kinds and tests
  VictimScanner* Scanner() const { return _scanner.Get(); }
  FixedUpdateFSM* AttackFsm() const { return _attackFsm.Get(); }
  // The Monster on this object, if any.
  Monster* OwnerMonster() const;

 protected:
  virtual void OnInitialize() {}
  // Kinds that pass the multiplier to an animator ("attackSpeed") do it here.
  virtual void OnSpeedMultiplierChanged(float multiplier) { (void)multiplier; }

  // The scanner set on the template (`victimScanner`), else the first one on this object or
  // below it, inactive ones included. Reports a template without one.
  VictimScanner* FindScanner();
  // Adds the kind's physics-stepped machine to this object (once) and returns it; build the
  // states into it (AttackCycle::Build) and the machine is started by OnStartHunting.
  FixedUpdateFSM& AddAttackMachine();
  // Raises an event on the attack machine (FINISHED, a cancel id); ignored without one.
  void RaiseAttackEvent(int eventId);

  MonsterStats _stats;
  // Authored on templates whose scanner is not below the kind; kinds serialise it as
  // "victimScanner" in their own Serialize.
  engine::Handle<VictimScanner> victimScanner;
  engine::Handle<VictimScanner> _scanner;
  engine::Handle<FixedUpdateFSM> _attackFsm;
};

}  // namespace dusk
