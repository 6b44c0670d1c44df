#include "flow/progress/stage_progress_provider.h"

#include <limits>
#include <string>

#include "data/stored_keys.h"
#include "engine/core/format.h"
#include "engine/core/log.h"

namespace dusk {

void StageProgressProvider::Initialize() const {
  if (_isInitialized) return;
  _isInitialized = true;
  const std::string key(savefile::STAGE.name);
  int frontier = _saveFiles.Load<int>(key, savefile::STAGE.defaultValue);
  if (frontier < 1) {
    // Houses count from 1: a frontier below that was never written by the game. The stored
    // value is left as it is until a clear saves a real one; the run starts from house 1.
    engine::Log::Error(engine::Format(
        "[Stage] Saved frontier house {0} under \"{1}\" is not a house; starting at house {2}",
        frontier, key, savefile::STAGE.defaultValue));
    frontier = savefile::STAGE.defaultValue;
  }
  _frontierHouseId = frontier;
  _house = frontier;
}

StageData StageProgressProvider::GetCurrentStage() const {
  Initialize();
  return StageData{_house, _wave, _house == _frontierHouseId};
}

void StageProgressProvider::OverrideStage(int house, int wave) {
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

int StageProgressProvider::FrontierHouseId() const {
  Initialize();
  return _frontierHouseId;
}

void StageProgressProvider::RecordHouseClear(int houseId) {
  Initialize();
  _wave = 1;
  if (houseId != _frontierHouseId) return;
  if (_frontierHouseId == std::numeric_limits<int>::max()) {
    engine::Log::Error(
        engine::Format("[Stage] House {0} is the last house there can be; the "
                       "frontier stays",
                       houseId));
    return;
  }
  // From the cleared house, not from the house last chosen: the two differ only if the flow
  // overrode the stage meanwhile, and progress must never move backwards.
  _frontierHouseId = houseId + 1;
  _house = _frontierHouseId;
  _saveFiles.Save(savefile::STAGE.name, _frontierHouseId);
  engine::Log::Info(engine::Format("[Stage] House {0} cleared; the frontier is house {1}", houseId,
                                   _frontierHouseId));
}

}  // namespace dusk
