#include "stage/monster/deployed_monsters.h"

#include "stage/monster/monster.h"
#include "stage/monster/monster_manager.h"

namespace dusk {

bool ManagerDeployedMonsters::CanMergeWithDeployed(int monsterId) const {
  for (const Monster* monster : _manager.GetDeployedMonsters(monsterId))
    if (monster && _manager.HaveNextLevel(*monster)) return true;
  return false;
}

}  // namespace dusk
