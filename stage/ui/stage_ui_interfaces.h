#pragma once
// What the house phases tell the stage's on-screen layer. The phases only ever call these;
// they never read anything back from the screen.
#include <cstdint>

#include "framework/shared_types.h"

namespace dusk {

enum class StageUIState : int32_t { HouseMain = 0, Deploying = 1, Hunting = 2, HouseClear = 3 };

constexpr const char* ToString(StageUIState state) {
  switch (state) {
    case StageUIState::HouseMain:
      return "HouseMain";
    case StageUIState::Deploying:
      return "Deploying";
    case StageUIState::Hunting:
      return "Hunting";
    case StageUIState::HouseClear:
      return "HouseClear";
  }
  return "?";
}

class IStageUIStatePresenter {
 public:
  virtual ~IStageUIStatePresenter() = default;
  virtual void SetUIState(StageUIState state) = 0;
  // Exactly one of the three is called per house, by the house start: where the screen's
  // own machine begins.
  virtual void StartFromDeploying() = 0;
  virtual void StartFromWaveIntro() = 0;
  virtual void StartFromMonsterUnlock(int monsterId) = 0;
};

// The top bar's house and wave display.
class IStageWaveDataPresenter {
 public:
  virtual ~IStageWaveDataPresenter() = default;
  virtual void SetStageWaveData(const HouseWaveData& data) = 0;
};

// The reset button that is offered while the visitors run.
class IHuntingResetUI {
 public:
  virtual ~IHuntingResetUI() = default;
  virtual void Show() = 0;
  virtual void Hide() = 0;
};

}  // namespace dusk
