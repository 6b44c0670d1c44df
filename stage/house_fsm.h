#pragma once
// The phases of a house: one per-frame state machine with eight states, built by the house
// scene's composition root.
#include "engine/core/object.h"
#include "framework/fsm.h"
#include "stage/house_interfaces.h"

namespace dusk {

class HouseFSM final : public engine::Component, public IStagePhaseProvider {
 public:
  static constexpr int WAVE_CLEAR = 1;
  static constexpr int STAGE_CLEAR = 2;
  static constexpr int FAIL = 3;
  static constexpr int RESET = 4;
  static constexpr int START_HOUSE = 5;
  static constexpr int FORCE_CLEAR = 6;  // developer tools only: straight to HouseCleared

  struct States {
    State* houseStart = nullptr;
    State* setup = nullptr;
    State* deployment = nullptr;
    State* hunting = nullptr;
    State* waveCleared = nullptr;
    State* houseCleared = nullptr;
    State* failed = nullptr;
    State* resetStage = nullptr;
  };

  // Adds the per-frame machine to this object and registers the transitions. The states
  // stay owned by the composition root.
  void Setup(const States& states);
  void StartRunning();
  void ResetStage();
  bool IsHuntingPhase() const override;
  FSM* Machine() const { return _fsm; }

 private:
  FSM* _fsm = nullptr;
  States _states;
};

}  // namespace dusk
