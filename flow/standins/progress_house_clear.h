#pragma once
// Stands in for the house results until they are wired into the house scene: a cleared house
// moves stage progress on (the frontier, when it was the frontier house) before the house
// ends, so the flow goes on to the next house as it will with the real results. Coins, stars
// and scores are the results' own and are not touched here.
#include "flow/progress/progress_interfaces.h"
#include "stage/placeholders/placeholders.h"
#include "stage/result/wave_clear_interfaces.h"

namespace dusk {

class ProgressRecordingHouseClear final : public IHouseClearController {
 public:
  // `progress` must outlive this stand-in.
  explicit ProgressRecordingHouseClear(IProgressRecorder& progress) : _progress(progress) {}

  void HouseCleared(int house, int wave) override {
    _progress.RecordHouseClear(house);
    _screen.HouseCleared(house, wave);
  }
  engine::rx::Observable<HouseEndType> OnComplete() const override { return _screen.OnComplete(); }

 private:
  IProgressRecorder& _progress;
  // Leaves the house with Clear on the next frame, as a player closing the screen at once.
  PlaceholderHouseClearController _screen;
};

}  // namespace dusk
