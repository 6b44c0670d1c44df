#pragma once
// The top-level flow of a run: launch once, then load a house, play it, and between houses
// either show the world map or go straight back into a house. The game never starts on the
// map; it is shown only after a house has been cleared or left.
//
// The four states are services of the persistent scene's composition root; they know the
// rest of the game only through the six interfaces of flow_interfaces.h. Every subscription
// a state makes on entering is to a first emission only, or is cleared when the state is
// done with it, so nothing heard in one visit of a state reaches a later visit.
#include "engine/core/handle.h"
#include "engine/core/object.h"
#include "engine/rx/rx.h"
#include "flow/flow_interfaces.h"
#include "framework/fsm.h"
#include "framework/shared_types.h"

namespace dusk {

// What the states share: how the last house ended. Written by Playing, read by WorldMap.
struct GameStateBlackboard {
  HouseEndType lastHouseEndType = HouseEndType::Clear;
};

// A house the flow has just left, and how.
struct HouseEnded {
  int house = 0;
  HouseEndType endType = HouseEndType::Clear;
};

const char* HouseEndTypeName(HouseEndType endType);

class GameState : public State {
 public:
  // The event ids of the game flow's machine.
  struct EventIds {
    static constexpr int FINISHED = FSM::FINISHED;
    static constexpr int OPEN_WORLD_MAP = 1;     // leave the house for the world map
    static constexpr int DIRECT_NEXT_HOUSE = 2;  // load a house again without the map
  };

  // For the log and for tools.
  virtual const char* Name() const = 0;

 protected:
  // Subscriptions of the current visit. First emissions end on their own; the list makes
  // sure none outlives the visit when the machine is stopped mid-state.
  engine::rx::CompositeDisposable _subscriptions;
};

// The map's own logic is called WorldMap too; the flow's states keep to a namespace of their
// own so the two can meet in one program.
namespace game_states {

class Launching final : public GameState {
 public:
  Launching(ILoadingScreen& loadingScreen, ILauncher& launcher)
      : _loadingScreen(loadingScreen), _launcher(launcher) {}
  const char* Name() const override { return "Launching"; }
  void OnEnter() override;
  // The loading screen stays up until the first house has loaded.
  void OnExit() override { _subscriptions.Clear(); }

 private:
  ILoadingScreen& _loadingScreen;
  ILauncher& _launcher;
};

class Playing final : public GameState {
 public:
  Playing(IStageDataProvider& stageData, GameStateBlackboard& blackboard)
      : _stageData(stageData), _blackboard(blackboard) {}
  const char* Name() const override { return "Playing"; }
  void OnEnter() override;
  void OnExit() override { _subscriptions.Clear(); }

  // The controller of the house scene just loaded; replaces the previous house's.
  void SetHousePlayController(engine::Handle<IHousePlayController> controller) {
    _housePlayController = std::move(controller);
  }
  const engine::Handle<IHousePlayController>& HousePlayController() const {
    return _housePlayController;
  }
  // The stage read on entering, kept for a retry.
  const StageData& Stage() const { return _stage; }
  // Every house end, as the flow takes it and before it moves on (for run reports).
  engine::rx::Observable<HouseEnded> OnHouseEnded() const { return _houseEnded.AsObservable(); }

 private:
  void OnHouseEnd(HouseEndType endType);

  engine::rx::Subject<HouseEnded> _houseEnded;
  IStageDataProvider& _stageData;
  GameStateBlackboard& _blackboard;
  engine::Handle<IHousePlayController> _housePlayController;
  StageData _stage;
};

class LoadingHouseScene final : public GameState {
 public:
  LoadingHouseScene(ILoadingScreen& loadingScreen, ISceneLoader& sceneLoader,
                    IStageDataProvider& stageData, Playing& playing)
      : _loadingScreen(loadingScreen),
        _sceneLoader(sceneLoader),
        _stageData(stageData),
        _playing(playing) {}
  const char* Name() const override { return "LoadingHouseScene"; }
  void OnEnter() override;
  void OnExit() override;

 private:
  void OnHouseLoaded(const HouseSceneObjects& objects);
  void ReleaseUnreferencedMemory();

  ILoadingScreen& _loadingScreen;
  ISceneLoader& _sceneLoader;
  IStageDataProvider& _stageData;
  Playing& _playing;
};

class WorldMap final : public GameState {
 public:
  // Below this frontier the map always walks towards the frontier; from it on, only right
  // after the frontier house has been cleared.
  static constexpr int ALWAYS_PROGRESS_BELOW_FRONTIER = 7;

  WorldMap(ILoadingScreen& loadingScreen, ISceneLoader& sceneLoader, IStageDataProvider& stageData,
           GameStateBlackboard& blackboard)
      : _loadingScreen(loadingScreen),
        _sceneLoader(sceneLoader),
        _stageData(stageData),
        _blackboard(blackboard) {}
  const char* Name() const override { return "WorldMap"; }
  void OnEnter() override;
  void OnExit() override;

  // What the map of the current visit was opened with.
  const OpenWorldMapParameter& Parameter() const { return _parameter; }

 private:
  void OnWorldMapLoaded(IWorldMap* map);
  void OnEnterHouse(int house);

  ILoadingScreen& _loadingScreen;
  ISceneLoader& _sceneLoader;
  IStageDataProvider& _stageData;
  GameStateBlackboard& _blackboard;
  IWorldMap* _map = nullptr;  // only while the visit lasts
  OpenWorldMapParameter _parameter;
};

}  // namespace game_states

// The collaborators of the game states, all owned by the composition root.
struct GameStateCollaborators {
  ILauncher& launcher;
  ILoadingScreen& loadingScreen;
  ISceneLoader& sceneLoader;
  IStageDataProvider& stageData;
};

// The four states and their blackboard, created together by the composition root.
struct GameStateGroup {
  explicit GameStateGroup(const GameStateCollaborators& c)
      : launching(c.loadingScreen, c.launcher),
        playing(c.stageData, blackboard),
        loadingHouseScene(c.loadingScreen, c.sceneLoader, c.stageData, playing),
        worldMap(c.loadingScreen, c.sceneLoader, c.stageData, blackboard) {}
  GameStateGroup(const GameStateGroup&) = delete;
  GameStateGroup& operator=(const GameStateGroup&) = delete;

  GameStateBlackboard blackboard;
  game_states::Launching launching;
  game_states::Playing playing;
  game_states::LoadingHouseScene loadingHouseScene;
  game_states::WorldMap worldMap;
};

// Component of the persistent scene that owns the game flow's machine.
class GameStateManager final : public engine::Component {
 public:
  using EventIds = GameState::EventIds;

  // Adds the per-frame machine to this object and registers the transitions. The states
  // stay owned by the composition root and must outlive this component.
  void Setup(GameStateGroup& states);
  // Starts the machine in Launching. Once.
  void Initialize();
  // Developer tools: after changing the current stage, jump to it. Only while Playing.
  void ForceExitPlaying();
  // Leaves the running state without entering another; for the root going away.
  void Shutdown();

  // Null before Initialize.
  const GameState* CurrentState() const;
  FSM* Machine() const { return _fsm.Get(); }

  void OnDestroy() override;

 private:
  engine::Handle<FSM> _fsm;
  GameStateGroup* _states = nullptr;
  int _changeListener = 0;
};

}  // namespace dusk
