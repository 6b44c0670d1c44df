#pragma once
// The end of a house as the player sees it: the last wave's coins fly into the chest first,
// and when that presentation is over the house-clear screen shows.
#include "engine/rx/rx.h"
#include "stage/result/result_screen_interfaces.h"
#include "stage/result/wave_clear_presenter.h"

namespace dusk {

class HouseClearPresenter {
 public:
  // Both must outlive the presenter.
  HouseClearPresenter(WaveClearPresenter& waveClear, IHouseClearUI& screen)
      : _waveClear(waveClear), _screen(screen) {}
  ~HouseClearPresenter() { _subscriptions.Dispose(); }
  HouseClearPresenter(const HouseClearPresenter&) = delete;
  HouseClearPresenter& operator=(const HouseClearPresenter&) = delete;

  void Present(const HouseClearData& data);
  void PresentCoinEarn(const CoinEarnData& data) { _screen.PlayCoinEarn(data); }
  void Close() { _screen.Close(); }
  void LockInteractions() { _screen.LockInteractions(); }
  void UnlockInteractions() { _screen.UnlockInteractions(); }

 private:
  WaveClearPresenter& _waveClear;
  IHouseClearUI& _screen;
  engine::rx::CompositeDisposable _subscriptions;
};

}  // namespace dusk
