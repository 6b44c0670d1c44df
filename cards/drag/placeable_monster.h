#pragma once
// What placing, merging and removing need of a monster and of the house's monster manager.
// The monsters themselves live above the cards; the house hands these over, so the drag and
// the slots never depend on how a kind attacks.
#include <vector>

#include "cards/dragpoint/deployable.h"
#include "engine/core/math.h"
#include "engine/core/object.h"
#include "framework/shared_types.h"

namespace dusk {

class IPlaceableMonster : public IDeployable {
 public:
  // Merge level: how many cards the monster was made of.
  virtual int Level() const = 0;
  virtual dusk::LocatePlaceType LocatePlaceType() const = 0;
  // A point above the monster, where pointers and texts stand.
  virtual engine::Transform& HeadPoint() const = 0;
  // The monster's own offset from the finger's point on the ground while it is dragged.
  virtual const engine::Vec3& DragPositionOffset() const = 0;
  // Its visuals, hidden while a dragged monster stands where it would merge.
  virtual void HideRenderer() = 0;
  virtual void ShowRenderer() = 0;
  virtual engine::GameObject& MonsterObject() const = 0;
};

// The house's monster manager as placing and removing use it.
class IMonsterPlacement {
 public:
  virtual ~IMonsterPlacement() = default;
  // A new monster of merge level 1 for a card being dragged, initialised with the kind's
  // card level; null when the game has no template for the kind.
  virtual IPlaceableMonster* GetMonsterInstance(int monsterId) = 0;
  // A dragged monster that was never placed.
  virtual void DestroyMonsterInstance(IPlaceableMonster& monster) = 0;
  // A template of the monster's kind exists at its merge level + 1.
  virtual bool HaveNextLevel(const IPlaceableMonster& monster) const = 0;
  // The next merge level made of the placed monster and the dragged one (both destroyed,
  // MonsterMerged published); the caller places it. Null when there is no next level.
  virtual IPlaceableMonster* GetMergedMonster(IPlaceableMonster& placed,
                                              IPlaceableMonster& dragged) = 0;
  virtual void Deploy(IPlaceableMonster& monster) = 0;
  // A placed monster taken off the house and destroyed.
  virtual void RemoveMonster(IPlaceableMonster& monster) = 0;
  // The placed monsters of a kind, in order of placing.
  virtual std::vector<IPlaceableMonster*> GetDeployedMonsters(int monsterId) = 0;
};

}  // namespace dusk
