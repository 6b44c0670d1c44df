#pragma once
// A cleared wave that is not the last: its coins go into the coin box and the wave-clear
// presentation runs; the house sets up the next wave when it is done.
#include "engine/rx/rx.h"
#include "stage/coin/coin_interfaces.h"
#include "stage/result/result_records.h"
#include "stage/result/wave_clear_interfaces.h"
#include "stage/result/wave_clear_presenter.h"
#include "stage/wave/wave_interfaces.h"

namespace dusk {

// The step every cleared wave shares, the last one included: the wave's worth (as the wave
// manager counts it) goes into the box. The box is never emptied while the house runs, so a
// wave cleared again after a failure pays again.
WaveClearData HandleWaveClear(ICoinBox& coinBox, const IWaveClearCoinProvider& waveCoins, int house,
                              int wave);

class WaveClearController final : public IWaveClearController {
 public:
  // All must outlive the controller.
  WaveClearController(ICoinBox& coinBox, const IWaveClearCoinProvider& waveCoins,
                      WaveClearPresenter& presenter)
      : _coinBox(coinBox), _waveCoins(waveCoins), _presenter(presenter) {}
  ~WaveClearController() override { _subscriptions.Dispose(); }
  WaveClearController(const WaveClearController&) = delete;
  WaveClearController& operator=(const WaveClearController&) = delete;

  void WaveCleared(int house, int wave) override;
  engine::rx::Observable<engine::rx::Unit> OnComplete() const override {
    return _onComplete.AsObservable();
  }

 private:
  ICoinBox& _coinBox;
  const IWaveClearCoinProvider& _waveCoins;
  WaveClearPresenter& _presenter;
  engine::rx::Subject<engine::rx::Unit> _onComplete;
  engine::rx::CompositeDisposable _subscriptions;
};

}  // namespace dusk
