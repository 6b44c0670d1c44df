#include "flow/standins/saved_stage_standin.h"

#include <string>

#include "engine/core/format.h"
#include "engine/core/log.h"

namespace dusk {

void SavedStageStandIn::Initialize() const {
  if (_isInitialized) return;
  _isInitialized = true;
  const std::string key(savefile::STAGE.name);
  int frontier = _saveFiles.Load<int>(key, savefile::STAGE.defaultValue);
  if (frontier < 1) {
    // Houses count from 1: a frontier below that was never written by the game. The stored
    // value is left as it is; the run starts from the first house.
    engine::Log::Error(engine::Format(
        "[Stage] Saved frontier house {0} under \"{1}\" is not a house; starting at house {2}",
        frontier, key, savefile::STAGE.defaultValue));
    frontier = savefile::STAGE.defaultValue;
  }
  _frontierHouseId = frontier;
  _house = frontier;
}

StageData SavedStageStandIn::GetCurrentStage() const {
  Initialize();
  return StageData{_house, _wave, _house == _frontierHouseId};
}

void SavedStageStandIn::OverrideStage(int house, int wave) {
  Initialize();
  if (house < 1 || wave < 1) {
    engine::Log::Error(engine::Format(
        "[Stage] Override to house {0}, wave {1} refused: houses and waves count from 1", house,
        wave));
    return;
  }
  _house = house;
  _wave = wave;
}

int SavedStageStandIn::FrontierHouseId() const {
  Initialize();
  return _frontierHouseId;
}

}  // namespace dusk
