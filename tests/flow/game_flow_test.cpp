// The game flow's machine stepped frame by frame against fakes of the six interfaces.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/core/engine.h"
#include "engine/core/log.h"
#include "flow/game_state_manager.h"
#include "tests/flow/flow_fakes.h"

namespace dusk {
namespace {

using testing::FakeHousePlayController;
using testing::FakeLauncher;
using testing::FakeLoadingScreen;
using testing::FakeSceneLoader;
using testing::FakeStageData;
using testing::FakeWorldMap;

// Drives the game flow from launch through house loading, playing and the map, using fakes in
// place of everything the flow talks to. A test emits an event from a fake, runs a frame and then
// checks the current state and the calls the fakes recorded; a state change takes effect in the
// frame after its event, while the work inside a state happens as the event arrives. The states
// share one blackboard and one stage provider, so whatever a test writes to the provider decides
// which house and wave load next.
class GameFlow : public ::testing::Test {
 protected:
  // Gives an empty string while no state is current, as before Initialize, so that a check fails
  // as a readable text mismatch instead of dereferencing null.
  std::string Current() const {
    const GameState* s = _manager->CurrentState();
    return s ? s->Name() : "";
  }

  // A house scene of its own, holding a controller, as the loader would hand it over.
  FakeHousePlayController& NewHouse() {
    // A new scene per call lets several houses exist at once, so an earlier controller can still
    // emit after a later one has started. The engine owns the controller; the test holds a plain
    // reference.
    engine::Scene& scene = _engine.CreateScene("House");
    engine::GameObject& root = scene.CreateObject("HouseRoot");
    return root.AddComponent<FakeHousePlayController>();
  }
  static HouseSceneObjects ObjectsOf(FakeHousePlayController& controller) {
    HouseSceneObjects objects;
    // The weak handle empties when the controller's object is destroyed, which is how a test can
    // hand over a house that is already gone.
    objects.HousePlayController = controller.HandleAs<IHousePlayController>();
    return objects;
  }

  // Launch, load the current house and enter Playing with `controller`.
  void PlayFirstHouse(FakeHousePlayController& controller) {
    // The order matters: Initialize enters Launching, the completion is heard there, and the frame
    // moves on to LoadingHouseScene before the house is handed over.
    _manager->Initialize();
    _launcher.Complete();
    _engine.Frame();
    _loader.HouseLoaded(ObjectsOf(controller));
    _engine.Frame();
    // A failed ASSERT returns from this helper alone; the calling test carries on with its next
    // line.
    ASSERT_EQ(Current(), "Playing");
  }
  // From Playing: end the house and open the map with `map`.
  void EndIntoMap(FakeHousePlayController& controller, HouseEndType endType, FakeWorldMap& map) {
    controller.End(endType);
    _engine.Frame();
    ASSERT_EQ(Current(), "WorldMap");
    _loader.WorldMapLoaded(&map);
  }

  // The fakes and states outlive the engine, whose teardown stops the machine in them.
  FakeLauncher _launcher;
  FakeLoadingScreen _screen;
  FakeSceneLoader _loader;
  FakeStageData _stage{1};
  // Built from the four fakes above, so it has to be declared after them.
  GameStateGroup _states{{_launcher, _screen, _loader, _stage}};
  engine::LogCapture _log;
  // Members are destroyed in reverse order of declaration, so standing below the fakes and states
  // makes the engine go first.
  engine::Engine _engine;
  GameStateManager* _manager = nullptr;

  void SetUp() override {
    engine::GameObject& obj = _engine.PersistentScene().CreateObject("GameStateManager");
    _manager = &obj.AddComponent<GameStateManager>();
    // Initialize is left to the tests, which lets them change the stage before the flow starts.
    _manager->Setup(_states);
  }
};

TEST_F(GameFlow, LaunchGoesStraightToTheSavedFrontierHouseAtWaveOne) {
  // Assigns into the fake the states already refer to, so it still counts after Setup. Frontier
  // and house both become 5 at wave 1, hence the expected start {5, 1, true}.
  _stage = FakeStageData(5);
  FakeHousePlayController& house = NewHouse();

  _manager->Initialize();
  EXPECT_EQ(Current(), "Launching");
  EXPECT_EQ(_launcher.launches, 1);
  EXPECT_TRUE(_screen.shown);
  _engine.RunFrames(3);  // launching takes as long as it takes
  EXPECT_EQ(Current(), "Launching");
  EXPECT_TRUE(_loader.houseLoads.empty());

  _launcher.Complete();
  _engine.Frame();
  EXPECT_EQ(Current(), "LoadingHouseScene");
  EXPECT_EQ(_loader.houseLoads, std::vector<int>{5});
  EXPECT_TRUE(_screen.shown);

  _loader.HouseLoaded(ObjectsOf(house));
  _engine.Frame();
  EXPECT_EQ(Current(), "Playing");
  EXPECT_FALSE(_screen.shown);
  EXPECT_EQ(house.started, (std::vector<StageData>{{5, 1, true}}));
  EXPECT_EQ(_loader.worldMapLoads, 0);
  EXPECT_TRUE(_log.Contains(engine::LogLevel::Info, "[GameState] Launching -> LoadingHouseScene"));
  EXPECT_TRUE(_log.Contains(engine::LogLevel::Info, "[GameState] LoadingHouseScene -> Playing"));
}

TEST_F(GameFlow, RetryReloadsTheSameHouseFromWaveOneWithoutTheMap) {
  _stage = FakeStageData(6);
  _stage.house = 4;  // a replayed house, entered at a later wave by developer tools
  _stage.wave = 3;
  FakeHousePlayController& first = NewHouse();
  PlayFirstHouse(first);
  // The stage reaches the controller unchanged, wave 3 included; the flag is false because house 4
  // is not the frontier, 6.
  EXPECT_EQ(first.started, (std::vector<StageData>{{4, 3, false}}));

  first.End(HouseEndType::Retry);
  // Recorded while the end is being emitted, before any frame has run.
  EXPECT_EQ(_states.blackboard.lastHouseEndType, HouseEndType::Retry);
  _engine.Frame();
  EXPECT_EQ(Current(), "LoadingHouseScene");
  EXPECT_EQ(_loader.houseLoads, (std::vector<int>{4, 4}));
  EXPECT_EQ(_loader.worldMapLoads, 0);
  EXPECT_TRUE(_screen.shown);

  FakeHousePlayController& second = NewHouse();
  _loader.HouseLoaded(ObjectsOf(second));
  _engine.Frame();
  EXPECT_EQ(Current(), "Playing");
  // The first start was at wave 3, so the 1 here shows that a retry resets the wave while keeping
  // the house.
  EXPECT_EQ(second.started, (std::vector<StageData>{{4, 1, false}}));
  EXPECT_EQ(_states.playing.HousePlayController().Get(), &second);
}

// One row of the table below. The name becomes part of the test's name, so it must be unique and
// made of letters and digits.
struct ProgressCase {
  const char* name;
  int frontier;
  int house;
  HouseEndType endType;
  bool isProgress;
};

class MapProgress : public GameFlow, public ::testing::WithParamInterface<ProgressCase> {};

TEST_P(MapProgress, TheMapWalksTowardsTheFrontierOnlyWhenItShould) {
  const ProgressCase& c = GetParam();
  _stage = FakeStageData(c.frontier);
  if (c.house != c.frontier) _stage.OverrideStage(c.house, 1);
  FakeHousePlayController& house = NewHouse();
  PlayFirstHouse(house);

  house.End(c.endType);
  EXPECT_EQ(_states.blackboard.lastHouseEndType, c.endType);
  _engine.Frame();
  EXPECT_EQ(Current(), "WorldMap");
  EXPECT_EQ(_loader.worldMapLoads, 1);
  EXPECT_TRUE(_screen.shown);

  FakeWorldMap map;
  _loader.WorldMapLoaded(&map);
  // No frame runs in between: the map is opened and the loading screen hidden within the loader's
  // notification.
  EXPECT_FALSE(_screen.shown);
  EXPECT_EQ(map.opened, (std::vector<OpenWorldMapParameter>{{c.frontier, c.house, c.isProgress}}));
}

// With the frontier at 3 or 6 the rows expect progress whatever the house or end type. At 7 or 9
// they expect it just for clearing the frontier house itself. The boundary shows in cancelling the
// frontier house: true at 6, false at 7.
INSTANTIATE_TEST_SUITE_P(
    EndTypesAndFrontiers, MapProgress,
    ::testing::Values(ProgressCase{"CancelOnFrontierSeven", 7, 7, HouseEndType::Cancel, false},
                      ProgressCase{"ClearOnFrontierSeven", 7, 7, HouseEndType::Clear, true},
                      ProgressCase{"ClearOfAnEarlierHouse", 9, 4, HouseEndType::Clear, false},
                      ProgressCase{"CancelOfAnEarlierHouse", 9, 4, HouseEndType::Cancel, false},
                      ProgressCase{"CancelOnFrontierSix", 6, 6, HouseEndType::Cancel, true},
                      ProgressCase{"CancelOnFrontierThree", 3, 3, HouseEndType::Cancel, true},
                      ProgressCase{"ClearOfAnEarlierHouseBelowSeven", 3, 1, HouseEndType::Clear,
                                   true}),
    [](const ::testing::TestParamInfo<ProgressCase>& p) { return p.param.name; });

TEST_F(GameFlow, AHouseChosenOnTheMapStartsAtWaveOne) {
  _stage = FakeStageData(8);
  // A wave other than 1, so that the later start at {3, 1, false} proves the map choice resets it.
  _stage.wave = 5;
  FakeHousePlayController& first = NewHouse();
  PlayFirstHouse(first);
  FakeWorldMap map;
  EndIntoMap(first, HouseEndType::Cancel, map);

  map.Enter(3);
  _engine.Frame();
  EXPECT_EQ(Current(), "LoadingHouseScene");
  EXPECT_EQ(_loader.houseLoads.back(), 3);
  FakeHousePlayController& second = NewHouse();
  _loader.HouseLoaded(ObjectsOf(second));
  _engine.Frame();
  EXPECT_EQ(second.started, (std::vector<StageData>{{3, 1, false}}));
  EXPECT_TRUE(_log.Contains("[GameState] Playing -> WorldMap"));
  EXPECT_TRUE(_log.Contains("[GameState] WorldMap -> LoadingHouseScene"));
}

TEST_F(GameFlow, NothingHeardInOneVisitReachesALaterOne) {
  FakeHousePlayController& first = NewHouse();
  PlayFirstHouse(first);
  _launcher.Complete();  // a launcher that completes twice changes nothing
  // A second loaded house arriving during Playing must not replace the controller in use.
  _loader.HouseLoaded(ObjectsOf(NewHouse()));
  _engine.Frame();
  EXPECT_EQ(Current(), "Playing");
  EXPECT_EQ(_states.playing.HousePlayController().Get(), &first);

  FakeWorldMap firstMap;
  // The house that ended keeps talking, in the same frame and after.
  first.End(HouseEndType::Clear);
  // This arrives before the frame that acts on the clear. The first end wins; if the retry
  // counted, the house would reload instead of giving way to the map.
  first.End(HouseEndType::Retry);
  EXPECT_EQ(_states.blackboard.lastHouseEndType, HouseEndType::Clear);
  // The helper emits yet another end, which is ignored too, and its frame carries out the clear.
  EndIntoMap(first, HouseEndType::Retry, firstMap);
  EXPECT_EQ(_states.blackboard.lastHouseEndType, HouseEndType::Clear);
  EXPECT_TRUE(_stage.overrides.empty());

  firstMap.Enter(2);
  _engine.Frame();
  FakeHousePlayController& second = NewHouse();
  _loader.HouseLoaded(ObjectsOf(second));
  _engine.Frame();
  ASSERT_EQ(Current(), "Playing");

  // Three late events from earlier visits: a choice on the old map, a map load and an end of the
  // first house. The stage keeps its single override {2, 1}, and the old map is not opened again.
  firstMap.Enter(5);
  _loader.WorldMapLoaded(&firstMap);
  first.End(HouseEndType::Cancel);
  _engine.Frame();
  EXPECT_EQ(Current(), "Playing");
  EXPECT_EQ(_stage.overrides, (std::vector<std::pair<int, int>>{{2, 1}}));
  EXPECT_EQ(firstMap.opened.size(), 1u);

  // The second visit of the map hears its own map only.
  FakeWorldMap secondMap;
  EndIntoMap(second, HouseEndType::Cancel, secondMap);
  firstMap.Enter(6);
  _engine.Frame();
  EXPECT_EQ(Current(), "WorldMap");
  secondMap.Enter(7);
  _engine.Frame();
  EXPECT_EQ(Current(), "LoadingHouseScene");
  // House 1 from the launch, 2 from the first map and 7 from the second; the stale choices 5 and 6
  // never reach the loader.
  EXPECT_EQ(_loader.houseLoads, (std::vector<int>{1, 2, 7}));
  EXPECT_EQ(second.started.size(), 1u);
}

TEST_F(GameFlow, ForceExitPlayingJumpsToTheCurrentStageAndOnlyFromPlaying) {
  FakeHousePlayController& first = NewHouse();
  _manager->Initialize();
  // Ignored outside Playing and not remembered either: launching continues, and the same call
  // during loading below causes no second load.
  _manager->ForceExitPlaying();
  _engine.Frame();
  EXPECT_EQ(Current(), "Launching");
  _launcher.Complete();
  _engine.Frame();
  _manager->ForceExitPlaying();
  _engine.Frame();
  EXPECT_EQ(Current(), "LoadingHouseScene");
  EXPECT_EQ(_loader.houseLoads.size(), 1u);
  _loader.HouseLoaded(ObjectsOf(first));
  _engine.Frame();

  _stage.OverrideStage(6, 2);  // what the developer tools do first
  _manager->ForceExitPlaying();
  _engine.Frame();
  EXPECT_EQ(Current(), "LoadingHouseScene");
  EXPECT_EQ(_loader.houseLoads.back(), 6);
  first.End(HouseEndType::Clear);  // the abandoned house is no longer heard
  FakeHousePlayController& second = NewHouse();
  _loader.HouseLoaded(ObjectsOf(second));
  _engine.Frame();
  EXPECT_EQ(Current(), "Playing");
  // Unlike a retry or a map choice, a forced exit keeps the wave it finds, here 2. House 6 is not
  // the fake's frontier, 1, so the flag is false.
  EXPECT_EQ(second.started, (std::vector<StageData>{{6, 2, false}}));
  EXPECT_EQ(_loader.worldMapLoads, 0);
}

TEST_F(GameFlow, AHouseSceneWithoutAControllerIsReportedAndLeavesTheFlowUsable) {
  _manager->Initialize();
  _launcher.Complete();
  _engine.Frame();
  // The flow still enters Playing, with an error logged and no house to end it, so the test leaves
  // through ForceExitPlaying.
  _loader.HouseLoaded(HouseSceneObjects{});
  _engine.RunFrames(3);
  EXPECT_EQ(Current(), "Playing");
  EXPECT_TRUE(_log.Contains(engine::LogLevel::Error, "has no house play controller"));

  // A controller whose scene went before the house could start counts as none.
  _manager->ForceExitPlaying();
  _engine.Frame();
  FakeHousePlayController& gone = NewHouse();
  // The handle is taken while the controller is alive; destroying the object next leaves it empty
  // by the time Playing looks at it.
  HouseSceneObjects objects = ObjectsOf(gone);
  _engine.DestroyImmediate(gone.gameObject());
  _loader.HouseLoaded(objects);
  _engine.Frame();
  EXPECT_EQ(Current(), "Playing");
  // One error for the missing controller and one for the destroyed one.
  EXPECT_EQ(_log.Count(engine::LogLevel::Error), 2);

  _manager->ForceExitPlaying();
  _engine.Frame();
  FakeHousePlayController& house = NewHouse();
  _loader.HouseLoaded(ObjectsOf(house));
  _engine.Frame();
  EXPECT_EQ(house.started.size(), 1u);
}

TEST_F(GameFlow, AMapThatDoesNotLoadGoesOnToTheCurrentHouse) {
  _stage = FakeStageData(4);
  FakeHousePlayController& house = NewHouse();
  PlayFirstHouse(house);
  house.End(HouseEndType::Clear);
  _engine.Frame();
  // The error and the hiding of the screen come at once; the next frame starts loading and shows
  // the screen again.
  _loader.WorldMapLoaded(nullptr);
  EXPECT_TRUE(_log.Contains(engine::LogLevel::Error, "world map did not load"));
  EXPECT_FALSE(_screen.shown);
  _engine.Frame();
  EXPECT_EQ(Current(), "LoadingHouseScene");
  // House 4 loads twice because the fake's stage does not advance when a house is cleared.
  EXPECT_EQ(_loader.houseLoads, (std::vector<int>{4, 4}));
  EXPECT_TRUE(_screen.shown);
}

TEST_F(GameFlow, AMapChoiceOfNoHouseIsRefusedAndTheNextChoiceCounts) {
  FakeHousePlayController& house = NewHouse();
  PlayFirstHouse(house);
  FakeWorldMap map;
  EndIntoMap(house, HouseEndType::Cancel, map);
  // The refusal leaves the stage untouched and the map still listened to, so the choice of house 2
  // below goes through.
  map.Enter(0);
  _engine.Frame();
  EXPECT_EQ(Current(), "WorldMap");
  EXPECT_TRUE(_log.Contains(engine::LogLevel::Error, "chose house 0"));
  EXPECT_TRUE(_stage.overrides.empty());
  map.Enter(2);
  _engine.Frame();
  EXPECT_EQ(Current(), "LoadingHouseScene");
  EXPECT_EQ(_loader.houseLoads.back(), 2);
}

TEST_F(GameFlow, InitializeBeforeSetupOrTwiceDoesNoHarm) {
  // A second manager that never gets Setup, unlike the fixture's own; its Initialize logs an error
  // and enters no state.
  engine::GameObject& obj = _engine.PersistentScene().CreateObject("Loose");
  GameStateManager& loose = obj.AddComponent<GameStateManager>();
  loose.Initialize();
  EXPECT_EQ(loose.CurrentState(), nullptr);
  EXPECT_TRUE(_log.Contains(engine::LogLevel::Error, "Initialize before Setup"));

  _manager->Initialize();
  // The repeated call must not enter Launching again, which would launch a second time.
  _manager->Initialize();
  EXPECT_EQ(_launcher.launches, 1);
}

}  // namespace
}  // namespace dusk
