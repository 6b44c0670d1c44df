/*
 * Turns drag events from the EventBus into effects over placed monsters. The start of a card drag
 * asks the monster manager for candidates and starts one effect at the head of each that can still
 * go up a level; a deployment or a cancelled drag stops them again. The handles in _pointers are
 * what ties the two halves together.
 */
#include "cards/drag/level_up_pointer_manager.h"

#include "cards/drag/deploy_effects.h"
#include "framework/game_events.h"

namespace dusk {

LevelUpPointerManager::LevelUpPointerManager(IMonsterPlacement& monsters, IDeployEffects& effects)
    : _monsters(monsters), _effects(effects) {
  _subscriptions.Add(EventBus::GetSubject<BeginDragMonsterCard>().Subscribe(
      [this](const BeginDragMonsterCard& e) { ShowPointers(e.monsterId); }));
  _subscriptions.Add(EventBus::GetSubject<MonsterDeployed>().Subscribe(
      [this](const MonsterDeployed&) { StopPointers(); }));
  _subscriptions.Add(EventBus::GetSubject<CancelDragMonsterCard>().Subscribe(
      [this](const CancelDragMonsterCard&) { StopPointers(); }));
}

LevelUpPointerManager::~LevelUpPointerManager() {
  // The callbacks capture this, so they are dropped first; no drag event can then start effects
  // after the last clean-up.
  _subscriptions.Clear();
  StopPointers();
}

int LevelUpPointerManager::PointerCount() const {
  int count = 0;
  for (const auto& p : _pointers)
    if (p.IsAlive()) ++count;
  return count;
}

void LevelUpPointerManager::ShowPointers(int monsterId) {
  // A drag begins only after the last one ended, but a stale set must never pile up.
  StopPointers();
  for (IPlaceableMonster* monster : _monsters.GetDeployedMonsters(monsterId)) {
    if (!monster || !_monsters.HaveNextLevel(*monster)) continue;
    engine::Handle<engine::GameObject> pointer = _effects.Start(
        LEVEL_UP_POINTER_FX_ID, monster->HeadPoint().Position(), engine::QuatIdentity());
    // A handle that is not alive means no effect started, so there is nothing to stop later.
    if (pointer.IsAlive()) _pointers.push_back(pointer);
  }
}

void LevelUpPointerManager::StopPointers() {
  for (auto& p : _pointers) _effects.Stop(p);
  _pointers.clear();
}

}  // namespace dusk
