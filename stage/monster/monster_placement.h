#pragma once
// The house's monster manager as placing, merging, removing and the level-up pointers see
// it. Every monster they handle was made by this manager, so each is one of its Monsters.
#include <vector>

#include "cards/drag/placeable_monster.h"

namespace dusk {

class Monster;
class MonsterManager;

class MonsterPlacement final : public IMonsterPlacement {
 public:
  explicit MonsterPlacement(MonsterManager& manager) : _manager(manager) {}

  IPlaceableMonster* GetMonsterInstance(int monsterId) override;
  void DestroyMonsterInstance(IPlaceableMonster& monster) override;
  bool HaveNextLevel(const IPlaceableMonster& monster) const override;
  IPlaceableMonster* GetMergedMonster(IPlaceableMonster& placed,
                                      IPlaceableMonster& dragged) override;
  void Deploy(IPlaceableMonster& monster) override;
  void RemoveMonster(IPlaceableMonster& monster) override;
  std::vector<IPlaceableMonster*> GetDeployedMonsters(int monsterId) override;

 private:
  MonsterManager& _manager;
};

}  // namespace dusk
