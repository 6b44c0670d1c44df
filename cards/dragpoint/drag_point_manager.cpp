/*
 * Spreads house-wide slot operations over the groups collected in Awake. SetupDragPoints decides
 * which groups are open, and showing, hiding, resetting and the normal count then pass over the
 * closed ones. Awake has to run first, since until then the group list is empty.
 */
#include "cards/dragpoint/drag_point_manager.h"

#include <algorithm>

#include "engine/core/format.h"
#include "engine/core/log.h"

namespace dusk {

void DragPointManager::Awake() {
  // The order of collection is the order of opening: index 0 belongs to wave 1. Inactive groups
  // must be included, or one authored as hidden could never open.
  gameObject().GetComponentsInChildren(_dragPointGroups, /*includeInactive=*/true);
  if (_dragPointGroups.empty())
    engine::Log::Warning(engine::Format(
        "[DragPointManager] \"{0}\" holds no slot group; no monster can be placed in this house.",
        gameObject().Name()));
  // Nothing is open before the first wave's set-up.
  for (DragPointGroup* group : _dragPointGroups) group->Deactivate();
  // This only warns; the fallback itself happens in TutorialTargetDragPoint.
  if (_tutorialTarget.IsAlive() && !_tutorialTarget->GetComponent<DragPoint>())
    engine::Log::Warning(engine::Format(
        "[DragPointManager] The tutorial target \"{0}\" is not a slot; the first slot is used.",
        _tutorialTarget->Name()));
}

void DragPointManager::SetupDragPoints(int wave) {
  // With three groups, wave 2 opens indices 0 and 1 and closes index 2, wave 5 is clamped to 3 and
  // opens all, and wave 0 or less closes all. A group that stays open keeps its monsters, as
  // Activate does not reset slots.
  const int open = std::clamp(wave, 0, static_cast<int>(_dragPointGroups.size()));
  for (int i = 0; i < static_cast<int>(_dragPointGroups.size()); ++i) {
    if (i < open) {
      _dragPointGroups[static_cast<size_t>(i)]->Activate();
    } else {
      _dragPointGroups[static_cast<size_t>(i)]->Deactivate();
    }
  }
}

void DragPointManager::ShowDragPoints() {
  for (DragPointGroup* group : _dragPointGroups)
    if (group->IsActivated()) group->Show();
}

void DragPointManager::HideDragPoints() {
  for (DragPointGroup* group : _dragPointGroups)
    if (group->IsActivated()) group->Hide();
}

void DragPointManager::ResetDragPoints() {
  for (DragPointGroup* group : _dragPointGroups)
    if (group->IsActivated()) group->ResetDragPoints();
}

DragPoint* DragPointManager::FindDragPointWith(const IDeployable* deployable) {
  if (!deployable) return nullptr;
  // Closed groups are searched too, so a monster is found even if its group is not open.
  for (DragPointGroup* group : _dragPointGroups)
    if (DragPoint* point = group->FindDragPointWith(deployable)) return point;
  return nullptr;
}

void DragPointManager::LockDragPoints(const engine::GameObject* except) {
  // The groups skip themselves while closed. A null exception locks each slot of the open groups.
  for (DragPointGroup* group : _dragPointGroups) group->LockDragPoints(except);
}

void DragPointManager::UnlockDragPoints() {
  for (DragPointGroup* group : _dragPointGroups) group->UnlockDragPoints();
}

int DragPointManager::GetAvailableDragPointsCount(LocatePlaceType type) const {
  int count = 0;
  for (DragPointGroup* group : _dragPointGroups)
    if (group->IsActivated()) count += group->GetAvailableDragPointsCount(type);
  return count;
}

int DragPointManager::GetAvailableDragPointsCountInFirstWave(LocatePlaceType type) const {
  // Asks the group directly, without the activation test, so the count is there before the first
  // wave opens it.
  return _dragPointGroups.empty() ? 0 : _dragPointGroups.front()->GetAvailableDragPointsCount(type);
}

DragPoint* DragPointManager::TutorialTargetDragPoint() const {
  if (engine::GameObject* target = _tutorialTarget.Get())
    if (DragPoint* point = target->GetComponent<DragPoint>()) return point;
  // Inactive slots are included because the groups are closed until the first set-up.
  return gameObject().GetComponentInChildren<DragPoint>(/*includeInactive=*/true);
}

}  // namespace dusk
