/*
 * Translates between the placeable monsters of the drag code and the concrete Monsters of the
 * manager. Arguments are cast down before the call is forwarded, and results go back as the
 * interface type, with null passed through. No state is kept here, so the rules of deployment and
 * merging are the manager's.
 */
#include "stage/monster/monster_placement.h"

#include "engine/core/log.h"
#include "stage/monster/monster.h"
#include "stage/monster/monster_manager.h"

namespace dusk {

namespace {

// The pointer form of dynamic_cast gives null on a mismatch instead of throwing, so callers only
// have to test the result.
Monster* AsMonster(IPlaceableMonster& monster) {
  auto* m = dynamic_cast<Monster*>(&monster);
  if (!m) engine::Log::Error("[MonsterPlacement] Handed something that is no monster; ignored.");
  return m;
}

}  // namespace

IPlaceableMonster* MonsterPlacement::GetMonsterInstance(int monsterId) {
  return _manager.GetMonsterInstance(monsterId);
}

void MonsterPlacement::DestroyMonsterInstance(IPlaceableMonster& monster) {
  if (Monster* m = AsMonster(monster)) _manager.DestroyMonsterInstance(*m);
}

bool MonsterPlacement::HaveNextLevel(const IPlaceableMonster& monster) const {
  // A plain query: a foreign object simply has no next level, and no error is logged.
  const auto* m = dynamic_cast<const Monster*>(&monster);
  return m && _manager.HaveNextLevel(*m);
}

IPlaceableMonster* MonsterPlacement::GetMergedMonster(IPlaceableMonster& placed,
                                                      IPlaceableMonster& dragged) {
  // Both are cast before either is tested, so two wrong arguments are both logged.
  Monster* base = AsMonster(placed);
  Monster* ingredient = AsMonster(dragged);
  if (!base || !ingredient) return nullptr;
  return _manager.GetMergedMonster(*base, *ingredient);
}

void MonsterPlacement::Deploy(IPlaceableMonster& monster) {
  if (Monster* m = AsMonster(monster)) _manager.Deploy(*m);
}

void MonsterPlacement::RemoveMonster(IPlaceableMonster& monster) {
  if (Monster* m = AsMonster(monster)) _manager.RemoveMonster(*m);
}

std::vector<IPlaceableMonster*> MonsterPlacement::GetDeployedMonsters(int monsterId) {
  std::vector<IPlaceableMonster*> out;
  // A vector of Monster pointers does not convert to one of interface pointers, so each is
  // converted in turn.
  for (Monster* m : _manager.GetDeployedMonsters(monsterId)) out.push_back(m);
  return out;
}

}  // namespace dusk
