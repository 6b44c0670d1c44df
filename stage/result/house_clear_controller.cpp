/*
 * Settles a cleared house, then acts on the player's choices. HouseCleared pays out the coin box,
 * records the results and hands one HouseClearData to the presenter. From then on flags gate the
 * choices: CanChoose checks _cleared and _left, and the two payout choices also check _payoutShown
 * and _waitingForAd. A boost goes through an advertisement whose result comes back in
 * OnBoostAdDone, while both leaving choices meet in Leave, which fires OnComplete.
 */
#include "stage/result/house_clear_controller.h"

#include <algorithm>
#include <cstdint>
#include <limits>

#include "engine/core/format.h"
#include "engine/core/log.h"
#include "framework/event_bus.h"
#include "framework/game_events.h"
#include "stage/result/wave_clear_controller.h"

namespace dusk {

HouseClearController::HouseClearController(const Collaborators& c) : _c(c) {
  if (_c.adapter) _c.adapter->PlugIn(this);
}

HouseClearController::~HouseClearController() {
  *_alive = false;
  if (_c.adapter) _c.adapter->Unplug(this);
}

void HouseClearController::HouseCleared(int house, int wave) {
  if (_cleared) {
    engine::Log::Warning(engine::Format(
        "[HouseClearController] House {0} was cleared already; its payout is not made twice.",
        _currentHouse));
    return;
  }
  _cleared = true;
  // Runs before the box is read below, so the balance paid out is the one that stands after the
  // last wave was handled.
  const WaveClearData lastWave = HandleWaveClear(_c.coinBox, _c.waveCoins, house, wave);
  _currentHouse = house;
  _coinEarnThisStage = _c.coinBox.GetBalance();
  _c.currency.Gain(CurrencyType::Coin, _coinEarnThisStage, currency_action::HOUSE_END);
  _coinEarnData = CoinEarnData{.amount = _coinEarnThisStage,
                               .balance = _c.currency.GetBalance(CurrencyType::Coin)};
  _c.progress.RecordHouseClear(house);
  // A house is only cleared with a life left; the score board takes 1 to 3 stars.
  const int stars = std::clamp(_c.houseLife.Life(), 1, HouseLife::LIFE_MAX);
  _c.scores.RecordScore(house, stars, _c.casualty.GetCasualty());
  // The total is read after the house's score was handed to the recorder, so the order of these
  // two lines matters.
  _c.ranking.RecordScore(_c.scores.GetTotalCasualty());

  HouseClearData data;
  data.SetWaveClearData(lastWave)
      .SetCoinEarn(_coinEarnThisStage)
      .SetCoinBalance(_c.currency.GetBalance(CurrencyType::Coin))
      .SetRewardedAdEnabled(house > LAST_HOUSE_WITHOUT_BOOST)
      .SetStar(stars)
      .SetRankingView(_c.ranking.GetRankingViewParameters());
  _c.presenter.UnlockInteractions();
  _c.presenter.Present(data);
}

bool HouseClearController::CanChoose(const char* choice) const {
  if (!_cleared || _left) {
    engine::Log::Warning(engine::Format("[HouseClearController] {0} ignored: {1}.", choice,
                                        _left ? "the house has been left" : "no house is cleared"));
    return false;
  }
  return true;
}

void HouseClearController::Leave(HouseEndType endType) {
  // Set before the notifications below, so a choice made from inside one of them is refused by
  // CanChoose.
  _left = true;
  _c.presenter.LockInteractions();
  _c.presenter.Close();
  if (endType == HouseEndType::Retry) EventBus::Broadcast(HouseRestart{.house = _currentHouse});
  _onComplete.OnNext(endType);
}

void HouseClearController::GoToNextStage() {
  if (CanChoose("GoToNextStage")) Leave(HouseEndType::Clear);
}

void HouseClearController::RetryThisStage() {
  if (CanChoose("RetryThisStage")) Leave(HouseEndType::Retry);
}

void HouseClearController::JustEarnCoin() {
  if (!CanChoose("JustEarnCoin") || _payoutShown || _waitingForAd) return;
  _payoutShown = true;
  _c.presenter.PresentCoinEarn(_coinEarnData);
}

void HouseClearController::TryEarnCoinBoost(int multiplier) {
  if (!CanChoose("TryEarnCoinBoost") || _payoutShown || _waitingForAd) return;
  // Returns before _waitingForAd is set, so the player can still take the base payout or try
  // again.
  if (!_c.rewardedAds.IsReady(BOOST_PLACEMENT)) return;
  _waitingForAd = true;
  _c.presenter.LockInteractions();
  engine::AsyncResult<RewardedAdResult> shown =
      _c.rewardedAds.Show(BOOST_PLACEMENT_ID, BOOST_PLACEMENT);
  // The callback holds only a weak reference: once the controller is gone it returns before
  // touching `this`.
  std::weak_ptr<bool> alive = _alive;
  shown.OnCompleted([this, alive, multiplier](const engine::AsyncResult<RewardedAdResult>& done) {
    std::shared_ptr<bool> a = alive.lock();
    if (!a || !*a) return;
    const RewardedAdResult* result = done.TryValue();
    if (!result)
      engine::Log::Warning(engine::Format(
          "[HouseClearController] The coin boost advertisement failed ({0}); the base payout "
          "stands.",
          done.Error()));
    // A failed advertisement is handled like a canceled one.
    OnBoostAdDone(result ? *result : RewardedAdResult::Canceled, multiplier);
  });
}

void HouseClearController::OnBoostAdDone(RewardedAdResult result, int multiplier) {
  _waitingForAd = false;
  if (result == RewardedAdResult::Success) {
    if (multiplier < 1) {
      engine::Log::Warning(engine::Format(
          "[HouseClearController] A coin boost of x{0} would take coins away; it pays x1.",
          multiplier));
      multiplier = 1;
    }
    // Held at the largest int: a house's payout times an authored multiplier must never
    // wrap round into a loss.
    const int64_t wanted = static_cast<int64_t>(_coinEarnThisStage) * (multiplier - 1);
    // Balance and amount both grow by `extra`, so the larger one sets the room. With 120 coins
    // earned, x3 wants 240 more and the amount becomes 360; if the balance were 2147483600, the
    // room would be 47 and just 47 would be paid.
    const int64_t room = static_cast<int64_t>(std::numeric_limits<int>::max()) -
                         std::max(_c.currency.GetBalance(CurrencyType::Coin), _coinEarnData.amount);
    const int extra = static_cast<int>(std::clamp<int64_t>(wanted, 0, std::max<int64_t>(room, 0)));
    _c.currency.Gain(CurrencyType::Coin, extra, currency_action::RV_COIN_X2);
    _coinEarnData.amount += extra;
    _coinEarnData.balance = _c.currency.GetBalance(CurrencyType::Coin);
    _payoutShown = true;
    _c.presenter.PresentCoinEarn(_coinEarnData);
  } else {
    // Works only because _waitingForAd was reset above; JustEarnCoin returns early while it is
    // set.
    JustEarnCoin();
  }
  _c.presenter.UnlockInteractions();
}

}  // namespace dusk
