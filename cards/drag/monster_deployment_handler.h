#pragma once
// Puts a dragged monster on a slot: on a free slot as it is, on a slot holding a monster of
// its kind as the merge of the two (one merge level up). Which slots take which monsters is
// decided here too, so the drag and the hints agree with what a drop would do.
#include "cards/drag/placeable_monster.h"
#include "cards/dragpoint/drag_point.h"

namespace dusk {

struct MonsterDeployResult {
  IPlaceableMonster* deployedMonster = nullptr;  // the monster now on the slot
  bool isMerge = false;
};

class MonsterDeploymentHandler {
 public:
  explicit MonsterDeploymentHandler(IMonsterPlacement& monsters) : _monsters(monsters) {}

  // The slot holds a monster of the same kind that has a next merge level.
  bool CanMerge(const DragPoint& slot, const IPlaceableMonster& monster) const;
  // The slot is of the monster's place type, and free or a place to merge.
  bool Accepts(const DragPoint& slot, const IPlaceableMonster& monster) const;

  // Only for a slot that accepts the monster (the drag asks Accepts first). A merge whose
  // next level has vanished meanwhile places nothing and returns no monster.
  MonsterDeployResult Deploy(IPlaceableMonster& monster, DragPoint& slot);

  // Stands the monster on the slot: its position, and on the floor its rotation; a wall
  // monster faces out of the wall.
  static void SnapToSlot(IPlaceableMonster& monster, const DragPoint& slot);

 private:
  IMonsterPlacement& _monsters;
};

}  // namespace dusk
