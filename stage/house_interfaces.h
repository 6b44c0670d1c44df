#pragma once
// The house scene's own small interfaces, shared by the play controller, the phases and the
// stage screens.
#include "framework/shared_types.h"

namespace dusk {

// The current house and wave, for the phases.
class IHouseWaveController {
 public:
  virtual ~IHouseWaveController() = default;
  virtual HouseWaveData GetCurrent() const = 0;
  // Back to wave 1: the house restarts after a failure.
  virtual void ResetWave() = 0;
};

// The reset button of the top bar.
class IResetController {
 public:
  virtual ~IResetController() = default;
  virtual void ResetStage() = 0;
};

// Lets the monster manager start a monster placed during hunting at once.
class IStagePhaseProvider {
 public:
  virtual ~IStagePhaseProvider() = default;
  virtual bool IsHuntingPhase() const = 0;
};

// Shows the lives of the house (the coin box).
class IHouseLifeObject {
 public:
  virtual ~IHouseLifeObject() = default;
  virtual void SetLife(int life) = 0;
};

// The house scene's composition root: creates the scene's services, hands them their
// collaborators and initialises them in a fixed order. Not started when the scene loads: the
// house play controller starts it from StartHouse.
class IHouseSceneRoot {
 public:
  virtual ~IHouseSceneRoot() = default;
  virtual void StartRoot() = 0;
};

}  // namespace dusk
