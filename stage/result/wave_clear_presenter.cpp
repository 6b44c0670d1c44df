#include "stage/result/wave_clear_presenter.h"

namespace dusk {

void WaveClearPresenter::Present(const WaveClearData& data) {
  // Both are listened to before the flight starts: with no coin in the house it reports at
  // once, and the panel may close as soon as it is shown.
  _subscriptions.Add(
      _coins.OnEveryCoinCollected().First().Subscribe([this, data] { _panel.Show(data); }));
  _subscriptions.Add(_panel.OnClosed().First().Subscribe([this] { _onPresentingDone.OnNext(); }));
  _coins.CollectEveryCoin(data.coinBoxData.previousCoinInBox, data.coinBoxData.currentCoinInBox);
}

}  // namespace dusk
