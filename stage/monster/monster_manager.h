#pragma once
// The house scene's placed monsters: makes instances for dragging and merging, keeps the
// deployed ones in order of deployment, and starts and stops their hunting with the house
// phases. A monster deployed while the hunting phase runs starts hunting one frame later,
// when it has reached Idle.
#include <vector>

#include "engine/core/handle.h"
#include "engine/rx/rx.h"
#include "stage/monster/monster_manager_interface.h"

namespace dusk {

class IMonsterLevelProvider;
class IStagePhaseProvider;
class Monster;
class MonsterPool;

class MonsterManager final : public IMonsterManager {
 public:
  // All three must outlive the manager. `levels` may be null: every kind is then level 1.
  MonsterManager(MonsterPool& monsterPool, const IMonsterLevelProvider* monsterLevelSystem,
                 const IStagePhaseProvider& stagePhaseProvider);
  ~MonsterManager() override;
  MonsterManager(const MonsterManager&) = delete;
  MonsterManager& operator=(const MonsterManager&) = delete;

  // A level-1 instance, initialised, with the kind's card level applied. Null when the pool
  // has no level-1 template of the kind.
  Monster* GetMonsterInstance(int id);
  // The same at a merge level, as merging would make it (developer tools and test hooks put
  // monsters down this way without a card).
  Monster* GetMonsterInstance(int id, int mergeLevel);
  // A drag that was cancelled.
  void DestroyMonsterInstance(Monster& monster);
  void Deploy(Monster& monster);
  // The next merge level of `baseMonster`'s kind, initialised and levelled; both monsters
  // are destroyed and MonsterMerged is published. The caller deploys the result. Null (and
  // nothing destroyed) when no template of the next level exists: callers ask HaveNextLevel.
  Monster* GetMergedMonster(Monster& baseMonster, Monster& ingredientMonster);
  bool HaveNextLevel(const Monster& monster) const;
  // A template exists for the kind at the merge level.
  bool HasTemplate(int id, int level) const;
  // The deployed monsters that still exist, in order of deployment.
  const std::vector<engine::Handle<Monster>>& GetDeployedMonsters();
  std::vector<Monster*> GetDeployedMonsters(int id);
  void RemoveMonster(Monster& monster);

  // IMonsterManager
  void StartHunting() override;
  void FinishHunting() override;
  void ResetMonsters() override;

  // The house scene ends: deployed monsters that still exist are destroyed.
  void Dispose();

 private:
  void ApplyCardLevel(Monster& monster) const;
  void Prune();

  MonsterPool& _monsterPool;
  const IMonsterLevelProvider* _monsterLevelSystem;
  const IStagePhaseProvider& _stagePhaseProvider;
  std::vector<engine::Handle<Monster>> _deployedMonsters;
  engine::rx::CompositeDisposable _disposables;
  bool _disposed = false;
};

}  // namespace dusk
