#pragma once
// The placement slots of the house, grouped by the wave that opens them.

namespace dusk {

class IDragPointManager {
 public:
  virtual ~IDragPointManager() = default;
  // Shows the markers of every free slot of the open groups (deployment).
  virtual void ShowDragPoints() = 0;
  // Hides the markers of every slot of the open groups (hunting).
  virtual void HideDragPoints() = 0;
  // Opens the groups of waves 1 to `wave` and closes the rest.
  virtual void SetupDragPoints(int wave) = 0;
  // Empties every slot of the open groups and shows their markers (a replayed wave).
  virtual void ResetDragPoints() = 0;
};

}  // namespace dusk
