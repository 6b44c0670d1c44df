/*
 * Subscribes before starting the wave presentation, so even an immediate finish shows the
 * house-clear screen.
 */
#include "stage/result/house_clear_presenter.h"

namespace dusk {

void HouseClearPresenter::Present(const HouseClearData& data) {
  _subscriptions.Add(
      _waveClear.OnPresentingDone().First().Subscribe([this, data] { _screen.Show(data); }));
  _waveClear.Present(data.lastWaveClearData);
}

}  // namespace dusk
