#pragma once
// Stands in for stage progress until the house catalogue and progress recorder exist: the
// frontier house is read from the save file ("stage"), the current stage lives in memory and
// starts at the frontier house, wave 1. Nothing here moves the frontier on.
#include "data/stored_keys.h"
#include "engine/store/save_file_store.h"
#include "flow/flow_interfaces.h"

namespace dusk {

class SavedStageStandIn final : public IStageDataProvider {
 public:
  explicit SavedStageStandIn(engine::SaveFileStore& saveFiles) : _saveFiles(saveFiles) {}

  // Reads the frontier. Also done by the first GetCurrentStage, so calling it is optional.
  void Initialize() const;

  StageData GetCurrentStage() const override;
  void OverrideStage(int house, int wave) override;
  int FrontierHouseId() const override;
  bool IsFrontierHouse(int house) const override { return house >= FrontierHouseId(); }

 private:
  engine::SaveFileStore& _saveFiles;
  // Read lazily from const accessors, as the flow's first question is GetCurrentStage.
  mutable bool _isInitialized = false;
  mutable int _house = savefile::STAGE.defaultValue;
  mutable int _wave = 1;
  mutable int _frontierHouseId = savefile::STAGE.defaultValue;
};

}  // namespace dusk
