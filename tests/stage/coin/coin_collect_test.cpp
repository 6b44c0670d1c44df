// The end of a wave: the coins lying in the house fly into the chest one after another, the
// lid opens and closes around them, and the collector reports when all is over.
#include <gtest/gtest.h>

#include <algorithm>
#include <optional>

#include "tests/stage/coin/coin_test_scene.h"

namespace cointest {
namespace {

class CoinCollect : public CoinScene {
 protected:
  CoinCollect() {
    _chest->SetLife(3);
    Manager();
    _subscriptions.Add(Manager().OnEveryCoinCollected().Subscribe([this] { collectedAt = Now(); }));
  }
  bool LidOpen() const {
    const engine::Animator* a = _chest->CurrentAnimator();
    return a && a->GetBool(dusk::CoinBoxObject::kParamIsOpen);
  }
  // Drops `count` coins and lets them land.
  void Scatter(int count) {
    for (int i = 0; i < count; ++i) Manager().DropCoin(Vec3(0, 0, 0), 1.0f);
    StepSeconds(0.7);
  }
  std::optional<double> collectedAt;
};

TEST_F(CoinCollect, WithNoCoinItReportsAtOnceWithoutOpeningTheChest) {
  Manager().CollectEveryCoin(0, 0);
  ASSERT_TRUE(collectedAt);
  EXPECT_FALSE(LidOpen());
  EXPECT_EQ(SoundCount(kBoxOpenSfx), 0);
}

TEST_F(CoinCollect, SevenCoinsLandOneAfterAnotherAndTheLidClosesWhenAllAreIn) {
  Scatter(7);
  const std::vector<dusk::CoinDrop*> coins = Coins();
  ASSERT_EQ(coins.size(), 7u);
  const Vec3 chest = _chest->transform().Position();
  const double start = Now();
  Manager().CollectEveryCoin(0, 70);
  EXPECT_TRUE(LidOpen());
  EXPECT_EQ(SoundCount(kBoxOpenSfx), 1);
  EXPECT_FALSE(coins[0]->IsFlying()) << "the coins wait for the lid";

  // Coin i takes off 0.3 s after the lid opened and flies for 0.5 + 0.05 i seconds.
  std::vector<std::optional<double>> arrived(coins.size());
  std::optional<double> takeOff;
  std::optional<double> closedAt;
  float highest = 0;
  while (Now() - start < 2.5) {
    Step();
    if (!takeOff && coins[0]->IsFlying()) takeOff = Now() - start;
    for (size_t i = 0; i < coins.size(); ++i)
      if (!arrived[i] && glm::length(coins[i]->transform().Position() - chest) < 1e-3f)
        arrived[i] = Now() - start;
    if (takeOff && !closedAt && !LidOpen()) closedAt = Now() - start;
    for (dusk::CoinDrop* coin : coins) highest = std::max(highest, coin->transform().Position().y);
  }
  // Times are seen a frame (0.02 s) late at most, as each wait ends in the first frame past it.
  constexpr double kFrame = 0.021;
  ASSERT_TRUE(takeOff);
  EXPECT_NEAR(*takeOff, 0.3, kFrame);
  EXPECT_TRUE(Manager().Drops().empty());
  for (size_t i = 0; i < coins.size(); ++i) {
    ASSERT_TRUE(arrived[i]) << "coin " << i;
    EXPECT_NEAR(*arrived[i] - *takeOff, 0.5 + 0.05 * static_cast<double>(i), kFrame)
        << "coin " << i;
  }
  ASSERT_TRUE(closedAt);
  EXPECT_NEAR(*closedAt - *takeOff, 1.05, kFrame);
  ASSERT_TRUE(collectedAt);
  EXPECT_NEAR(*collectedAt - start - *closedAt, 0.5, kFrame);
  // Every landing bounced the chest (they are 0.05 s apart) and rang; every coin went home.
  EXPECT_EQ(_chest->BounceCount(), 7);
  EXPECT_GT(highest, 4.5f) << "each coin arcs up through a point 5 above the way to the chest";
  EXPECT_EQ(SoundCount(kCoinGetSfx), 7);
  EXPECT_EQ(Manager().PooledCount(), 30u);
  for (dusk::CoinDrop* coin : coins) EXPECT_FALSE(coin->gameObject().ActiveSelf());
}

// The flight is part of the game: with the speed buff's time scale it is over sooner.
TEST_F(CoinCollect, TheFlightRunsOnGameTime) {
  Scatter(3);
  _engine.SetTimeScale(1.65f);
  const double start = Now();
  const double realStart = _engine.Time().unscaledTime;
  std::optional<double> realEnd;
  _subscriptions.Add(Manager().OnEveryCoinCollected().Subscribe(
      [this, &realEnd] { realEnd = _engine.Time().unscaledTime; }));
  Manager().CollectEveryCoin(0, 30);
  StepSeconds(3.0);
  ASSERT_TRUE(collectedAt && realEnd);
  // 0.3 open, 0.5 + 3 x 0.35 / 3 + 0.2 flying, 0.5 closing: 1.85 s of game time, each of
  // the three waits ending up to a frame late.
  constexpr double kLate = 3 * 0.02 + 1e-3;
  EXPECT_NEAR(*collectedAt - start, 1.85, kLate * 1.65);
  EXPECT_NEAR(*realEnd - realStart, 1.85 / 1.65, kLate);
}

TEST_F(CoinCollect, CoinsLandingTogetherBounceTheChestOnce) {
  Scatter(3);
  int arrivals = 0;
  _subscriptions.Add(_chest->OnCoinArrived().Subscribe([&] { ++arrivals; }));
  for (dusk::CoinDrop* coin : Coins()) _chest->AbsorbCoinDrop(*coin, 0.4f, {});
  StepSeconds(0.6);
  EXPECT_EQ(arrivals, 3);
  EXPECT_EQ(_chest->BounceCount(), 1);
  EXPECT_EQ(SoundCount(kCoinGetSfx), 1);
  // The bounce ends where it began.
  EXPECT_EQ(_chest->transform().LocalScale(), Vec3(1));
}

TEST_F(CoinCollect, WithCutScenesSkippedTheCoinsAreSweptInAtOnce) {
  Scatter(4);
  Manager().SetCutSceneSkipping(true);
  Manager().CollectEveryCoin(0, 40);
  EXPECT_TRUE(collectedAt);
  EXPECT_TRUE(Manager().Drops().empty());
  EXPECT_FALSE(LidOpen());
}

// The boss is often the last visitor of its wave, so the wave is cleared while its bursts
// are still coming out.
TEST_F(CoinCollect, ABossKilledLastHasEveryBurstFlownIn) {
  Manager().DropCoinsForKill(150, /*isBoss=*/true, Vec3(1, 0, 1));
  ASSERT_EQ(Manager().Drops().size(), 6u);
  const double start = Now();
  Manager().CollectEveryCoin(0, 150);
  EXPECT_TRUE(LidOpen());
  StepSeconds(4.0);
  ASSERT_TRUE(collectedAt);
  EXPECT_GT(*collectedAt - start, 0.6 + 1.05) << "the take-off waited for the last burst";
  EXPECT_TRUE(Manager().Drops().empty()) << "no coin left on the floor for the next wave";
  EXPECT_EQ(Manager().PooledCount(), 30u);
  EXPECT_EQ(SoundCount(kBoxOpenSfx), 1);
  EXPECT_FALSE(LidOpen());
}

TEST_F(CoinCollect, ABossKilledAsTheWaveIsResetLeavesTheFloorClean) {
  Manager().DropCoinsForKill(150, /*isBoss=*/true, Vec3(1, 0, 1));
  StepSeconds(0.1);
  Manager().CleanCoins();
  StepSeconds(1.0);
  EXPECT_TRUE(Manager().Drops().empty()) << "the later bursts were called off";
  EXPECT_EQ(Manager().PooledCount(), 30u);
}

TEST_F(CoinCollect, AManagerThatGoesMidFlightLeavesNothingBehindThatCallsIt) {
  Scatter(3);
  Manager().CollectEveryCoin(0, 30);
  StepSeconds(0.5);  // coins in the air
  _manager.reset();
  StepSeconds(2.0);  // their landings and pool timers find the manager gone
  EXPECT_FALSE(collectedAt);
}

}  // namespace
}  // namespace cointest
