/*
 * Treats the slots below one object as a unit that opens and closes together. Calls are passed on
 * to each slot through DragPoints, which fills the list on first use, so the group works even
 * before it was ever activated.
 */
#include "cards/dragpoint/drag_point_group.h"

#include <algorithm>

namespace dusk {

const std::vector<DragPoint*>& DragPointGroup::DragPoints() {
  if (!_collected) {
    // Slots are authored content and stay for the life of the house, so one collection lasts.
    gameObject().GetComponentsInChildren(_dragPoints, /*includeInactive=*/true);
    _collected = true;
  }
  return _dragPoints;
}

void DragPointGroup::Activate() {
  _isActivated = true;
  gameObject().SetActive(true);
  DragPoints();
}

void DragPointGroup::Deactivate() {
  // Closing hides the object but leaves the slots' contents and locks as they are.
  _isActivated = false;
  gameObject().SetActive(false);
}

void DragPointGroup::Show() {
  for (DragPoint* point : DragPoints()) point->Show();
}

void DragPointGroup::Hide() {
  for (DragPoint* point : DragPoints()) point->Hide();
}

void DragPointGroup::ResetDragPoints() {
  for (DragPoint* point : DragPoints()) point->ResetPoint();
}

DragPoint* DragPointGroup::FindDragPointWith(const IDeployable* deployable) {
  if (!deployable) return nullptr;
  // Deployed yields null for a destroyed component, so a stale slot never matches here.
  for (DragPoint* point : DragPoints())
    if (point->Deployed() == deployable) return point;
  return nullptr;
}

void DragPointGroup::LockDragPoints(const engine::GameObject* except) {
  if (!_isActivated) return;
  for (DragPoint* point : DragPoints())
    if (&point->gameObject() != except) point->Lock();
}

void DragPointGroup::UnlockDragPoints() {
  if (!_isActivated) return;
  for (DragPoint* point : DragPoints()) point->Unlock();
}

// Neither the group's activation nor a slot's lock is looked at, which lets the manager count a
// group that has not opened yet.
int DragPointGroup::GetAvailableDragPointsCount(LocatePlaceType type) {
  const std::vector<DragPoint*>& points = DragPoints();
  return static_cast<int>(std::count_if(points.begin(), points.end(), [type](DragPoint* point) {
    return point->GetLocatePlaceType() == type && point->IsFree();
  }));
}

}  // namespace dusk
