#include "flow/game_state_manager.h"

#include "engine/core/engine.h"
#include "engine/core/format.h"
#include "engine/core/log.h"

namespace dusk {

const char* HouseEndTypeName(HouseEndType endType) {
  switch (endType) {
    case HouseEndType::Clear:
      return "Clear";
    case HouseEndType::Retry:
      return "Retry";
    case HouseEndType::Cancel:
      return "Cancel";
  }
  return "?";
}

namespace game_states {

// ---------------------------------------------------------------- Launching

void Launching::OnEnter() {
  _loadingScreen.Show();
  // Subscribed before Launch, so a launcher that completes at once is still heard.
  _subscriptions.Add(
      _launcher.OnComplete().First().Subscribe([this](const engine::rx::Unit&) { Finish(); }));
  _launcher.Launch();
}

// ---------------------------------------------------------------- LoadingHouseScene

void LoadingHouseScene::OnEnter() {
  _loadingScreen.Show();
  _subscriptions.Add(_sceneLoader.OnHouseLoaded().First().Subscribe(
      [this](const HouseSceneObjects& objects) { OnHouseLoaded(objects); }));
  StageData stage = _stageData.GetCurrentStage();
  engine::Log::Info(
      engine::Format("[GameState] Loading house {0}, wave {1}", stage.house, stage.wave));
  _sceneLoader.LoadHouse(stage.house);
}

void LoadingHouseScene::OnHouseLoaded(const HouseSceneObjects& objects) {
  // Handed on as it came, even empty: Playing reports a scene without a controller.
  _playing.SetHousePlayController(objects.HousePlayController);
  ReleaseUnreferencedMemory();
  Finish();
}

void LoadingHouseScene::ReleaseUnreferencedMemory() {
  // Nothing is held on behalf of an unloaded scene yet: the engine frees a scene's objects
  // as it unloads it, and parsed templates are shared, so the next house reuses them. A trim
  // of cached content that nothing references any more belongs here once there is one.
}

void LoadingHouseScene::OnExit() {
  _subscriptions.Clear();
  _loadingScreen.Hide();
}

// ---------------------------------------------------------------- Playing

void Playing::OnEnter() {
  _stage = _stageData.GetCurrentStage();
  _subscriptions.Clear();
  IHousePlayController* controller = _housePlayController.Get();
  if (!controller) {
    // Every house scene must hold one; without it the house cannot run. The flow waits here
    // rather than loop through loads: developer tools can still leave with ForceExitPlaying.
    engine::Log::Error(engine::Format(
        "[GameState] House {0} has no house play controller in its scene; it cannot start",
        _stage.house));
    return;
  }
  _subscriptions.Add(controller->OnHouseEnd().Subscribe(
      [this](const HouseEndType& endType) { OnHouseEnd(endType); }));
  controller->StartHouse(_stage);
}

void Playing::OnHouseEnd(HouseEndType endType) {
  _blackboard.lastHouseEndType = endType;
  _subscriptions.Clear();
  engine::Log::Info(
      engine::Format("[GameState] House {0} ended: {1}", _stage.house, HouseEndTypeName(endType)));
  _houseEnded.OnNext(HouseEnded{.house = _stage.house, .endType = endType});
  switch (endType) {
    case HouseEndType::Retry:
      // The same house again, from its first wave.
      _stageData.OverrideStage(_stage.house, 1);
      FSMEvent(EventIds::DIRECT_NEXT_HOUSE);
      return;
    case HouseEndType::Clear:
    case HouseEndType::Cancel:
      FSMEvent(EventIds::OPEN_WORLD_MAP);
      return;
  }
  // An end type from nowhere: the map is the way out that loses nothing.
  engine::Log::Error(engine::Format("[GameState] Unknown house end type {0}; opening the map",
                                    static_cast<int>(endType)));
  FSMEvent(EventIds::OPEN_WORLD_MAP);
}

// ---------------------------------------------------------------- WorldMap

void WorldMap::OnEnter() {
  _map = nullptr;
  _subscriptions.Add(_sceneLoader.OnWorldMapLoaded().First().Subscribe(
      [this](IWorldMap* const& map) { OnWorldMapLoaded(map); }));
  _loadingScreen.Show();
  _sceneLoader.LoadWorldMap();
}

void WorldMap::OnWorldMapLoaded(IWorldMap* map) {
  StageData stage = _stageData.GetCurrentStage();
  _loadingScreen.Hide();
  _map = map;
  if (!_map) {
    // Without a map the player could never leave; go on to the current house instead.
    engine::Log::Error(engine::Format(
        "[GameState] The world map did not load; going on to house {0}", stage.house));
    Finish();
    return;
  }
  const int frontier = _stageData.FrontierHouseId();
  _parameter.frontierHouseId = frontier;
  _parameter.houseId = stage.house;
  _parameter.isProgress = frontier < ALWAYS_PROGRESS_BELOW_FRONTIER ||
                          (_stageData.IsFrontierHouse(stage.house) &&
                           _blackboard.lastHouseEndType == HouseEndType::Clear);
  _map->Initialize(_parameter);
  // The first valid choice only: a house id below 1 names no house and is not taken.
  _subscriptions.Add(_map->OnEnterHouse()
                         .Where([](const int& house) {
                           if (house >= 1) return true;
                           engine::Log::Error(engine::Format(
                               "[GameState] The world map chose house {0}, which does not "
                               "exist; waiting for another choice",
                               house));
                           return false;
                         })
                         .First()
                         .Subscribe([this](const int& house) { OnEnterHouse(house); }));
}

void WorldMap::OnEnterHouse(int house) {
  // A house entered from the map always starts at its first wave.
  _stageData.OverrideStage(house, 1);
  Finish();
}

void WorldMap::OnExit() {
  _subscriptions.Clear();
  _map = nullptr;
}

}  // namespace game_states

// ---------------------------------------------------------------- GameStateManager

void GameStateManager::Setup(GameStateGroup& states) {
  if (_fsm) {
    engine::Log::Error(
        "[GameState] GameStateManager is set up already; the second set-up is ignored");
    return;
  }
  _states = &states;
  FSM& fsm = gameObject().AddComponent<FSM>();
  _fsm = fsm.HandleAs<FSM>();
  using E = EventIds;
  fsm.AddTransition(states.launching, states.loadingHouseScene, E::FINISHED);
  fsm.AddTransition(states.loadingHouseScene, states.playing, E::FINISHED);
  fsm.AddTransition(states.playing, states.loadingHouseScene, E::DIRECT_NEXT_HOUSE);
  fsm.AddTransition(states.playing, states.worldMap, E::OPEN_WORLD_MAP);
  fsm.AddTransition(states.worldMap, states.loadingHouseScene, E::FINISHED);
  fsm.SetInitialState(states.launching);
  _changeListener = fsm.OnStateChanged.Subscribe([](State& previous, State& current) {
    engine::Log::Info(engine::Format("[GameState] {0} -> {1}",
                                     static_cast<GameState&>(previous).Name(),
                                     static_cast<GameState&>(current).Name()));
  });
}

void GameStateManager::Initialize() {
  FSM* fsm = _fsm.Get();
  if (!fsm) {
    engine::Log::Error("[GameState] Initialize before Setup; the game flow does not start");
    return;
  }
  if (fsm->IsRunning()) return;
  engine::Log::Info("[GameState] Start in Launching");
  fsm->StartRunning(_states->launching);
}

void GameStateManager::ForceExitPlaying() {
  FSM* fsm = _fsm.Get();
  if (fsm && fsm->IsRunning() && fsm->CurrentState() == &_states->playing)
    fsm->Event(EventIds::DIRECT_NEXT_HOUSE);
}

void GameStateManager::Shutdown() {
  if (FSM* fsm = _fsm.Get()) fsm->StopRunning();
}

const GameState* GameStateManager::CurrentState() const {
  FSM* fsm = _fsm.Get();
  // Every state of this machine is a GameState: Setup registers no other.
  return fsm ? static_cast<const GameState*>(fsm->CurrentState()) : nullptr;
}

void GameStateManager::OnDestroy() {
  // The machine's states call back into the root's services; it goes with its manager.
  if (FSM* fsm = _fsm.Get()) {
    fsm->OnStateChanged.Unsubscribe(_changeListener);
    fsm->StopRunning();
    if (!fsm->IsDestroying()) engine::Destroy(*fsm);
  }
}

}  // namespace dusk
