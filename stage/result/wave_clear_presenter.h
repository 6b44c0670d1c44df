#pragma once
// The end of a wave as the player sees it: the coins still lying in the house fly into the
// chest, then the wave-clear panel shows; when the panel closes the presentation is done.
#include "engine/rx/rx.h"
#include "stage/coin/coin_interfaces.h"
#include "stage/result/result_screen_interfaces.h"

namespace dusk {

class WaveClearPresenter {
 public:
  // Both must outlive the presenter.
  WaveClearPresenter(ICoinCollector& coins, IWaveClearUI& panel) : _coins(coins), _panel(panel) {}
  ~WaveClearPresenter() { _subscriptions.Dispose(); }
  WaveClearPresenter(const WaveClearPresenter&) = delete;
  WaveClearPresenter& operator=(const WaveClearPresenter&) = delete;

  void Present(const WaveClearData& data);
  engine::rx::Observable<engine::rx::Unit> OnPresentingDone() const {
    return _onPresentingDone.AsObservable();
  }

 private:
  ICoinCollector& _coins;
  IWaveClearUI& _panel;
  engine::rx::Subject<engine::rx::Unit> _onPresentingDone;
  engine::rx::CompositeDisposable _subscriptions;
};

}  // namespace dusk
