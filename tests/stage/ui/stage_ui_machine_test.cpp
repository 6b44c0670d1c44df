// The house screen's machine, built from the house interface template: where each start
// begins, the way back through the wave introduction, resets in both phases, the gacha and
// the house clear.
#include <gtest/gtest.h>

#include "engine/rx/rx.h"
#include "framework/event_bus.h"
#include "framework/game_events.h"
#include "stage/ui/stage_ui.h"
#include "stage_ui_test_scene.h"

using namespace stageuitest;
using dusk::StageUI;
using dusk::StageUIState;

namespace {

// Holds a house screen that is set up but not started, so each test picks its own start. The state
// machine reads the deck and house fakes through the pointers given to Setup, and the bar gets its
// own inputs through Initialize. References are bound in declaration order: root must stay
// declared before ui, which is looked up on it.
class StageUIMachine : public ScreenTest {
 protected:
  StageUIMachine() : root(Load("UI/StageUI")), ui(*root.GetComponent<StageUI>()) {
    ui.Setup({.deckPanel = &deck, .houseWaveController = &house});
    ui.Top()->Initialize({.killCounts = kills.AsReadOnly().AsObservable(),
                          .resetController = &reset,
                          .returnToWorldMap = [this] { ++worldMapReturns; }});
    // Each entry into deployment that publishes DeployUIStart adds one, so a second count means
    // the state was entered again.
    engine::rx::AddTo(dusk::EventBus::GetSubject<dusk::DeployUIStart>().Subscribe(
                          [this](const dusk::DeployUIStart&) { ++deployStarts; }),
                      subscriptions);
  }
  // The handler captures this, while the subject is reached through the bus and not through the
  // fixture. Clearing here removes it before the counter it increments is destroyed.
  ~StageUIMachine() override { subscriptions.Clear(); }

  std::string State() const { return std::string(ui.CurrentStateName()); }
  // Steps until the wave introduction has played and the hand is back.
  bool PlayIntroToDeploying() {
    // The limit is 8 seconds of game time. A machine already in Deploying passes without a single
    // frame, so a test first checks that WaveIntro was reached.
    return FramesUntil([this] { return State() == "Deploying"; }, 8);
  }

  FakeDeckPanel deck;
  FakeHouseWave house;
  FakeReset reset;
  engine::rx::ReactiveProperty<dusk::KillCountData> kills;
  int worldMapReturns = 0;
  int deployStarts = 0;
  engine::rx::CompositeDisposable subscriptions;
  engine::GameObject& root;
  StageUI& ui;
};

TEST_F(StageUIMachine, TheFirstHouseStartsDeployingWithTheHandShown) {
  ui.StartFromDeploying();
  // No frame has run yet: the start itself enters the state, shows the hand and publishes the
  // event.
  EXPECT_EQ(State(), "Deploying");
  EXPECT_EQ(deck.calls, (std::vector<std::string>{"Show"}));
  EXPECT_EQ(deployStarts, 1);
  // A second start of the same house is refused.
  engine::LogCapture log;
  ui.StartFromWaveIntro();
  EXPECT_TRUE(log.Contains(engine::LogLevel::Warning, "runs already"));
  // The frames would bring out a refused start that had merely been queued.
  Frames(2);
  EXPECT_EQ(State(), "Deploying");
}

TEST_F(StageUIMachine, AResetWhileDeployingStaysInDeployingWithoutAnIntroduction) {
  ui.StartFromDeploying();
  Frames(1);
  // Forgets the Show of the first entry, so the empty list below speaks for the reset alone.
  deck.calls.clear();
  // The reset sets the wave up again and deployment tells the screen so.
  ui.SetUIState(StageUIState::Deploying);
  Frames(3);
  EXPECT_EQ(State(), "Deploying");
  EXPECT_FALSE(ui.WaveIntro()->IsPlaying());
  EXPECT_EQ(ui.WaveIntro()->LastPlayed(), dusk::WaveIntroKind::None);
  // A second entry into Deploying would have called Show again and raised deployStarts to 2.
  EXPECT_TRUE(deck.calls.empty());
  EXPECT_EQ(deployStarts, 1);
}

TEST_F(StageUIMachine, AResetWhileHuntingPlaysTheWaveIntroductionBeforeDeploying) {
  ui.StartFromDeploying();
  ui.SetUIState(StageUIState::Hunting);
  Frames(1);
  ASSERT_EQ(State(), "Hunting");
  // Hide comes from leaving Deploying.
  EXPECT_EQ(deck.calls, (std::vector<std::string>{"Show", "Hide"}));

  // From here the list holds only what the way back through the introduction causes.
  deck.calls.clear();
  ui.SetUIState(StageUIState::Deploying);
  Frames(1);
  EXPECT_EQ(State(), "WaveIntro");
  EXPECT_TRUE(ui.WaveIntro()->IsPlaying());
  EXPECT_EQ(deck.calls, (std::vector<std::string>{"Deactivate"}));
  // The introduction's animation ends it; then the hand comes back.
  ASSERT_TRUE(PlayIntroToDeploying());
  EXPECT_EQ(ui.WaveIntro()->LastPlayed(), dusk::WaveIntroKind::Normal);
  EXPECT_FALSE(ui.WaveIntro()->IsPlaying());
  EXPECT_EQ(deck.calls, (std::vector<std::string>{"Deactivate", "Show"}));
  // One event from the start and one from the return after the introduction.
  EXPECT_EQ(deployStarts, 2);
}

TEST_F(StageUIMachine, AnUnlockingHouseShowsTheMonsterThenTheWaveThenTheHand) {
  // GetCurrent returns a copy of data at the moment of the call, so the house is changed before
  // the start.
  house.data.house = 6;
  ui.StartFromMonsterUnlock(1201);
  EXPECT_EQ(State(), "NewMonster");
  EXPECT_EQ(ui.NewMonsterId(), 1201);
  dusk::NewMonsterIntroduction& intro = *ui.NewMonster();
  ASSERT_TRUE(intro.IsOpen());
  EXPECT_TRUE(intro.ShowsAdVariant());
  Frames(5);
  EXPECT_EQ(State(), "NewMonster");  // waits for the player

  // The click closes the wait that five frames did not end; the next frame moves on to the wave
  // introduction.
  ASSERT_TRUE(intro.OkButton()->Click());
  Frames(1);
  EXPECT_EQ(State(), "WaveIntro");
  ASSERT_TRUE(PlayIntroToDeploying());
  // Two screens come before the hand and the panel is deactivated twice; Show comes once, at the
  // very end.
  EXPECT_EQ(deck.calls, (std::vector<std::string>{"Deactivate", "Deactivate", "Show"}));
}

TEST_F(StageUIMachine, WithCutscenesSkippedTheIntroductionIsPassedAtOnce) {
  // Replaces the options given by the fixture's constructor, and so has to come before the start.
  ui.Setup({.deckPanel = &deck, .houseWaveController = &house, .skipCutscenes = true});
  ui.StartFromWaveIntro();
  Frames(1);
  EXPECT_EQ(State(), "Deploying");
  // None shows that the introduction was never played, not that it was played and cut short.
  EXPECT_EQ(ui.WaveIntro()->LastPlayed(), dusk::WaveIntroKind::None);
}

TEST_F(StageUIMachine, HuntingStartsOnlyFromDeploying) {
  ui.StartFromWaveIntro();
  // Asked for in the middle of the introduction, this request is dropped; the frame gives a queued
  // change the chance to show itself.
  ui.SetUIState(StageUIState::Hunting);
  Frames(1);
  EXPECT_EQ(State(), "WaveIntro");
}

TEST_F(StageUIMachine, TheGachaCoversTheBarAndTheHandWhileDeploying) {
  ui.StartFromDeploying();
  dusk::TopUI& top = *ui.Top();
  ASSERT_TRUE(top.IsBarShown());
  ui.OnMonsterGachaOpen();
  Frames(1);
  EXPECT_EQ(State(), "MonsterGacha");
  EXPECT_FALSE(top.IsBarShown());
  ui.OnMonsterGachaClose();
  Frames(1);
  EXPECT_EQ(State(), "Deploying");
  EXPECT_TRUE(top.IsBarShown());
  // Show (deploying), Hide (deploying left), Hide (gacha), Show (gacha left), Show (deploying).
  EXPECT_EQ(deck.calls, (std::vector<std::string>{"Show", "Hide", "Hide", "Show", "Show"}));

  // Not from hunting.
  ui.SetUIState(StageUIState::Hunting);
  Frames(1);
  ui.OnMonsterGachaOpen();
  Frames(1);
  EXPECT_EQ(State(), "Hunting");
}

TEST_F(StageUIMachine, TheHouseClearsOnlyFromHuntingAndHidesTheBar) {
  ui.StartFromDeploying();
  // Refused, because the machine is still in Deploying.
  ui.SetUIState(StageUIState::HouseClear);
  Frames(1);
  EXPECT_EQ(State(), "Deploying");
  ui.SetUIState(StageUIState::Hunting);
  Frames(1);
  // HouseMain is no way out of Hunting either, so the state stays until HouseClear is asked for.
  ui.SetUIState(StageUIState::HouseMain);
  Frames(1);
  EXPECT_EQ(State(), "Hunting");
  ui.SetUIState(StageUIState::HouseClear);
  Frames(1);
  EXPECT_EQ(State(), "HouseCleared");
  EXPECT_FALSE(ui.Top()->IsBarShown());
}

}  // namespace
