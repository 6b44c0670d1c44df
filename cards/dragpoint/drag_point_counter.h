#pragma once
// Free placement slots as the card draw counts them, so the draw can be driven without a
// house scene.
#include "framework/shared_types.h"

namespace dusk {

class IDragPointCounter {
 public:
  virtual ~IDragPointCounter() = default;
  // Free slots of that type in the groups the current wave has opened.
  virtual int GetAvailableDragPointsCount(LocatePlaceType type) const = 0;
  // Free slots of that type in the first group, open or not: the room the first hand of a
  // house is dealt for.
  virtual int GetAvailableDragPointsCountInFirstWave(LocatePlaceType type) const = 0;
};

}  // namespace dusk
