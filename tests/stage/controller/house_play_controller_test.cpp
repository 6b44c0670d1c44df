// The house play controller: starting a house, the current wave, ending a house, and the
// reset and world-map buttons.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "controller_test_support.h"
#include "engine/resources/archive.h"
#include "engine/resources/component_registry.h"
#include "framework/event_bus.h"
#include "framework/game_events.h"
#include "stage/wave/wave_components.h"

using namespace controllertest;
using dusk::HouseEndType;
using dusk::HouseWaveData;
using dusk::StageData;

namespace {

// Each row starts a fresh house with one saved wave and one set of boss waves, then compares the
// whole HouseWaveData, so a field that changes by accident fails the test too.
TEST(HousePlayControllerStart, SavedWaveIsKeptWhenThisHouseHasItAndWave1Otherwise) {
  struct Case {
    int savedWave;
    std::set<int> bossWaves;
    int wave;
    bool isBossWave;
    // -1 when the house has no boss wave. Otherwise it names the boss wave even while another wave
    // is current: the row {3, {2}} starts on wave 3 and still reports 2.
    int bossWave;
  };
  // The fixture's house has three waves. Saved waves 2 and 3 lie within 1 to 3 and are kept, while
  // 4, 0 and -2 lie outside and all become wave 1.
  const std::vector<Case> cases = {
      {4, {}, 1, false, -1}, {2, {2}, 2, true, 2},   {3, {2}, 3, false, 2},
      {0, {1}, 1, true, 1},  {-2, {}, 1, false, -1}, {1, {3}, 1, false, 3},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.savedWave);
    // The house is rebuilt for each row because a controller starts only once; a second StartHouse
    // on the same one would be ignored.
    ControllerHouse house;
    house.waves.bossWaves = c.bossWaves;
    house.controller->StartHouse(
        StageData{.house = 6, .wave = c.savedWave, .isFrontierHouse = true});
    EXPECT_EQ(house.controller->GetCurrent(), (HouseWaveData{.house = 6,
                                                             .wave = c.wave,
                                                             .waveMax = 3,
                                                             .bossWave = c.bossWave,
                                                             .isBossWave = c.isBossWave,
                                                             .isBonusStage = false,
                                                             .isFrontierHouse = true}));
    EXPECT_EQ(house.root->starts, 1);
    EXPECT_EQ(house.Current(), house.HouseStart());  // the phases have begun
  }
}

TEST(HousePlayControllerStart, BeforeTheRootInitialisesItOnlyKnowsTheStage) {
  ControllerHouse house;
  // With this off, the root does not hand over the wave data. Wave 7 therefore stays as passed in,
  // unchecked, and waveMax and bossWave keep their initial 0 instead of a real count or -1.
  house.root->initialize = false;
  house.controller->StartHouse(StageData{.house = 2, .wave = 7, .isFrontierHouse = false});
  EXPECT_EQ(house.controller->GetCurrent(),
            (HouseWaveData{.house = 2, .wave = 7, .waveMax = 0, .bossWave = 0}));
  EXPECT_EQ(house.fsm->Machine()->IsRunning(), false);
}

TEST(HousePlayControllerStart, StartsOnceAndNeedsARoot) {
  ControllerHouse house;
  house.controller->StartHouse(StageData{.house = 1, .wave = 1});
  // The capture opens after the first start, so the warning it finds can only come from the second
  // one. It stays open for the error of the orphan controller below.
  engine::LogCapture log;
  house.controller->StartHouse(StageData{.house = 1, .wave = 2});
  EXPECT_EQ(house.root->starts, 1);
  EXPECT_EQ(house.controller->GetCurrent().wave, 1);
  EXPECT_TRUE(log.Contains(engine::LogLevel::Warning, "already running"));

  // This object is created on its own, with no root set on the controller and none above it, so
  // the lookup has nothing to find.
  engine::GameObject& lonely = house.engine.CreateObject("Lonely");
  auto& orphan = lonely.AddComponent<dusk::HousePlayController>();
  orphan.StartHouse(StageData{.house = 3, .wave = 1});
  EXPECT_TRUE(log.Contains(engine::LogLevel::Error, "no house scene root"));
}

TEST(HousePlayControllerStart, AnExplicitRootWinsOverTheOneAbove) {
  ControllerHouse house;
  engine::GameObject& other = house.engine.CreateObject("OtherRoot");
  auto& explicitRoot = other.AddComponent<WiringRoot>();
  // The second root gets the same controller and collaborators as the house's own, so the two
  // differ only in that this one is set explicitly.
  explicitRoot.controller = house.controller;
  explicitRoot.collaborators = house.root->collaborators;
  house.controller->SetSceneRoot(&explicitRoot);
  house.controller->StartHouse(StageData{.house = 1, .wave = 1});
  EXPECT_EQ(explicitRoot.starts, 1);
  EXPECT_EQ(house.root->starts, 0);
}

TEST(HousePlayControllerStart, BonusFlagIsAuthoredPerScene) {
  // Registration comes first because the lookup by name on the next line depends on it.
  dusk::RegisterWaveComponents(engine::ComponentRegistry::Global());
  ASSERT_NE(engine::ComponentRegistry::Global().Find("HousePlayController"), nullptr);
  for (bool bonus : {false, true}) {
    ControllerHouse house;
    // The flag is read from JSON as a scene would supply it, and before StartHouse, whose result
    // is then checked for both values.
    ASSERT_TRUE(engine::FieldsFromJson(nlohmann::json{{"isBonusStage", bonus}}, *house.controller));
    house.controller->StartHouse(StageData{.house = 9, .wave = 1});
    EXPECT_EQ(house.controller->GetCurrent().isBonusStage, bonus);
  }
}

TEST(HousePlayControllerWaves, IncreaseAndResetFollowTheBossWaves) {
  ControllerHouse house;
  house.waves.bossWaves = {2};
  house.controller->StartHouse(StageData{.house = 5, .wave = 1});
  struct Step {
    bool increase;
    int wave;
    bool isBossWave;
  };
  // Starting from wave 1 the steps give 2, 3, back to 1, then 2 and 1 again. Wave 2 is the boss
  // wave, so isBossWave has to be worked out anew on each move, including a second arrival after a
  // reset.
  for (const Step& s : {Step{true, 2, true}, Step{true, 3, false}, Step{false, 1, false},
                        Step{true, 2, true}, Step{false, 1, false}}) {
    if (s.increase)
      house.controller->IncreaseWave();
    else
      house.controller->ResetWave();
    EXPECT_EQ(house.controller->GetCurrent().wave, s.wave);
    EXPECT_EQ(house.controller->GetCurrent().isBossWave, s.isBossWave);
  }
}

class HousePlayControllerEnd : public ::testing::Test {
 protected:
  // Bus events, the controller's own end signal and the advertisement call all write to one log,
  // so the tests can check their order across sources. Everything is hooked up before StartHouse,
  // so the exact log comparisons also show that starting adds no entry.
  HousePlayControllerEnd() {
    _subscriptions.push_back(dusk::EventBus::GetSubject<dusk::HouseCancel>().Subscribe(
        [this](const dusk::HouseCancel& e) {
          _log.push_back(engine::Format("cancel {0}/{1}", e.house, e.wave));
        }));
    _subscriptions.push_back(dusk::EventBus::GetSubject<dusk::ClickStageReset>().Subscribe([this] {
      _log.push_back("reset clicked");
      if (_onClick) _onClick();
    }));
    _subscriptions.push_back(_house.controller->OnHouseEnd().Subscribe([this](HouseEndType t) {
      _log.push_back(engine::Format("end {0}", static_cast<int>(t)));
    }));
    _house.ads.onPlay = [this] {
      _log.push_back("interstitial");
      if (_onPlay) _onPlay();
    };
    _house.controller->StartHouse(StageData{.house = 2, .wave = 3});
  }
  ~HousePlayControllerEnd() override {
    // The callbacks capture this fixture while the event bus outlives it. Without the disposal, a
    // later test's event would call into a destroyed object.
    for (auto& s : _subscriptions) s.Dispose();
  }

  ControllerHouse _house;
  std::vector<std::string> _log;
  std::vector<engine::rx::Disposable> _subscriptions;
  // Optional hooks, run right after their log entry. A test uses them to raise a machine event at
  // that exact point of the reset.
  std::function<void()> _onPlay;
  std::function<void()> _onClick;
};

TEST_F(HousePlayControllerEnd, FinishReportsTheEndTypeOnce) {
  // Retry is logged as its number, 1. The Clear that follows adds nothing, so the first end type
  // wins.
  _house.controller->Finish(HouseEndType::Retry);
  _house.controller->Finish(HouseEndType::Clear);
  EXPECT_EQ(_log, (std::vector<std::string>{"end 1"}));
}

TEST_F(HousePlayControllerEnd, WorldMapButtonPublishesTheCancelBeforeTheEnd) {
  _house.controller->ReturnToWorldMap();
  _house.controller->ReturnToWorldMap();  // a second tap while the flow leaves
  EXPECT_EQ(_log, (std::vector<std::string>{"cancel 2/3", "end 2"}));
}

TEST_F(HousePlayControllerEnd, ResetAsksForAnInterstitialThenResetsThenPublishes) {
  // The reset is tried from the deployment phase, and the assertion makes sure the machine is
  // really there before any event is raised.
  _house.ToDeployment();
  ASSERT_EQ(_house.Current(), _house.Deployment());
  // Whatever the machine was told before the reset, the reset is what counts...
  _onPlay = [this] { _house.fsm->Machine()->Event(dusk::FSM::FINISHED); };
  _house.controller->ResetStage();
  // The state is read after a frame has run, once the events raised during ResetStage have taken
  // effect.
  _house.engine.Frame();
  EXPECT_EQ(_house.Current(), _house.ResetStage());
  EXPECT_EQ(_log, (std::vector<std::string>{"interstitial", "reset clicked"}));
  EXPECT_EQ(_house.ads.plays, 1);
}

TEST_F(HousePlayControllerEnd, ResetIsRaisedBeforeTheClickIsPublished) {
  _house.ToDeployment();
  // ...and what listeners of the click tell it afterwards comes later than the reset.
  _onClick = [this] { _house.fsm->Machine()->Event(dusk::FSM::FINISHED); };
  _house.controller->ResetStage();
  _house.engine.Frame();
  // Hunting shows that FINISHED arrived after the reset. Had the click been published first, the
  // reset would have had the last word and the state would be ResetStage, as in the test above.
  EXPECT_EQ(_house.Current(), _house.Hunting());
}

}  // namespace
