#include "flow/game_root.h"

#include "engine/core/engine.h"
#include "engine/core/log.h"

namespace dusk {

template <class T>
T& GameRoot::AddServiceObject(const char* name) {
  engine::GameObject& obj = gameObject().GetScene().CreateObject(name, &transform());
  return obj.AddComponent<T>();
}

void GameRoot::Build(engine::SaveFileStore& saveFiles) {
  if (_states) {
    engine::Log::Error("[GameRoot] Build called twice; the services exist already");
    return;
  }
  _houseCatalogue = std::make_unique<HouseMetaDataProvider>();
  _worlds = std::make_unique<WorldHouseDataManager>(*_houseCatalogue);
  _stageProgress = std::make_unique<StageProgressProvider>(saveFiles);
  _currency = std::make_unique<CurrencySystem>(saveFiles);
  // No ranking follows the casualties yet.
  _scores = std::make_unique<HouseScoreBoard>(saveFiles, nullptr);
  auto& launcher = AddServiceObject<PlaceholderLauncher>("Launcher");
  auto& loadingScreen = AddServiceObject<PlaceholderLoadingScreen>("LoadingScreen");
  // Created before the game flow's machine, so a load asked for in one frame completes early
  // in the next, ahead of the machine's own step.
  auto& sceneLoader = AddServiceObject<BasicSceneLoader>("SceneLoader");
  _launcher = launcher.HandleAs<PlaceholderLauncher>();
  _loadingScreen = loadingScreen.HandleAs<PlaceholderLoadingScreen>();
  _sceneLoader = sceneLoader.HandleAs<BasicSceneLoader>();

  _states = std::make_unique<GameStateGroup>(
      GameStateCollaborators{launcher, loadingScreen, sceneLoader, *_stageProgress});
  auto& manager = AddServiceObject<GameStateManager>("GameStateManager");
  manager.Setup(*_states);
  _manager = manager.HandleAs<GameStateManager>();
}

void GameRoot::Initialize() {
  if (!_states) {
    engine::Log::Error("[GameRoot] Initialize before Build; nothing to start");
    return;
  }
  if (_initialized) return;
  _initialized = true;
  _houseCatalogue->Initialize();
  if (BasicSceneLoader* sceneLoader = _sceneLoader.Get())
    sceneLoader->UseCatalogue(*_houseCatalogue);
  _worlds->Initialize();
  _currency->Initialize();
  _scores->Initialize();
  _stageProgress->Initialize();
  // The launcher, loading screen and map stand-ins need no initialisation of their own.
  if (GameStateManager* manager = _manager.Get()) manager->Initialize();
}

void GameRoot::OnDestroy() {
  // The catalogue dies with this component; the scene loader must stop reading it.
  if (BasicSceneLoader* sceneLoader = _sceneLoader.Get()) sceneLoader->SetHouseSceneNames({});
  // The states die with this component; their machine must not outlive them.
  if (GameStateManager* manager = _manager.Get()) {
    manager->Shutdown();
    if (!manager->gameObject().IsDestroying()) engine::Destroy(manager->gameObject());
  }
}

}  // namespace dusk
