#pragma once
// The draw's view of the house's placed monsters, answered from the house's monster manager
// and its templates.
#include "cards/draw/deployed_monster_query.h"

namespace dusk {

class MonsterManager;

class ManagerDeployedMonsters final : public IDeployedMonsterQuery {
 public:
  // The manager must outlive this.
  explicit ManagerDeployedMonsters(MonsterManager& manager) : _manager(manager) {}

  // A placed monster of the kind that a card could still merge into the next level.
  bool CanMergeWithDeployed(int monsterId) const override;
  bool CanBePlaced(int monsterId) const override;

 private:
  MonsterManager& _manager;
};

}  // namespace dusk
