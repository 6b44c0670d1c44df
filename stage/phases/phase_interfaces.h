#pragma once
// What the house phases ask of the house play controller beyond the current house and wave:
// moving on to the next wave and ending the house.
#include "framework/shared_types.h"

namespace dusk {

class IHouseProgressController {
 public:
  virtual ~IHouseProgressController() = default;
  virtual void IncreaseWave() = 0;
  // Ends the house; the game flow then unloads the scene.
  virtual void Finish(HouseEndType endType) = 0;
};

}  // namespace dusk
