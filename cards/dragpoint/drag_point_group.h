#pragma once
// The slots one wave adds to the house: group 1 opens with wave 1, group 2 joins it from
// wave 2, and so on.
#include <vector>

#include "cards/dragpoint/deployable.h"
#include "cards/dragpoint/drag_point.h"
#include "engine/core/object.h"
#include "framework/shared_types.h"

namespace dusk {

class DragPointGroup final : public engine::Component {
 public:
  bool IsActivated() const { return _isActivated; }

  void Activate();
  void Deactivate();
  void Show();
  void Hide();
  void ResetDragPoints();
  // The slot holding exactly this deployable; null for null or when none does.
  DragPoint* FindDragPointWith(const IDeployable* deployable);
  // Both do nothing while the group is closed: only open slots take part in a tutorial.
  void LockDragPoints(const engine::GameObject* except);
  void UnlockDragPoints();
  // Free slots of that type among all of the group's slots.
  int GetAvailableDragPointsCount(LocatePlaceType type);

  // The slots among the group's descendants, inactive ones included, collected once.
  const std::vector<DragPoint*>& DragPoints();

 private:
  bool _isActivated = false;
  bool _collected = false;
  std::vector<DragPoint*> _dragPoints;
};

}  // namespace dusk
