#pragma once
// Every placement slot of the house, in the groups the waves open one by one. The house
// phases open the groups and show or hide the markers; the draw counts free slots; placing,
// merging and removing monsters fill and free slots; the tutorials lock all slots but one.
#include <vector>

#include "cards/dragpoint/deployable.h"
#include "cards/dragpoint/drag_point.h"
#include "cards/dragpoint/drag_point_counter.h"
#include "cards/dragpoint/drag_point_group.h"
#include "cards/dragpoint/drag_point_manager_interface.h"
#include "engine/core/handle.h"
#include "engine/core/object.h"
#include "engine/resources/archive.h"

namespace dusk {

class DragPointManager final : public engine::Component,
                               public IDragPointManager,
                               public IDragPointCounter {
 public:
  // IDragPointManager
  void SetupDragPoints(int wave) override;
  void ShowDragPoints() override;
  void HideDragPoints() override;
  void ResetDragPoints() override;

  // The first slot, over all groups in order, that holds exactly this deployable.
  DragPoint* FindDragPointWith(const IDeployable* deployable);
  // Locks every open slot but `except`, the slot's own object.
  void LockDragPoints(const engine::GameObject* except);
  void UnlockDragPoints();

  // IDragPointCounter
  int GetAvailableDragPointsCount(LocatePlaceType type) const override;
  int GetAvailableDragPointsCountInFirstWave(LocatePlaceType type) const override;

  // The slot the tutorials point at and leave unlocked: the authored one, else the first
  // slot among the manager's descendants. Null in a house without slots.
  DragPoint* TutorialTargetDragPoint() const;
  const std::vector<DragPointGroup*>& DragPointGroups() const { return _dragPointGroups; }

  void Awake() override;

  void Serialize(engine::Archive& ar) { ar.Field("tutorialTargetDragPoint", _tutorialTarget); }

 private:
  engine::Handle<engine::GameObject> _tutorialTarget;
  std::vector<DragPointGroup*> _dragPointGroups;
};

}  // namespace dusk
