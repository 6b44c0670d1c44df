// The result screens, built from the persistent interface template: the coin conveyor's
// pictures, the house-clear screen's stars, chest, buttons and sequence, the multiplier
// marker, the failure panel and the wave-clear panel.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "stage/ui/coin_conveyor.h"
#include "stage/ui/coin_ui.h"
#include "stage/ui/fail_ui.h"
#include "stage/ui/house_clear_ui.h"
#include "stage/ui/stage_clear_parts.h"
#include "stage/ui/wave_clear_ui.h"
#include "stage_ui_test_scene.h"

using namespace stageuitest;
using dusk::CoinConveyor;
using dusk::CoinFlightPlan;
using dusk::HouseClearData;
using dusk::HouseClearUI;

namespace {

// Drives the result screens from the outside: a test shows a screen, steps frames and clicks
// buttons, while a recorder notes the choices the buttons ask for. In the house-clear screen a
// timeline lights the stars and pauses at the chest until PlayCoinEarn supplies the final amount
// and balance. It then starts the coin conveyor, whose landing pictures count the shared coin
// display up. The coin display, conveyor and failure panel are initialised before the house-clear
// screen is set up. Flight planning and the multiplier marker are also tested alone, without a
// loaded screen.
class ResultScreens : public ScreenTest {
 protected:
  ResultScreens()
      : root(Load("UI/ResultScreens")),
        clear(Find<HouseClearUI>(root, "HouseClear")),
        conveyor(Find<CoinConveyor>(root, "CoinConveyor")),
        coins(Find<dusk::CoinUI>(root, "CoinDisplay")),
        fail(Find<dusk::FailUI>(root, "Fail")) {
    coins.Initialize(nullptr);
    conveyor.Initialize();
    fail.Initialize();
    clear.Setup({.choices = &choices});
    Frames(1);
  }

  // Lets every coin picture land.
  void LandEveryCoin() {
    // The limit is in seconds. A failed ASSERT here returns from this helper only, so the calling
    // test carries on and may report further failures.
    ASSERT_TRUE(FramesUntil([this] { return conveyor.FlyingCount() == 0; }, 3));
  }

  // The screen is given a pointer to this recorder, so a test can read the calls in the order they
  // were made.
  ChoiceRecorder choices;
  engine::GameObject& root;
  HouseClearUI& clear;
  CoinConveyor& conveyor;
  dusk::CoinUI& coins;
  dusk::FailUI& fail;
};

TEST(CoinFlightPlanTest, PicturesOfFiveUpTo304CoinsThenSixtyPictures) {
  struct Case {
    int from, to;
    CoinFlightPlan plan;
  };
  // A plan is the number of pictures and the coins per picture. 100 coins make 100 / 5 = 20
  // pictures of 5. 305 would need 61, so the count stops at 60 and each carries 305 / 60 = 5. 1000
  // coins give 1000 / 60 = 16 each. A gain under 5, no gain or a loss plans no flight.
  for (const Case& c : {Case{0, 100, {20, 5}}, Case{50, 1050, {60, 16}}, Case{10, 13, {0, 0}},
                        Case{0, 304, {60, 5}}, Case{0, 305, {60, 5}}, Case{0, 7, {1, 5}},
                        Case{200, 200, {0, 0}}, Case{300, 200, {0, 0}}}) {
    SCOPED_TRACE(testing::Message() << c.from << " -> " << c.to);
    EXPECT_EQ(CoinConveyor::PlanFlight(c.from, c.to), c.plan);
  }
}

TEST_F(ResultScreens, AHundredCoinsFlyAsTwentyPicturesCountingUpInFives) {
  const auto& chest = *engine::ui::FindRectTransform(clear.gameObject());
  std::vector<int> shown;
  int arrivals = 0;
  // The display is read inside the arrival callback, which records the value at each landing
  // rather than just the final one.
  engine::rx::Disposable sub = conveyor.OnArrival().Subscribe([&] {
    ++arrivals;
    shown.push_back(coins.ShownCoins());
  });
  EXPECT_EQ(conveyor.Play(chest, 400, 500), 20);
  EXPECT_EQ(conveyor.FlyingCount(), 20);
  EXPECT_EQ(conveyor.PictureCount(), CoinConveyor::POOL_SIZE);  // the pool was enough
  LandEveryCoin();
  EXPECT_EQ(arrivals, 20);
  // The earliest picture lands first and carries the value before its own step.
  ASSERT_EQ(shown.size(), 20u);
  EXPECT_EQ(shown.front(), 400);
  // Arrival i shows 400 + 5i, so the second landing shows 405. The last is left out of the loop:
  // by that rule it would show 495, but it must set the exact target, 500.
  for (size_t i = 1; i + 1 < shown.size(); ++i) EXPECT_EQ(shown[i], 400 + 5 * static_cast<int>(i));
  EXPECT_EQ(shown.back(), 500);
  EXPECT_EQ(coins.ShownCoins(), 500);
  // Landed pictures go back to the pool for reuse.
  EXPECT_EQ(conveyor.PooledCount(), CoinConveyor::POOL_SIZE);
  sub.Dispose();
}

TEST_F(ResultScreens, AThousandCoinsFlySixtyPicturesAndEndOnTheExactBalance) {
  const auto& chest = *engine::ui::FindRectTransform(clear.gameObject());
  EXPECT_EQ(conveyor.Play(chest, 7, 1007), 60);
  EXPECT_GE(conveyor.PictureCount(), 60);  // more at once than the pool held: it grew
  LandEveryCoin();
  EXPECT_EQ(coins.ShownCoins(), 1007);  // 59 x 16 would have stopped at 951
}

TEST_F(ResultScreens, ThreeCoinsFlyNoPictureAndLeaveTheDisplayAlone) {
  coins.UpdateCoinText(40);
  const auto& chest = *engine::ui::FindRectTransform(clear.gameObject());
  // Play returns 0 and doesn't touch the display, so a caller with a gain this small has to set
  // the final balance itself.
  EXPECT_EQ(conveyor.Play(chest, 40, 43), 0);
  Frames(60);
  EXPECT_EQ(coins.ShownCoins(), 40);
}

TEST_F(ResultScreens, PicturesFlyOnACurveFromTheSourceIntoTheCoinDisplay) {
  const auto& source = *engine::ui::FindRectTransform(clear.gameObject());
  const auto& target = *engine::ui::FindRectTransform(coins.CoinTransform().gameObject());
  // Five coins make exactly one picture, so the single active child found below is the one in
  // flight. Idle pooled pictures are inactive.
  ASSERT_EQ(conveyor.Play(source, 0, 5), 1);
  engine::ui::RectTransform* picture = nullptr;
  for (engine::Transform* child : conveyor.transform().Children())
    if (child->gameObject().ActiveSelf())
      picture = engine::ui::FindRectTransform(child->gameObject());
  ASSERT_NE(picture, nullptr);
  Frames(1);
  // A distance is never negative, so comparing it with 0 simply sets an upper bound of 3 units.
  EXPECT_NEAR(glm::distance(picture->ScreenRect().Center(), source.ScreenRect().Center()), 0, 3);
  Frames(20);
  EXPECT_TRUE(picture->gameObject().ActiveSelf());
  Frames(30);
  // The picture is hidden on landing, not destroyed, so its last position can still be read.
  EXPECT_FALSE(picture->gameObject().ActiveSelf());
  EXPECT_EQ(coins.ShownCoins(), 5);
  // Its last place was the display's centre.
  engine::Vec2 targetLocal;
  // The target's centre is converted into the conveyor's local space, because the picture is a
  // child of the conveyor and its anchored position is measured there.
  ASSERT_TRUE(engine::ui::FindRectTransform(conveyor.gameObject())
                  ->ScreenToLocal(target.ScreenRect().Center(), targetLocal));
  EXPECT_NEAR(glm::distance(picture->anchoredPosition, targetLocal), 0, 0.5f);
}

// The balance already includes the payout. With the defaults the display must start at 600 - 100 =
// 500 and end at 600.
HouseClearData Cleared(int stars, bool rewardedAd, int payout = 100, int balance = 600) {
  HouseClearData d;
  d.SetStar(stars).SetCoinEarn(payout).SetCoinBalance(balance).SetRewardedAdEnabled(rewardedAd);
  return d;
}

TEST_F(ResultScreens, TwoStarsShowTheSecondChestOfferRetryAndDeclineAfterThreeAndAHalfSeconds) {
  clear.Show(Cleared(2, true));
  EXPECT_TRUE(clear.IsOpen());
  EXPECT_EQ(clear.Chest()->sprite, "UI/Sprites/chest_2");
  EXPECT_EQ(clear.OpenedChest()->sprite, "UI/Sprites/chest_open_2");
  EXPECT_EQ(clear.PayoutText()->DisplayedText(), "100");
  EXPECT_EQ(coins.ShownCoins(), 500);  // before the payout
  ASSERT_TRUE(clear.NextStageButtons()->ShowsRestart());
  EXPECT_FALSE(clear.NextStageButtons()->ShowsNextOnly());
  EXPECT_FALSE(clear.JustEarnButton()->IsShown());
  dusk::StageClearUI_RewardButtons& reward = *clear.RewardButtons();
  ASSERT_TRUE(reward.IsShown());
  EXPECT_FLOAT_EQ(HouseClearUI::DeclineDelay(2, false), 3.5f);

  // Unscaled time is measured from Show. The 0.05 s tolerance allows about three frames at 60 per
  // second.
  const double shownAt = engine.Time().unscaledTime;
  ASSERT_TRUE(FramesUntil([&] { return reward.IsDeclineShown(); }, 5));
  EXPECT_NEAR(engine.Time().unscaledTime - shownAt, 3.5, 0.05);
  EXPECT_EQ(reward.DeclineText()->DisplayedText(),
            "No thanks, take 100 <sprite name=\"img_coin\">");

  // The recorder only notes the request, so the screen stays up and a second button can be clicked
  // in the same test.
  ASSERT_TRUE(clear.NextStageButtons()->RetryButton()->Click());
  ASSERT_TRUE(reward.DeclineButton()->Click());
  EXPECT_EQ(choices.calls, (std::vector<std::string>{"RetryThisStage", "JustEarnCoin"}));
}

TEST_F(ResultScreens, ThreeStarsWithoutAdvertisementsOfferOnlyNextAndTheSingleButton) {
  clear.Show(Cleared(3, false));
  EXPECT_EQ(clear.Chest()->sprite, "UI/Sprites/chest_3");
  EXPECT_TRUE(clear.NextStageButtons()->ShowsNextOnly());
  EXPECT_FALSE(clear.NextStageButtons()->ShowsRestart());
  // Without an advertisement to offer, the boost and decline pair gives way to one button that
  // takes the plain payout.
  EXPECT_FALSE(clear.RewardButtons()->IsShown());
  ASSERT_TRUE(clear.JustEarnButton()->IsShown());
  EXPECT_EQ(Find<engine::ui::Text>(root, "HouseClear/Screen/JustEarn/Button/Label").DisplayedText(),
            "Take 100 <sprite name=\"img_coin\">");
  ASSERT_TRUE(clear.JustEarnButton()->Button()->Click());
  ASSERT_TRUE(clear.NextStageButtons()->NextOnlyButton()->Click());
  EXPECT_EQ(choices.calls, (std::vector<std::string>{"JustEarnCoin", "GoToNextStage"}));
}

TEST_F(ResultScreens, TheSequenceLightsTheStarsWaitsAtTheChestAndCountsTheCoinsInOnce) {
  clear.LockInteractions();
  clear.UnlockInteractions();  // as the controller does before showing
  clear.Show(Cleared(2, true, 120, 620));
  EXPECT_EQ(clear.StarsOn(), 0);
  // The stars come one after the other, then the timeline goes on to the chest and waits.
  ASSERT_TRUE(FramesUntil([&] { return clear.StarsOn() == 1; }, 1));
  ASSERT_TRUE(FramesUntil([&] { return clear.StarsOn() == 2; }, 0.5f));
  // Both conditions must hold together: a pause before the second star would mean the stars were
  // still being waited for.
  ASSERT_TRUE(FramesUntil([&] { return clear.IsTimelinePaused() && clear.StarsOn() == 2; }, 2));
  // Two more seconds pass to show that the pause doesn't run out by itself and no coins leave
  // before a choice.
  Frames(120);
  EXPECT_EQ(clear.StarsOn(), 2);
  EXPECT_TRUE(clear.IsTimelinePaused());  // still waiting for the choice
  EXPECT_EQ(clear.CoinFlightsStarted(), 0);
  auto& star1 = Find<dusk::StageClearStar>(root, "HouseClear/Screen/Stars/Star1");
  EXPECT_NEAR(star1.transform().Find("Star")->LocalScale().x, 1.0f, 1e-4f);
  EXPECT_TRUE(star1.transform().Find("Sparkle")->gameObject().ActiveSelf());
  // The third star wasn't earned, so its sparkle must stay off.
  EXPECT_FALSE(
      root.transform().Find("HouseClear/Screen/Stars/Star3/Sparkle")->gameObject().ActiveSelf());

  // The controller boosted the payout three times: 360 paid, balance 860.
  clear.LockInteractions();
  // The balance before the payout was 620 - 120 = 500. Tripling gives 3 x 120 = 360, hence 500 +
  // 360 = 860. These values replace the ones given to Show.
  clear.PlayCoinEarn({.amount = 360, .balance = 860});
  EXPECT_EQ(clear.PayoutText()->DisplayedText(), "360");
  EXPECT_FALSE(clear.IsTimelinePaused());
  ASSERT_TRUE(FramesUntil([&] { return clear.CoinFlightsStarted() == 1; }, 2));
  EXPECT_FALSE(clear.AreInteractionsLocked());  // the chest opened
  LandEveryCoin();
  // The extra wait after landing would expose a second flight started by the resumed timeline.
  Frames(120);
  EXPECT_EQ(clear.CoinFlightsStarted(), 1);
  EXPECT_EQ(coins.ShownCoins(), 860);
}

TEST_F(ResultScreens, AChoiceMadeBeforeTheChestAppearsDoesNotStopTheSequence) {
  clear.Show(Cleared(1, false, 2, 502));
  // Called straight after Show, before the timeline gets to its waiting point. The choice has to
  // be remembered, or the sequence would pause there for one that has already been made.
  clear.PlayCoinEarn({.amount = 2, .balance = 502});
  // A gain of 2 launches no picture, yet the start is still counted: the counter follows the step
  // in the sequence, not the pictures.
  ASSERT_TRUE(FramesUntil([&] { return clear.CoinFlightsStarted() == 1; }, 4));
  EXPECT_FALSE(clear.IsTimelinePaused());
  // Too few coins for a picture: the display still ends on the balance.
  EXPECT_EQ(coins.ShownCoins(), 502);
}

TEST_F(ResultScreens, WithCutscenesSkippedTheStarsComeAtOnceAndDeclineWithoutDelay) {
  // This second Setup replaces the fixture's, and has to come before Show.
  clear.Setup({.choices = &choices, .skipCutscenes = true});
  clear.Show(Cleared(3, true));
  // Called directly, with no frame stepped before the check, so all three stars must be lit within
  // the call.
  clear.OnCompleteStarsAppeared();
  EXPECT_EQ(clear.StarsOn(), 3);
  Frames(2);
  EXPECT_TRUE(clear.RewardButtons()->IsDeclineShown());
}

TEST_F(ResultScreens, CloseHidesTheScreenOnce) {
  clear.Show(Cleared(2, true));
  clear.Close();
  EXPECT_FALSE(clear.IsOpen());
  EXPECT_FALSE(root.transform().Find("HouseClear/Screen")->gameObject().ActiveSelf());
  // Closing again must be harmless and leave the screen closed.
  clear.Close();
  EXPECT_FALSE(clear.IsOpen());
}

TEST(MultiplierMarkerTest, TheFirstAreaWiderThanTheMarkersDistanceGivesTheMultiplier) {
  dusk::MultiplierMarker marker;
  // Areas are listed from the centre outwards as multiplier and limit. The marker stands at sin(t)
  // and its distance is the absolute value: t = 0.3 gives 0.296, past 0.15 but under 0.45, so 3.
  // At a quarter turn the distance reaches 1.0 and the last area, 2, applies.
  marker.Configure(2, {{5, 0.15f}, {3, 0.45f}, {2, 1.0f}});
  struct Case {
    float t;
    int multiplier;
  };
  for (const Case& c : {Case{0, 5}, Case{0.1f, 5}, Case{-0.1f, 5}, Case{0.3f, 3}, Case{-0.4f, 3},
                        Case{1.0f, 2}, Case{1.5707964f, 2}, Case{-1.5707964f, 2}}) {
    SCOPED_TRACE(c.t);
    marker.SetPhase(c.t);
    EXPECT_EQ(marker.CurrentMultiplier(), c.multiplier);
  }
  marker.Reset();
  // Phase advances by speed times time, 2 x 0.25 = 0.5, starting from the Reset above. The bar
  // fraction maps -1..1 onto 0..1, so sin(0.5) = 0.479 becomes 0.740.
  marker.Advance(0.25f);  // t = 0.5
  EXPECT_NEAR(marker.Position(), std::sin(0.5f), 1e-6f);
  EXPECT_NEAR(marker.BarFraction(), (std::sin(0.5f) + 1) / 2, 1e-6f);
  // Outside every area: the last one; no areas at all: no boost.
  marker.Configure(1, {{4, 0.2f}});
  // sin(1) is 0.841, beyond the only limit of 0.2, so the last area still decides.
  marker.SetPhase(1.0f);
  EXPECT_EQ(marker.CurrentMultiplier(), 4);
  marker.Configure(1, {});
  EXPECT_EQ(marker.CurrentMultiplier(), 1);
}

TEST(MultiplierMarkerTest, HoursOfSwingingKeepTheMarkerOnItsSine) {
  dusk::MultiplierMarker marker;
  marker.Configure(3, {{2, 1.0f}});
  double t = 0;
  for (int frame = 0; frame < 60 * 60 * 60 * 3; ++frame) {  // three hours at 60 frames
    marker.Advance(1.0f / 60);
    // Adds the same rounded float step that Advance receives, but sums it in double. After three
    // hours t is about 32400, where neighbouring floats lie about 0.002 apart. A plain float sum
    // in the marker would drift past the 0.001 tolerance.
    t += 3.0 * double{1.0f / 60};
  }
  EXPECT_NEAR(marker.Position(), std::sin(t), 1e-3);
}

TEST(MultiplierMarkerTest, TheOfferedBoostStopsAtTheLargestBalance) {
  using dusk::StageClearUI_RewardButtons;
  // 3 x 2,000,000,000 is 6,000,000,000, more than an int can hold, so the result stops at the
  // largest int instead of wrapping.
  EXPECT_EQ(StageClearUI_RewardButtons::BoostedAmount(120, 3), 360);
  EXPECT_EQ(StageClearUI_RewardButtons::BoostedAmount(2'000'000'000, 3),
            std::numeric_limits<int>::max());
}

TEST_F(ResultScreens, TheAdvertisementButtonStopsTheMarkerAndAsksForItsMultiplier) {
  clear.Show(Cleared(2, true, 120, 620));
  dusk::StageClearUI_RewardButtons& reward = *clear.RewardButtons();
  ASSERT_TRUE(reward.IsSwinging());
  Frames(10);
  // Kept from before the click. The label, the stopped marker and the recorded request must all
  // agree on it, or the player would be paid a different amount from the one shown.
  const int multiplier = reward.CurrentMultiplier();
  EXPECT_EQ(reward.AdButtonText()->DisplayedText(),
            std::to_string(120 * multiplier) + "<sprite name=\"img_coin\">");
  ASSERT_TRUE(reward.AdButton()->Click());
  EXPECT_FALSE(reward.IsSwinging());
  Frames(30);
  EXPECT_EQ(reward.CurrentMultiplier(), multiplier);
  EXPECT_EQ(choices.calls,
            (std::vector<std::string>{"TryEarnCoinBoost x" + std::to_string(multiplier)}));
}

TEST_F(ResultScreens, RestartOnAClosedFailurePanelDoesNothing) {
  int completed = 0;
  engine::rx::Disposable sub = fail.OnComplete().Subscribe([&] { ++completed; });
  EXPECT_FALSE(fail.gameObject().ActiveSelf());
  // Closing a panel that was never run must not report completion, or a restart would be triggered
  // with no failure behind it.
  fail.Close();
  EXPECT_EQ(completed, 0);

  fail.Run();
  EXPECT_TRUE(fail.IsOpen());
  ASSERT_TRUE(fail.RestartButton()->Click());
  EXPECT_EQ(completed, 1);
  EXPECT_FALSE(fail.IsOpen());
  EXPECT_FALSE(fail.gameObject().ActiveSelf());
  // The click has already closed the panel and reported once, so this call must not report again.
  fail.Close();
  EXPECT_EQ(completed, 1);
  sub.Dispose();
}

TEST_F(ResultScreens, TheWaveClearPanelClosesAsSoonAsItIsShown) {
  auto& panel = Find<dusk::WaveClearUI>(root, "WaveClear");
  int closed = 0;
  // The subscription has to precede Show, since the closed signal is raised during that call and a
  // later subscriber would miss it.
  engine::rx::Disposable sub = panel.OnClosed().Subscribe([&] { ++closed; });
  panel.Show({.coinBoxData = {.previousCoinInBox = 10, .currentCoinInBox = 25}});
  EXPECT_EQ(closed, 1);
  sub.Dispose();
}

}  // namespace
