/*
 * Plays houses from start to clear or failure and checks the phase reached, the calls journaled on
 * the way and the lives left. A test sets its starting data first, since StartHouse builds the
 * phases and starts the machine. It then plays the outside world by pushing the fakes' subjects
 * (cards played, visitors out, wave over, screens left) and lets frames or seconds pass so the
 * machine can react. Clearing the journal between steps narrows the next comparison to what that
 * step caused. Parameterized suites repeat one scenario over several houses or phases.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/core/log.h"
#include "tests/stage/phases/phase_fakes.h"

namespace dusk::testing {
namespace {

using Calls = std::vector<std::string>;

// The calls between the first `from` (inclusive) and the first `to` after it (exclusive).
Calls Between(const Journal& j, const std::string& from, const std::string& to) {
  // When `from` was never recorded the tail is empty and so is the result. The search for `to`
  // starts at `from` itself, and a `to` that never occurs, such as "none", gives everything up to
  // the end of the journal.
  Calls tail = j.From(from);
  auto end = std::find(tail.begin(), tail.end(), to);
  return {tail.begin(), end};
}

TEST_F(HousePhasesTest, OneWaveRunsEveryCallInOrder) {
  StartHouse(5);
  ASSERT_TRUE(RunUntilPhase("Deployment"));
  // The journal has not been cleared, so this list begins with the house start. The 0 in
  // InitializeDeck is the size of the override deck, and the 2 in SetMaxPlayableCount is the
  // fake's card total for wave 1.
  EXPECT_EQ(j.calls, (Calls{
                         "unlocker.TryUnlockMonster(5)",
                         "ui.StartFromWaveIntro",
                         "overrider.GetDeckOverride(5)",
                         "deck.InitializeDeck(0)",
                         "waves.LoadWave(1)",
                         "deck.SetMaxPlayableCount(2)",
                         "slots.SetupDragPoints(1)",
                         "ui.SetStageWaveData(1)",
                         "bus.LevelStart(5,1)",
                         "slots.ShowDragPoints",
                         "ui.SetUIState(Deploying)",
                         "light.SetBright",
                         "cameras.SwitchToDeployCam",
                         "selection.Activate",
                     }));
  j.calls.clear();
  deck.everyCardPlayed.OnNext();
  ASSERT_TRUE(RunUntilPhase("Hunting", 10));
  EXPECT_TRUE(fsm->IsHuntingPhase());
  // The first entry comes from leaving the deployment. The selection must be off before the
  // hunting changes the screen, the lights and the camera, and HuntingPhaseStart is published once
  // the wave is running.
  EXPECT_EQ(j.calls, (Calls{
                         "selection.Deactivate",
                         "ui.SetUIState(Hunting)",
                         "slots.HideDragPoints",
                         "resetUI.Show",
                         "buff.Activate",
                         "light.SetDark",
                         "cameras.SwitchToHuntingCam",
                         "monsters.StartHunting",
                         "waves.StartWave",
                         "bus.HuntingPhaseStart",
                         "interstitial.Play",
                     }));
  j.calls.clear();
  waves.reachEnd.OnNext();  // one visitor out: 2 lives left
  FinishWave();
  ASSERT_EQ(Phase(), "WaveCleared");
  EXPECT_FALSE(fsm->IsHuntingPhase());
  // The first four calls are the hunting's exit, the same four that unloading the scene produces.
  // The clear is reported as house 5, wave 1, one life lost, and IncreaseWave comes last so that
  // both reports still carry the number of the finished wave.
  EXPECT_EQ(j.calls, (Calls{
                         "resetUI.Hide",
                         "buff.Deactivate",
                         "monsters.FinishHunting",
                         "bus.HuntingPhaseEnd",
                         "waveClear.WaveCleared(5,1)",
                         "bus.WaveClear(5,1,1)",
                         "house.IncreaseWave",
                     }));
  j.calls.clear();
  waveClear.complete.OnNext();
  ASSERT_TRUE(RunUntilPhase("Deployment", 10));
  // The playable count is a running total, not the cards of this wave alone: wave 2 gives 2 * 2 =
  // 4.
  EXPECT_EQ(Between(j, "waves.LoadWave(2)", "slots.ShowDragPoints"),
            (Calls{"waves.LoadWave(2)", "deck.SetMaxPlayableCount(4)", "slots.SetupDragPoints(2)",
                   "ui.SetStageWaveData(2)", "bus.LevelStart(5,2)"}));
  EXPECT_EQ(life.Life(), 2);
  EXPECT_EQ(life.GetLifeLostAfterRecorded(), 0) << "the new wave records the lives it starts with";
}

TEST_F(HousePhasesTest, LastWaveClearsTheHouseAndEarlierWavesClearTheWave) {
  // The capture has to exist before StartHouse, or the first change, "Start -> HouseStart", would
  // not be in it.
  engine::LogCapture log;
  StartHouse(5);
  for (int wave = 1; wave <= 2; ++wave) {
    DeployAndHunt();
    ClearWave();
  }
  DeployAndHunt();
  waves.reachEnd.OnNext();  // the last wave costs a life
  FinishWave();
  ASSERT_EQ(Phase(), "HouseCleared");
  std::vector<std::string> changes;
  // rfind with position 0 can match just at the start, so this is a prefix test. substr(8) then
  // drops the eight characters of "[House] ".
  for (const engine::LogLine& line : log.Lines())
    if (line.level == engine::LogLevel::Info && line.text.rfind("[House] ", 0) == 0)
      changes.push_back(line.text.substr(8));
  EXPECT_EQ(changes, (Calls{"Start -> HouseStart", "HouseStart -> Setup", "Setup -> Deployment",
                            "Deployment -> Hunting", "Hunting -> WaveCleared",
                            "WaveCleared -> Setup", "Setup -> Deployment", "Deployment -> Hunting",
                            "Hunting -> WaveCleared", "WaveCleared -> Setup", "Setup -> Deployment",
                            "Deployment -> Hunting", "Hunting -> HouseCleared"}));
  EXPECT_TRUE(j.Has("bus.WaveClear(5,1,0)"));
  EXPECT_TRUE(j.Has("bus.WaveClear(5,2,0)"));
  // A WaveClear for wave 3 would carry the one life lost in it, hence the 1 in this string. The
  // last wave is reported through HouseClear instead.
  EXPECT_FALSE(j.Has("bus.WaveClear(5,3,1)"));
  // The last two numbers are the lives lost in this wave and in the whole house. Both are 1,
  // because waves 1 and 2 cost nothing.
  EXPECT_EQ(Between(j, "houseClear.HouseCleared(5,3)", "none"),
            (Calls{"houseClear.HouseCleared(5,3)", "ui.SetUIState(HouseClear)",
                   "bus.HouseClear(5,3,1,1)"}));
  EXPECT_TRUE(house.endings.empty()) << "the house ends only when the clear screen is left";

  houseClear.complete.OnNext(HouseEndType::Retry);
  EXPECT_EQ(house.endings, std::vector<HouseEndType>{HouseEndType::Retry});
  e.RunFrames(30);
  EXPECT_EQ(Phase(), "HouseCleared") << "the house-cleared phase has no way out";
}

TEST_F(HousePhasesTest, HuntingWaitsForTheDelaysBeforeAndAfterTheWave) {
  StartHouse(5);
  ASSERT_TRUE(RunUntilPhase("Deployment"));
  deck.everyCardPlayed.OnNext();
  // The last card is reported between two frames. After exactly the delay's number of frames the
  // phase still holds, and the next frame switches it.
  e.RunFrames(Deployment::kHuntingDelayFrames);
  EXPECT_EQ(Phase(), "Deployment") << "the last card settles for two frames";
  e.Frame();
  EXPECT_EQ(Phase(), "Hunting");

  waves.allFinished.OnNext();
  // The two runs straddle the one-second delay: 0.95 seconds after the notice the hunting still
  // goes on, at 1.05 it is over.
  e.RunSeconds(Hunting::kWaveFinishedDelaySeconds - 0.05);
  EXPECT_EQ(Phase(), "Hunting") << "the wave's end is seen one second late";
  e.RunSeconds(0.1);
  EXPECT_EQ(Phase(), "WaveCleared");
}

TEST_F(HousePhasesTest, LosingTheLastLifeFailsEvenWhenTheWaveEndsAtTheSameMoment) {
  // Set before StartHouse, so the house begins directly in its third and last wave with full
  // lives.
  house.data.wave = 3;  // the last wave: a late clear would end the house
  StartHouse(5);
  DeployAndHunt();
  waves.reachEnd.OnNext();
  waves.reachEnd.OnNext();
  e.Frame();
  ASSERT_EQ(Phase(), "Hunting");
  ASSERT_EQ(life.Life(), 1);

  // The last visitor gets out, which also ends the wave; two more arrive in the same frame.
  waves.reachEnd.OnNext();
  // The four notices around this line arrive without a frame between them, so the machine sees the
  // lost last life and the finished wave together. The failure has to win, and the two extra
  // visitors must not push the lives below 0, which lowestShownLife checks.
  waves.allFinished.OnNext();
  waves.reachEnd.OnNext();
  waves.reachEnd.OnNext();
  e.Frame();
  EXPECT_EQ(Phase(), "Failed");
  // Twice the delay is long enough for a pending wave end to fire if leaving the hunting had not
  // cancelled it.
  e.RunSeconds(Hunting::kWaveFinishedDelaySeconds * 2);
  EXPECT_EQ(Phase(), "Failed") << "the delayed wave end must not reach past the failure";
  EXPECT_FALSE(j.Has("houseClear.HouseCleared(5,3)"));
  EXPECT_EQ(board.lowestShownLife, 0);
  EXPECT_EQ(life.Life(), 0);
  EXPECT_EQ(j.Count("fail.Run"), 1);
  EXPECT_EQ(j.Count("bus.WaveFail(5,3)"), 1);
  // WaveFail is published before ResetWave sets the wave back to 1, so it still names wave 3.
  EXPECT_EQ(Between(j, "fail.Run", "none"),
            (Calls{"fail.Run", "bus.WaveFail(5,3)", "house.ResetWave"}));
}

// The three lives are spread over the house: one goes in wave 1, none in wave 2 and two in wave 3,
// 3 - 1 - 2 = 0. Lives therefore carry over from wave to wave, and the replay has to restore more
// than the last wave took.
TEST_F(HousePhasesTest, FailureInTheThirdWaveReplaysTheHouseFromWaveOneWithThreeLives) {
  StartHouse(5);
  DeployAndHunt();
  waves.reachEnd.OnNext();
  ClearWave();
  DeployAndHunt();
  ClearWave();
  DeployAndHunt();
  ASSERT_EQ(house.data.wave, 3);
  waves.reachEnd.OnNext();
  waves.reachEnd.OnNext();
  ASSERT_TRUE(RunUntilPhase("Failed", 3));
  j.calls.clear();

  e.RunFrames(20);
  EXPECT_EQ(Phase(), "Failed") << "the failure panel waits for its restart button";
  failPanel.complete.OnNext();
  ASSERT_TRUE(RunUntilPhase("Deployment", 10));
  // The board is emptied before wave 1 is loaded again. The replay resets the cards and does not
  // initialize the deck a second time, and the playable count falls back from 6 to 2.
  EXPECT_EQ(Between(j, "monsters.ResetMonsters", "slots.ShowDragPoints"),
            (Calls{"monsters.ResetMonsters", "slots.ResetDragPoints", "coins.CleanCoins",
                   "deck.ResetCards", "waves.LoadWave(1)", "deck.SetMaxPlayableCount(2)",
                   "slots.SetupDragPoints(1)", "ui.SetStageWaveData(1)", "bus.LevelStart(5,1)"}));
  EXPECT_EQ(house.data.wave, 1);
  EXPECT_EQ(life.Life(), HouseLife::LIFE_MAX);
  EXPECT_EQ(life.GetLifeLost(), 0);
  EXPECT_EQ(board.shownLife, HouseLife::LIFE_MAX);
}

struct ResetCase {
  const char* phase;  // where the reset button is pressed, in wave 2
  int lifeLostInWave;
};

class ResetTest : public HousePhasesTest, public ::testing::WithParamInterface<ResetCase> {};

TEST_P(ResetTest, ResetReplaysTheSameWaveWithTheLivesItStartedWith) {
  const ResetCase c = GetParam();
  StartHouse(5);
  DeployAndHunt();
  waves.reachEnd.OnNext();  // wave 1 costs a life: wave 2 starts with 2
  ClearWave();
  // ClearWave already ends in the deployment of wave 2, so just the hunting case has to play on.
  if (std::string(c.phase) == "Hunting") {
    deck.everyCardPlayed.OnNext();
    ASSERT_TRUE(RunUntilPhase("Hunting", 10));
  }
  for (int i = 0; i < c.lifeLostInWave; ++i) waves.reachEnd.OnNext();
  ASSERT_EQ(life.Life(), 2 - c.lifeLostInWave);
  // Cleared in the middle of the phase, so an exit call found later can only stem from the reset
  // and not from getting here.
  j.calls.clear();

  fsm->ResetStage();
  ASSERT_TRUE(RunUntilPhase("ResetStage", 2));
  ASSERT_TRUE(RunUntilPhase("Deployment", 10));
  EXPECT_EQ(house.data.wave, 2);
  EXPECT_EQ(life.Life(), 2) << "the lives at the start of the wave, not 3";
  EXPECT_TRUE(j.Has("waves.LoadWave(2)"));
  const bool inHunting = std::string(c.phase) == "Hunting";
  // Each case expects the exit of the phase it was in and not that of the other. In the hunting
  // case selection.Deactivate was recorded before the journal was cleared.
  EXPECT_EQ(j.Has("bus.HuntingPhaseEnd"), inHunting);
  EXPECT_EQ(j.Has("selection.Deactivate"), !inHunting) << "the deployment is left through its exit";

  // What the left hunting subscribed to is over: a late wave end changes nothing.
  waves.allFinished.OnNext();
  waves.reachEnd.OnNext();
  e.RunSeconds(2);
  EXPECT_EQ(Phase(), "Deployment");
  EXPECT_EQ(life.Life(), 2);
}

INSTANTIATE_TEST_SUITE_P(Phases, ResetTest,
                         ::testing::Values(ResetCase{"Deployment", 0}, ResetCase{"Hunting", 1}),
                         [](const auto& p) { return std::string(p.param.phase); });

struct StartCase {
  int house;
  bool bonus;
  int unlocks;  // monster id the house unlocks, or -1
  Calls calls;  // of the house start
};

class HouseStartTest : public HousePhasesTest, public ::testing::WithParamInterface<StartCase> {};

// No frame runs after StartHouse, so the house start has to make its calls while the machine is
// being started. j.calls.front() needs at least one recorded call.
TEST_P(HouseStartTest, StartsTheStageScreenWhereTheHouseBegins) {
  const StartCase c = GetParam();
  unlocker.monsterToUnlock = c.unlocks;
  StartHouse(c.house, c.bonus);
  EXPECT_EQ(Between(j, j.calls.front(), "waves.LoadWave(1)"), c.calls);
}

// Houses 1 and 2 are both offered monster 1201, which shows that house 1 does not even ask the
// unlocker. House 3 asks and gets none, so it opens with the wave intro. The bonus house 9
// prepares the review after its deck is set.
INSTANTIATE_TEST_SUITE_P(Phases, HouseStartTest,
                         ::testing::Values(
                             // House 1 never unlocks and begins at deploying, with its fixed deck.
                             StartCase{1,
                                       false,
                                       1201,
                                       {"overrider.GetDeckOverride(1)", "deck.InitializeDeck(2)",
                                        "ui.StartFromDeploying"}},
                             StartCase{
                                 2,
                                 false,
                                 1201,
                                 {"unlocker.TryUnlockMonster(2)", "ui.StartFromMonsterUnlock(1201)",
                                  "overrider.GetDeckOverride(2)", "deck.InitializeDeck(0)"}},
                             StartCase{3,
                                       false,
                                       -1,
                                       {"unlocker.TryUnlockMonster(3)", "ui.StartFromWaveIntro",
                                        "overrider.GetDeckOverride(3)", "deck.InitializeDeck(0)"}},
                             StartCase{9,
                                       true,
                                       -1,
                                       {"unlocker.TryUnlockMonster(9)", "ui.StartFromWaveIntro",
                                        "overrider.GetDeckOverride(9)", "deck.InitializeDeck(0)",
                                        "review.PrepareReviewFlow"}}),
                         [](const auto& p) { return "House" + std::to_string(p.param.house); });

class HouseNumberTest : public HousePhasesTest, public ::testing::WithParamInterface<int> {};

TEST_P(HouseNumberTest, SelectionFromHouseFiveAndSpeedBuffFromHouseTwo) {
  const int houseId = GetParam();
  StartHouse(houseId);
  ASSERT_TRUE(RunUntilPhase("Deployment"));
  EXPECT_EQ(selection.active, houseId >= 5);
  deck.everyCardPlayed.OnNext();
  ASSERT_TRUE(RunUntilPhase("Hunting", 10));
  EXPECT_FALSE(selection.active);
  EXPECT_EQ(buff.active, houseId >= 2);
  FinishWave();
  EXPECT_FALSE(buff.active);
  // The wave-clear screen is never completed here, so the run holds a single deployment and a
  // single hunting and the counts can be exact.
  EXPECT_EQ(j.Count("selection.Activate"), houseId >= 5 ? 1 : 0);
  EXPECT_EQ(j.Count("buff.Activate"), houseId >= 2 ? 1 : 0);
}

// The upper bound is exclusive: houses 1 to 6 run, with values on both sides of the limits 2 and
// 5.
INSTANTIATE_TEST_SUITE_P(Phases, HouseNumberTest, ::testing::Range(1, 7));

TEST_F(HousePhasesTest, BonusHouseNeverFails) {
  StartHouse(9, /*bonus=*/true);
  DeployAndHunt();
  // Five visitors are more than the three lives, so a house that counted them would have failed.
  for (int i = 0; i < 5; ++i) waves.reachEnd.OnNext();
  e.RunFrames(5);
  EXPECT_EQ(Phase(), "Hunting");
  EXPECT_EQ(life.Life(), HouseLife::LIFE_MAX);
}

TEST_F(HousePhasesTest, UnloadingTheSceneDuringHuntingLeavesTheHunting) {
  StartHouse(5);
  DeployAndHunt();
  ASSERT_TRUE(buff.active);
  // Makes sure the hunting was subscribed at all; otherwise the zero observers expected below
  // would prove nothing.
  ASSERT_GT(waves.reachEnd.ObserverCount(), 0u);
  j.calls.clear();

  e.UnloadScene(*scene);
  e.Frame();
  EXPECT_EQ(j.calls, (Calls{"resetUI.Hide", "buff.Deactivate", "monsters.FinishHunting",
                            "bus.HuntingPhaseEnd"}));
  EXPECT_FALSE(buff.active);
  EXPECT_EQ(waves.reachEnd.ObserverCount(), 0u);
  EXPECT_EQ(waves.allFinished.ObserverCount(), 0u);
  waves.reachEnd.OnNext();
  waves.allFinished.OnNext();
  e.RunSeconds(2);
  EXPECT_EQ(life.Life(), HouseLife::LIFE_MAX);
  // Still the four exit calls: the late notices and two more seconds have added none.
  EXPECT_EQ(j.calls.size(), 4u);
}

struct InterstitialCase {
  int firstShowHouse;
  int house;
  bool plays;
};

class HouseClearInterstitialTest : public HousePhasesTest,
                                   public ::testing::WithParamInterface<InterstitialCase> {};

TEST_P(HouseClearInterstitialTest, AsksForAnInterstitialFromTheConfiguredHouseOn) {
  const InterstitialCase c = GetParam();
  // Must be set before StartHouse, because Build hands the value to the HouseCleared constructor.
  interstitialFirstShowHouse = c.firstShowHouse;
  house.data.wave = 3;
  StartHouse(c.house);
  DeployAndHunt();
  FinishWave();
  ASSERT_EQ(Phase(), "HouseCleared");
  // Entering the hunting plays an interstitial too, and that call must not be taken for the one
  // asked for on leaving the clear screen.
  j.calls.clear();
  houseClear.complete.OnNext(HouseEndType::Clear);
  Calls expected;
  if (c.plays) expected.push_back("interstitial.Play");
  // HouseEndType::Clear is journaled as 0. The interstitial is asked for before the house is
  // finished.
  expected.push_back("house.Finish(0)");
  EXPECT_EQ(j.calls, expected);
}

// A first house of 0 turns the interstitial off, even for house 12. Otherwise it plays when the
// house number reaches the limit: 5 and 12 do for a limit of 5, house 5 does not for a limit of 6.
INSTANTIATE_TEST_SUITE_P(Phases, HouseClearInterstitialTest,
                         ::testing::Values(InterstitialCase{0, 12, false},
                                           InterstitialCase{5, 5, true},
                                           InterstitialCase{5, 12, true},
                                           InterstitialCase{6, 5, false}));

TEST_F(HousePhasesTest, ForcedClearGoesStraightToHouseClearedFromAnyPhase) {
  StartHouse(5);
  ASSERT_TRUE(RunUntilPhase("Deployment"));
  deck.everyCardPlayed.OnNext();  // a deployment end still on its way
  fsm->Machine()->Event(HouseFSM::FORCE_CLEAR);
  // Five frames outlast the deployment's own delay, so a pending switch to the hunting would show
  // up here. The clear reports wave 1, as a forced clear does not wait for the last wave.
  e.RunFrames(5);
  EXPECT_EQ(Phase(), "HouseCleared");
  EXPECT_TRUE(j.Has("houseClear.HouseCleared(5,1)"));
}

TEST_F(HousePhasesTest, BonusHouseClearLaunchesTheReview) {
  house.data.wave = 3;
  StartHouse(9, /*bonus=*/true);
  DeployAndHunt();
  FinishWave();
  ASSERT_EQ(Phase(), "HouseCleared");
  // For a bonus house the review is launched after the screen has changed and before HouseClear is
  // published.
  EXPECT_EQ(Between(j, "houseClear.HouseCleared(9,3)", "none"),
            (Calls{"houseClear.HouseCleared(9,3)", "ui.SetUIState(HouseClear)",
                   "review.LaunchReviewFlow", "bus.HouseClear(9,3,0,0)"}));
}

}  // namespace
}  // namespace dusk::testing
