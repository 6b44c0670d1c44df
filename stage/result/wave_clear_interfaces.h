#pragma once
// The wave and house results as the house phases see them: each shows its presentation and
// says when the player is done with it.
#include "engine/rx/rx.h"
#include "framework/shared_types.h"

namespace dusk {

// Pays a cleared wave's coins into the coin box and shows the wave-clear presentation.
class IWaveClearController {
 public:
  virtual ~IWaveClearController() = default;
  virtual void WaveCleared(int house, int wave) = 0;
  // Emits when the presentation is over and the next wave may be set up.
  virtual engine::rx::Observable<engine::rx::Unit> OnComplete() const = 0;
};

// Pays the house, records its score and shows the house-clear screen.
class IHouseClearController {
 public:
  virtual ~IHouseClearController() = default;
  virtual void HouseCleared(int house, int wave) = 0;
  // Emits once per house, with how the player chose to leave the screen.
  virtual engine::rx::Observable<HouseEndType> OnComplete() const = 0;
};

}  // namespace dusk
