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
  _stageData = std::make_unique<SavedStageStandIn>(saveFiles);
  auto& launcher = AddServiceObject<PlaceholderLauncher>("Launcher");
  auto& loadingScreen = AddServiceObject<PlaceholderLoadingScreen>("LoadingScreen");
  // Created before the game flow's machine, so a load asked for in one frame completes early
  // in the next, ahead of the machine's own step.
  auto& sceneLoader = AddServiceObject<BasicSceneLoader>("SceneLoader");
  _launcher = launcher.HandleAs<PlaceholderLauncher>();
  _loadingScreen = loadingScreen.HandleAs<PlaceholderLoadingScreen>();
  _sceneLoader = sceneLoader.HandleAs<BasicSceneLoader>();

  _states = std::make_unique<GameStateGroup>(
      GameStateCollaborators{launcher, loadingScreen, sceneLoader, *_stageData});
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
  _stageData->Initialize();
  // The scene loader and the stand-ins need no initialisation of their own yet.
  if (GameStateManager* manager = _manager.Get()) manager->Initialize();
}

void GameRoot::OnDestroy() {
  // The states die with this component; their machine must not outlive them.
  if (GameStateManager* manager = _manager.Get()) {
    manager->Shutdown();
    if (!manager->gameObject().IsDestroying()) engine::Destroy(manager->gameObject());
  }
}

}  // namespace dusk
