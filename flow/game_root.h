#pragma once
// The composition root of the persistent scene: creates the services that live for the whole
// run, hands each its collaborators and initialises them once, in order, the game flow last
// so that it starts when everything it talks to is ready.
//
// Until their own issues build them, the launcher, the loading screen, stage progress and
// the world map are stand-ins (flow/standins/), each named as such.
#include <memory>

#include "engine/core/handle.h"
#include "engine/core/object.h"
#include "engine/store/save_file_store.h"
#include "flow/game_state_manager.h"
#include "flow/standins/basic_scene_loader.h"
#include "flow/standins/placeholder_launcher.h"
#include "flow/standins/placeholder_loading_screen.h"
#include "flow/standins/saved_stage_standin.h"

namespace dusk {

class GameRoot final : public engine::Component {
 public:
  // Creates the services: plain ones owned here, scene components on child objects. Once.
  // `saveFiles` must outlive this component.
  void Build(engine::SaveFileStore& saveFiles);
  // Stage progress, then the scene loader, then the game flow. Once, after Build.
  void Initialize();

  GameStateManager* Manager() const { return _manager.Get(); }
  BasicSceneLoader* SceneLoader() const { return _sceneLoader.Get(); }
  PlaceholderLoadingScreen* LoadingScreen() const { return _loadingScreen.Get(); }
  PlaceholderLauncher* Launcher() const { return _launcher.Get(); }
  IStageDataProvider* StageData() const { return _stageData.get(); }
  const GameStateGroup* States() const { return _states.get(); }

  void OnDestroy() override;

 private:
  template <class T>
  T& AddServiceObject(const char* name);

  std::unique_ptr<SavedStageStandIn> _stageData;
  std::unique_ptr<GameStateGroup> _states;
  engine::Handle<PlaceholderLauncher> _launcher;
  engine::Handle<PlaceholderLoadingScreen> _loadingScreen;
  engine::Handle<BasicSceneLoader> _sceneLoader;
  engine::Handle<GameStateManager> _manager;
  bool _initialized = false;
};

}  // namespace dusk
