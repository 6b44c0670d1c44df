// Clearing a house: the payout, the stars and the score, the screen's choices and the
// rewarded boost.
#include <gtest/gtest.h>

#include "engine/core/log.h"
#include "services/unavailable_rewarded_ad_adapter.h"
#include "tests/stage/result/result_test_support.h"

namespace resulttest {
namespace {

// Each test gets its own ResultRig through ResultTest, so balances, lives, saves and the journal
// start afresh, and the rig's members are used here by their bare names.
class HouseClear : public ResultTest {};

struct StarCase {
  int lives;
  int stars;
  bool retryable;
};

// The lives left are the only input that varies, so one body checks stars, score and retry
// together.
class HouseClearStars : public ResultTest, public ::testing::WithParamInterface<StarCase> {};

TEST_P(HouseClearStars, StarsAreTheLivesLeftAndFewerThanThreeOfferRetry) {
  const StarCase& c = GetParam();
  // Set before ClearHouse, because the score is settled while the clear runs. The casualty count
  // is the score itself, and with no other house scored the total sent to the ranking is the same
  // 12.
  counts.casualty = 12;
  ClearHouse(5, c.lives, 40);
  ASSERT_TRUE(screen.shown);
  EXPECT_EQ(screen.shown->star, c.stars);
  EXPECT_EQ(screen.shown->IsRetryable(), c.retryable);
  EXPECT_EQ(scores.GetHouseScore(5), (HouseScore{5, c.stars, 12}));
  EXPECT_EQ(ranking.recorded, std::vector<int>{12});
  EXPECT_EQ(screen.shown->rankingViewParameters, ranking.view);
}

INSTANTIATE_TEST_SUITE_P(Lives, HouseClearStars,
                         ::testing::Values(StarCase{3, 3, false}, StarCase{2, 2, true},
                                           StarCase{1, 1, true}));

TEST_F(HouseClear, TheBoostIsOfferedFromHouseFourOn) {
  // 3 and 4 stand on either side of the limit. Each house needs a new rig because a controller
  // pays only one clear.
  for (int house : {1, 2, 3, 4, 9}) {
    ResultRig fresh;
    fresh.ClearHouse(house, 3, 10);
    ASSERT_TRUE(fresh.screen.shown);
    EXPECT_EQ(fresh.screen.shown->rewardedAdEnabled, house > 3) << "house " << house;
  }
}

TEST_F(HouseClear, TheBasePayoutIsInTheBalanceBeforeTheScreenShows) {
  // The box already holds 80 and the last wave adds 40, so the house is worth 120 and the last
  // wave's panel counts from 80 to 120. On top of the starting 500 the balance must read 620.
  coinBox.Save(80);  // earlier waves
  ClearHouse(2, 3, 40);
  ASSERT_TRUE(screen.shown);
  EXPECT_EQ(screen.shown->coinEarnThisStage, 120);
  EXPECT_EQ(screen.shown->currentCoinBalance, kStartBalance + 120);
  // Read by the screen inside Show, so it proves the payout was made before the screen appeared
  // and not just by the end of the call.
  EXPECT_EQ(screen.balanceWhenShown, kStartBalance + 120);
  EXPECT_LT(journal.IndexOf("gain 120 for 10001"), journal.IndexOf("house screen"));
  EXPECT_EQ(screen.shown->lastWaveClearData, (WaveClearData{{80, 120}}));
  EXPECT_FALSE(screen.locked);
  // The balance is saved with it: leaving the game on the screen keeps the payout.
  CurrencySystem reread(db.SaveFiles());
  // This second system shares only the save files with the first, so 620 can come only from what
  // was written to them.
  EXPECT_EQ(reread.GetBalance(CurrencyType::Coin), kStartBalance + 120);
}

TEST_F(HouseClear, TheScreenWaitsForTheLastWavesCoinsAndPanel) {
  // The collector notes the request but does not report back, which leaves the clear half done
  // until Land.
  collector.holdFlight = true;
  ClearHouse(2, 3, 40);
  EXPECT_TRUE(journal.Has("collect 0->40"));
  EXPECT_FALSE(screen.shown);
  // Landing runs the rest in this same call: the coins report, the panel shows and closes, and the
  // house screen follows. No frames are needed.
  collector.Land();
  ASSERT_TRUE(screen.shown);
  EXPECT_LT(journal.IndexOf("wave panel"), journal.IndexOf("house screen"));
}

TEST_F(HouseClear, RetryNamesTheClearedHouseAfterTheFrontierMovedOn) {
  // Clearing house 4 while it is the frontier moves the frontier to 5, so a retry that asked the
  // progress for its house would restart 5. The restart has to carry the house that was cleared.
  ResultRig atFour(/*frontier=*/4);
  atFour.ClearHouse(4, 2, 30);
  EXPECT_EQ(atFour.progress.FrontierHouseId(), 5);
  atFour.adapter.RetryThisStage();
  EXPECT_EQ(atFour.bus.restarts, std::vector<int>{4});
  EXPECT_EQ(atFour.ends, std::vector<HouseEndType>{HouseEndType::Retry});
  const Journal& j = atFour.journal;
  // The buttons are locked before the screen closes, the restart is announced next, and the end of
  // the house comes last.
  EXPECT_LT(j.IndexOf("lock"), j.IndexOf("close"));
  EXPECT_LT(j.IndexOf("close"), j.IndexOf("restart 4"));
  EXPECT_LT(j.IndexOf("restart 4"), j.IndexOf("complete 1"));
}

TEST_F(HouseClear, NextEndsTheHouseOnceWithClear) {
  ClearHouse(2, 3, 30);
  adapter.GoToNextStage();
  // The first choice wins. A second press, or the other button, must neither end the house again
  // nor send a restart, and the buttons stay locked afterwards.
  adapter.GoToNextStage();
  adapter.RetryThisStage();
  EXPECT_EQ(ends, std::vector<HouseEndType>{HouseEndType::Clear});
  EXPECT_TRUE(bus.restarts.empty());
  EXPECT_EQ(screen.closes, 1);
  EXPECT_TRUE(screen.locked);
}

TEST_F(HouseClear, ChoicesBeforeTheClearDoNothing) {
  // Building the controller plugs it into the adapter, so the presses below do reach it; it turns
  // them down because HouseCleared has not run.
  Controller();
  engine::LogCapture log;
  adapter.GoToNextStage();
  adapter.JustEarnCoin();
  EXPECT_TRUE(ends.empty());
  EXPECT_TRUE(screen.earned.empty());
  EXPECT_TRUE(log.Contains(engine::LogLevel::Warning, "no house is cleared"));
}

TEST_F(HouseClear, TheControllerPlugsItselfOutWhenItGoes) {
  Controller();
  EXPECT_TRUE(adapter.IsPlugged());
  // The adapter outlives the controller, so the controller has to unplug itself on destruction or
  // a later press would call into a dead object.
  controller.reset();
  EXPECT_FALSE(adapter.IsPlugged());
  adapter.GoToNextStage();  // nothing behind it, nothing happens
}

TEST_F(HouseClear, TheBasePayoutIsShownOnceWhateverIsPressed) {
  ClearHouse(5, 3, 120);
  adapter.JustEarnCoin();
  adapter.JustEarnCoin();
  // Taking the base payout uses up the choice: the boost pressed afterwards must not even ask for
  // an advertisement.
  adapter.TryEarnCoinBoost(3);
  EXPECT_EQ(screen.earned, (std::vector<CoinEarnData>{{120, kStartBalance + 120}}));
  EXPECT_TRUE(ads.shows.empty());
}

TEST_F(HouseClear, ASuccessfulBoostPaysTheMultiplierTimesTheBase) {
  ClearHouse(5, 3, 120);
  // The base 120 was paid when the house was cleared, so x3 adds only (3 - 1) * 120 = 240. The
  // screen shows the whole 360, and the balance becomes 500 + 360 = 860.
  adapter.TryEarnCoinBoost(3);
  // The multiplier plays no part in the placement: x3 was pressed and the same placement is asked
  // for.
  EXPECT_EQ(ads.shows, (std::vector<std::pair<int, std::string>>{{3001, "rv_coin_x2"}}));
  EXPECT_TRUE(screen.locked) << "the buttons wait for the advertisement";
  adapter.TryEarnCoinBoost(3);  // a second press while it shows
  EXPECT_EQ(ads.shows.size(), 1u);
  // The controller holds the result that Show returned; completing the fake's own copy is how the
  // test ends the advertisement.
  ads.pending.Complete(RewardedAdResult::Success);
  EXPECT_TRUE(journal.Has("gain 240 for 30001"));
  EXPECT_EQ(currency.GetBalance(CurrencyType::Coin), kStartBalance + 360);
  EXPECT_EQ(screen.earned, (std::vector<CoinEarnData>{{360, kStartBalance + 360}}));
  EXPECT_FALSE(screen.locked);
  // The boost is paid once.
  adapter.TryEarnCoinBoost(3);
  // After a paid boost the base button is spent too, so the payout is not shown a second time.
  adapter.JustEarnCoin();
  EXPECT_EQ(ads.shows.size(), 1u);
  EXPECT_EQ(screen.earned.size(), 1u);
}

struct AdCase {
  const char* name;
  std::function<void(engine::AsyncResult<RewardedAdResult>&)> finish;
};
// GoogleTest finds this by argument lookup and prints the case's name when a test fails, instead
// of the raw bytes of the struct.
void PrintTo(const AdCase& c, std::ostream* os) { *os << c.name; }

class HouseClearFailedAd : public ResultTest, public ::testing::WithParamInterface<AdCase> {};

TEST_P(HouseClearFailedAd, PaysNothingExtraAndShowsTheBasePayout) {
  ClearHouse(5, 3, 120);
  adapter.TryEarnCoinBoost(3);
  engine::LogCapture log;
  GetParam().finish(ads.pending);
  // 30001 is the action the successful boost pays under, so no gain with that id may appear. The
  // base gain is still in the list.
  for (const CurrencyBalanceUpdated& e : bus.currency) EXPECT_NE(e.actionId, 30001);
  EXPECT_EQ(currency.GetBalance(CurrencyType::Coin), kStartBalance + 120);
  EXPECT_EQ(screen.earned, (std::vector<CoinEarnData>{{120, kStartBalance + 120}}));
  EXPECT_FALSE(screen.locked);
}

// Two cases complete with a result other than Success and one fails the call outright; all three
// must end the same way. The names become part of the test names, so they must be unique and free
// of spaces.
INSTANTIATE_TEST_SUITE_P(
    Results, HouseClearFailedAd,
    ::testing::Values(AdCase{"Canceled", [](auto& r) { r.Complete(RewardedAdResult::Canceled); }},
                      AdCase{"NotLoaded", [](auto& r) { r.Complete(RewardedAdResult::NotLoaded); }},
                      AdCase{"FailedToShow", [](auto& r) { r.Fail("the network went away"); }}),
    [](const auto& p) { return std::string(p.param.name); });

TEST_F(HouseClear, PressingTheBoostWithNoAdvertisementReadyDoesNothing) {
  ClearHouse(5, 3, 120);
  // A press with nothing ready does not use up the choice: the buttons stay unlocked and the
  // decline button can still show the base payout.
  ads.ready = false;
  adapter.TryEarnCoinBoost(3);
  EXPECT_EQ(ads.readyAsked, std::vector<std::string>{"rv_coin_x2"});
  EXPECT_TRUE(ads.shows.empty());
  EXPECT_TRUE(screen.earned.empty());
  EXPECT_FALSE(screen.locked);
  adapter.JustEarnCoin();  // the decline button
  EXPECT_EQ(screen.earned, (std::vector<CoinEarnData>{{120, kStartBalance + 120}}));
}

TEST_F(HouseClear, AnAdvertisementEndingAfterTheHouseHasGoneIsIgnored) {
  ClearHouse(5, 3, 120);
  adapter.TryEarnCoinBoost(2);
  // The controller goes while its advertisement is still pending. The late Success must not reach
  // it, so only the base 120 has been paid.
  controller.reset();
  ads.pending.Complete(RewardedAdResult::Success);
  EXPECT_EQ(currency.GetBalance(CurrencyType::Coin), kStartBalance + 120);
  EXPECT_TRUE(screen.earned.empty());
}

TEST_F(HouseClear, AMultiplierBelowOneNeverTakesCoinsAway) {
  ClearHouse(5, 3, 120);
  engine::LogCapture log;
  // Taken as it stands, x-4 would add (-4 - 1) * 120 = -600. Instead the boost adds nothing, the
  // base 120 is shown and a warning names the multiplier.
  adapter.TryEarnCoinBoost(-4);
  ads.pending.Complete(RewardedAdResult::Success);
  EXPECT_EQ(currency.GetBalance(CurrencyType::Coin), kStartBalance + 120);
  EXPECT_EQ(screen.earned, (std::vector<CoinEarnData>{{120, kStartBalance + 120}}));
  EXPECT_TRUE(log.Contains(engine::LogLevel::Warning, "x-4"));
}

TEST_F(HouseClear, AHouseIsPaidOnce) {
  ClearHouse(2, 3, 50);
  engine::LogCapture log;
  // Controller() returns the same object that ClearHouse used, and it remembers the payout. The
  // balance stays at 550 instead of rising by another 50.
  Controller().HouseCleared(2, 3);
  EXPECT_EQ(currency.GetBalance(CurrencyType::Coin), kStartBalance + 50);
  EXPECT_TRUE(log.Contains(engine::LogLevel::Warning, "cleared already"));
}

TEST_F(HouseClear, WithoutAdvertisementsTheBoostIsNeverShown) {
  UnavailableRewardedAdAdapter none;
  EXPECT_FALSE(none.IsReady("rv_coin_x2"));
  engine::AsyncResult<RewardedAdResult> r = none.Show(3001, "rv_coin_x2");
  // The result is already finished when Show returns, so a caller is not left waiting with its
  // buttons locked.
  ASSERT_TRUE(r.IsDone());
  EXPECT_EQ(r.Value(), RewardedAdResult::NotLoaded);
}

}  // namespace
}  // namespace resulttest
