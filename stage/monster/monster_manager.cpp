/*
 * Turns pool instances into initialised, levelled monsters and tracks those put on the board. An
 * instance from GetMonsterInstance or GetMergedMonster is not listed until the caller passes it to
 * Deploy. The list holds handles and owns nothing, so a monster destroyed elsewhere leaves a stale
 * entry, which Prune clears before hunting starts or ends and before the list is handed out.
 */
#include "stage/monster/monster_manager.h"

#include <algorithm>

#include "engine/core/engine.h"
#include "engine/routine/routine_runner.h"
#include "framework/event_bus.h"
#include "framework/game_events.h"
#include "stage/house_interfaces.h"
#include "stage/monster/monster.h"
#include "stage/monster/monster_level_provider.h"
#include "stage/monster/monster_pool.h"

namespace dusk {

namespace {

// By the next frame the deployed monster has reached Idle, where StartHunting applies.
engine::Routine StartHuntingNextFrame(engine::Handle<Monster> monster) {
  // The monster may be removed during this wait, so a handle crosses it and is resolved again
  // afterwards.
  co_await engine::NextFrame();
  if (Monster* m = monster.Get()) m->StartHunting();
}

bool Holds(const engine::Handle<Monster>& h, const Monster& m) { return h.Get() == &m; }

}  // namespace

MonsterManager::MonsterManager(MonsterPool& monsterPool,
                               const IMonsterLevelProvider* monsterLevelSystem,
                               const IStagePhaseProvider& stagePhaseProvider)
    : _monsterPool(monsterPool),
      _monsterLevelSystem(monsterLevelSystem),
      _stagePhaseProvider(stagePhaseProvider) {}

MonsterManager::~MonsterManager() { Dispose(); }

void MonsterManager::ApplyCardLevel(Monster& monster) const {
  monster.SetLevel(_monsterLevelSystem ? _monsterLevelSystem->GetLevel(monster.Id()) : 1);
}

// An object marked for destruction can still have a live handle, so both tests are needed to keep
// a recycled monster out of later walks.
void MonsterManager::Prune() {
  std::erase_if(_deployedMonsters, [](const engine::Handle<Monster>& h) {
    return !h.IsAlive() || h->gameObject().IsDestroying();
  });
}

Monster* MonsterManager::GetMonsterInstance(int id) { return GetMonsterInstance(id, 1); }

Monster* MonsterManager::GetMonsterInstance(int id, int mergeLevel) {
  Monster* monster = _monsterPool.GetMonsterInstance(id, mergeLevel);
  if (!monster) return nullptr;
  monster->Initialize();
  ApplyCardLevel(*monster);
  return monster;
}

void MonsterManager::DestroyMonsterInstance(Monster& monster) {
  _monsterPool.RecycleMonsterInstance(monster);
}

// A monster already listed keeps its place in the order, but OnDeployed still runs for it and, in
// the hunting phase, another delayed start is queued.
void MonsterManager::Deploy(Monster& monster) {
  Prune();
  // Deploying twice would make it hunt twice as often in every list walk.
  if (std::none_of(_deployedMonsters.begin(), _deployedMonsters.end(),
                   [&](const auto& h) { return Holds(h, monster); }))
    _deployedMonsters.push_back(monster.HandleAs<Monster>());
  monster.OnDeployed();
  if (_stagePhaseProvider.IsHuntingPhase())
    engine::StartRoutine(monster.gameObject(), StartHuntingNextFrame(monster.HandleAs<Monster>()));
}

// The base monster decides the result: kind 3 at merge level 1 asks the pool for kind 3 at level
// 2, and the ingredient's kind is not compared here. The new instance is made before either old
// one is recycled, so a missing template leaves both untouched.
Monster* MonsterManager::GetMergedMonster(Monster& baseMonster, Monster& ingredientMonster) {
  Monster* merged = _monsterPool.GetMonsterInstance(baseMonster.Id(), baseMonster.Level() + 1);
  if (!merged) return nullptr;
  merged->Initialize();
  ApplyCardLevel(*merged);
  // The result does not inherit this place in the list; Deploy appends it at the end.
  std::erase_if(_deployedMonsters, [&](const auto& h) { return Holds(h, baseMonster); });
  const int id = merged->Id();
  const std::string name = merged->gameObject().Name();
  _monsterPool.RecycleMonsterInstance(baseMonster);
  // One monster passed as both would otherwise be recycled twice.
  if (&ingredientMonster != &baseMonster) _monsterPool.RecycleMonsterInstance(ingredientMonster);
  EventBus::Broadcast(MonsterMerged{.monsterId = id, .monsterName = name});
  return merged;
}

bool MonsterManager::HaveNextLevel(const Monster& monster) const {
  return _monsterPool.HaveNextLevel(monster);
}

bool MonsterManager::HasTemplate(int id, int level) const {
  return _monsterPool.HasTemplate(id, level);
}

const std::vector<engine::Handle<Monster>>& MonsterManager::GetDeployedMonsters() {
  Prune();
  // This is the live list, so a caller that deploys or removes while walking it must copy it
  // first.
  return _deployedMonsters;
}

std::vector<Monster*> MonsterManager::GetDeployedMonsters(int id) {
  Prune();
  std::vector<Monster*> out;
  for (const auto& h : _deployedMonsters)
    if (h->Id() == id) out.push_back(h.Get());
  return out;
}

void MonsterManager::RemoveMonster(Monster& monster) {
  std::erase_if(_deployedMonsters, [&](const auto& h) { return Holds(h, monster); });
  _monsterPool.RecycleMonsterInstance(monster);
}

void MonsterManager::StartHunting() {
  Prune();
  // Copied: a monster's hunting start may not change the list, but a listener might.
  const std::vector<engine::Handle<Monster>> monsters = _deployedMonsters;
  for (const auto& h : monsters)
    if (Monster* m = h.Get()) m->StartHunting();
}

void MonsterManager::FinishHunting() {
  Prune();
  const std::vector<engine::Handle<Monster>> monsters = _deployedMonsters;
  for (const auto& h : monsters)
    if (Monster* m = h.Get()) m->FinishHunting();
}

void MonsterManager::ResetMonsters() {
  // With the list taken out first, nothing that happens during recycling can alter the vector
  // being walked.
  std::vector<engine::Handle<Monster>> monsters = std::move(_deployedMonsters);
  // A moved-from vector has no promised contents, so it is emptied explicitly.
  _deployedMonsters.clear();
  for (const auto& h : monsters)
    if (Monster* m = h.Get(); m && !m->gameObject().IsDestroying())
      _monsterPool.RecycleMonsterInstance(*m);
}

void MonsterManager::Dispose() {
  if (_disposed) return;
  // Set before the work, so the destructor's call after an explicit Dispose returns at once.
  _disposed = true;
  // The engine may already be gone when the house scene's services are torn down.
  if (engine::Engine::Current()) ResetMonsters();
  // Still needed when the engine is gone and ResetMonsters was skipped.
  _deployedMonsters.clear();
  _disposables.Dispose();
}

}  // namespace dusk
