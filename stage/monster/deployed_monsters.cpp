/*
 * Answers the card draw from the monster manager's present state, keeping no copy that could go
 * stale.
 */
#include "stage/monster/deployed_monsters.h"

#include "stage/monster/monster.h"
#include "stage/monster/monster_manager.h"

namespace dusk {

bool ManagerDeployedMonsters::CanMergeWithDeployed(int monsterId) const {
  // Null entries are skipped, and one monster with a next level is enough.
  for (const Monster* monster : _manager.GetDeployedMonsters(monsterId))
    if (monster && _manager.HaveNextLevel(*monster)) return true;
  return false;
}

bool ManagerDeployedMonsters::CanBePlaced(int monsterId) const {
  return _manager.HasTemplate(monsterId, 1);
}

}  // namespace dusk
