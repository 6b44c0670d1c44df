/*
 * Pays a cleared wave into the coin box, then hands the balances before and after to the presenter
 * and signals completion once it reports done.
 */
#include "stage/result/wave_clear_controller.h"

#include "engine/core/format.h"
#include "engine/core/log.h"

namespace dusk {

WaveClearData HandleWaveClear(ICoinBox& coinBox, const IWaveClearCoinProvider& waveCoins, int house,
                              int wave) {
  // Must be read before Save, or both balances would match.
  const int previous = coinBox.GetBalance();
  const int coins = waveCoins.GetWaveClearCoin(house, wave);
  if (coins < 0) {
    engine::Log::Error(engine::Format(
        "[WaveClear] House {0} wave {1} is worth {2} coins; nothing goes into the box.", house,
        wave, coins));
  } else {
    coinBox.Save(coins);
  }
  return WaveClearData{
      .coinBoxData = {.previousCoinInBox = previous, .currentCoinInBox = coinBox.GetBalance()}};
}

void WaveClearController::WaveCleared(int house, int wave) {
  const WaveClearData data = HandleWaveClear(_coinBox, _waveCoins, house, wave);
  // Subscribed before Present, which may finish within the call.
  _subscriptions.Add(
      _presenter.OnPresentingDone().First().Subscribe([this] { _onComplete.OnNext(); }));
  _presenter.Present(data);
}

}  // namespace dusk
