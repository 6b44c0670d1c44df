#pragma once
// The last wave is cleared: the coin box is paid into the balance, progress, stars and score
// are recorded, and the house-clear screen lets the player multiply the payout with a
// rewarded advertisement, then go on or play the house again.
//
// The base payout is credited before the screen shows, so leaving the game on the screen
// never loses it. Each payout choice is honoured once: the buttons cannot pay twice, and the
// house ends through exactly one of the two leaving choices.
#include <memory>

#include "engine/rx/rx.h"
#include "flow/progress/progress_interfaces.h"
#include "framework/shared_types.h"
#include "services/rewarded_ad_adapter.h"
#include "stage/coin/coin_interfaces.h"
#include "stage/currency/currency_system.h"
#include "stage/house_life.h"
#include "stage/result/house_clear_presenter.h"
#include "stage/result/result_interfaces.h"
#include "stage/result/result_screen_interfaces.h"
#include "stage/result/wave_clear_interfaces.h"
#include "stage/wave/wave_interfaces.h"

namespace dusk {

class HouseClearController final : public IHouseClearController, public IHouseClearChoices {
 public:
  static constexpr int BOOST_PLACEMENT_ID = 3001;
  static constexpr const char* BOOST_PLACEMENT = "rv_coin_x2";
  // Houses up to this one pay their base only: the boost is offered from the next house on.
  static constexpr int LAST_HOUSE_WITHOUT_BOOST = 3;

  // Everything must outlive the controller; `adapter` may be null (nothing to plug into).
  struct Collaborators {
    ICoinBox& coinBox;
    const IWaveClearCoinProvider& waveCoins;
    const IHouseCasualtyProvider& casualty;
    ICurrencySystem& currency;
    IProgressRecorder& progress;
    IHouseScoreRecorder& scores;
    IHouseClearRanking& ranking;
    IRewardedAdAdapter& rewardedAds;
    const HouseLife& houseLife;
    HouseClearPresenter& presenter;
    HouseClearControllerAdapter* adapter = nullptr;
  };

  // Plugs itself into the adapter, and pulls itself out when it goes.
  explicit HouseClearController(const Collaborators& c);
  ~HouseClearController() override;
  HouseClearController(const HouseClearController&) = delete;
  HouseClearController& operator=(const HouseClearController&) = delete;

  // IHouseClearController. Once per house: a second call is refused.
  void HouseCleared(int house, int wave) override;
  engine::rx::Observable<HouseEndType> OnComplete() const override {
    return _onComplete.AsObservable();
  }

  // IHouseClearChoices, from the screen's buttons through the adapter. Each does nothing
  // before the house is cleared or after the player has left the screen.
  void GoToNextStage() override;
  void RetryThisStage() override;
  void TryEarnCoinBoost(int multiplier) override;
  void JustEarnCoin() override;

  int CoinEarnThisStage() const { return _coinEarnThisStage; }
  const CoinEarnData& GetCoinEarnData() const { return _coinEarnData; }
  bool IsWaitingForAd() const { return _waitingForAd; }

 private:
  bool CanChoose(const char* choice) const;
  void OnBoostAdDone(RewardedAdResult result, int multiplier);
  void Leave(HouseEndType endType);

  Collaborators _c;
  int _currentHouse = 0;
  int _coinEarnThisStage = 0;
  CoinEarnData _coinEarnData;
  bool _cleared = false;
  bool _left = false;
  bool _payoutShown = false;
  bool _waitingForAd = false;
  engine::rx::Subject<HouseEndType> _onComplete;
  // An advertisement may finish after the house scene (and this controller) has gone.
  std::shared_ptr<bool> _alive = std::make_shared<bool>(true);
};

}  // namespace dusk
