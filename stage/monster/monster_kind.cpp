/*
 * Holds a kind's own stats and ties its attack machine to the hunting. Initialize calls
 * OnInitialize, where the derived kind is expected to find its scanner and add its machine.
 * Without a machine, starting, stopping and raising events do nothing.
 */
#include "stage/monster/monster_kind.h"

#include "engine/core/format.h"
#include "engine/core/log.h"
#include "stage/monster/monster.h"

namespace dusk {

void MonsterKind::Initialize(const MonsterStats& stats) {
  _stats = stats;
  // Reset before OnInitialize, so a kind always sets itself up at speed 1, whatever the passed
  // stats say.
  _stats.speedMultiplier = 1;
  OnInitialize();
}

void MonsterKind::SetSpeedMultiplier(float multiplier) {
  // Stored first, so the hook already sees the new value in Stats().
  _stats.speedMultiplier = multiplier;
  OnSpeedMultiplierChanged(multiplier);
}

void MonsterKind::OnStartHunting() {
  if (FixedUpdateFSM* fsm = _attackFsm.Get()) fsm->StartRunning();
}

void MonsterKind::OnFinishHunting() {
  if (FixedUpdateFSM* fsm = _attackFsm.Get()) fsm->StopRunning();
}

bool MonsterKind::CanStartAttack() {
  VictimScanner* scanner = _scanner.Get();
  return scanner && scanner->HaveTarget();
}

Monster* MonsterKind::OwnerMonster() const { return gameObject().GetComponent<Monster>(); }

VictimScanner* MonsterKind::FindScanner() {
  VictimScanner* scanner = victimScanner.Get();
  if (!scanner) scanner = gameObject().GetComponentInChildren<VictimScanner>(true);
  if (!scanner)
    engine::Log::Error(engine::Format("[MonsterKind] {0} has no victim scanner; it finds nobody.",
                                      gameObject().Name()));
  // Assigned even when nothing was found, so a repeated search cannot leave an old scanner behind.
  _scanner = scanner ? scanner->HandleAs<VictimScanner>() : engine::Handle<VictimScanner>();
  return scanner;
}

FixedUpdateFSM& MonsterKind::AddAttackMachine() {
  if (FixedUpdateFSM* fsm = _attackFsm.Get()) return *fsm;
  FixedUpdateFSM& fsm = gameObject().AddComponent<FixedUpdateFSM>();
  _attackFsm = fsm.HandleAs<FixedUpdateFSM>();
  return fsm;
}

void MonsterKind::RaiseAttackEvent(int eventId) {
  if (FixedUpdateFSM* fsm = _attackFsm.Get()) fsm->Event(eventId);
}

}  // namespace dusk
