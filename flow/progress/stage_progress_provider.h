#pragma once
// How far the player has come and which house is played next. Only the frontier (the
// furthest house reached) is saved, under "stage": the next house is the frontier house
// unless the flow chose another (a house picked on the map, a retry), and after a restart
// the game is back at the frontier house, wave 1.
#include "engine/store/save_file_store.h"
#include "flow/flow_interfaces.h"
#include "flow/progress/progress_interfaces.h"

namespace dusk {

class StageProgressProvider final : public IStageDataProvider, public IProgressRecorder {
 public:
  // `saveFiles` must outlive this object.
  explicit StageProgressProvider(engine::SaveFileStore& saveFiles) : _saveFiles(saveFiles) {}

  // Reads the frontier. Every other call does this first when it has not been done, so a
  // clear recorded early can never save over a frontier that was not read.
  void Initialize() const;

  StageData GetCurrentStage() const override;
  // Lasts until the next clear or override; never saved.
  void OverrideStage(int house, int wave) override;
  int FrontierHouseId() const override;
  bool IsFrontierHouse(int house) const override { return house >= FrontierHouseId(); }

  // Clearing the frontier house makes the next house the frontier and the house to play,
  // and saves it at once; clearing a house behind the frontier changes no progress. Either
  // way the next play starts at wave 1.
  void RecordHouseClear(int houseId) override;

 private:
  engine::SaveFileStore& _saveFiles;
  // Read lazily from const accessors, as the flow's first question is GetCurrentStage.
  mutable bool _isInitialized = false;
  mutable int _house = 1;
  mutable int _wave = 1;
  mutable int _frontierHouseId = 1;
};

}  // namespace dusk
