#pragma once
// The composition root of the persistent scene: creates the services that live for the whole
// run, hands each its collaborators and initialises them once, in order, the game flow last
// so that it starts when everything it talks to is ready.
//
// Until their own issues build them, the launcher, the loading screen and the world map are
// stand-ins (flow/standins/), each named as such.
#include <memory>

#include "engine/core/handle.h"
#include "engine/core/object.h"
#include "engine/store/save_file_store.h"
#include "flow/game_state_manager.h"
#include "flow/progress/house_meta_data_provider.h"
#include "flow/progress/house_score_board.h"
#include "flow/progress/stage_progress_provider.h"
#include "flow/progress/world_house_data_manager.h"
#include "flow/standins/basic_scene_loader.h"
#include "flow/standins/placeholder_launcher.h"
#include "flow/standins/placeholder_loading_screen.h"
#include "stage/currency/currency_system.h"

namespace dusk {

class GameRoot final : public engine::Component {
 public:
  // Creates the services: plain ones owned here, scene components on child objects. Once.
  // `saveFiles` must outlive this component.
  void Build(engine::SaveFileStore& saveFiles);
  // The house catalogue first of all, then the scene loader, the worlds, the coins and the
  // scores, stage progress, and the game flow last. Once, after Build.
  void Initialize();

  GameStateManager* Manager() const { return _manager.Get(); }
  BasicSceneLoader* SceneLoader() const { return _sceneLoader.Get(); }
  PlaceholderLoadingScreen* LoadingScreen() const { return _loadingScreen.Get(); }
  PlaceholderLauncher* Launcher() const { return _launcher.Get(); }
  IStageDataProvider* StageData() const { return _stageProgress.get(); }
  StageProgressProvider* StageProgress() const { return _stageProgress.get(); }
  const HouseMetaDataProvider* HouseCatalogue() const { return _houseCatalogue.get(); }
  const WorldHouseDataManager* Worlds() const { return _worlds.get(); }
  CurrencySystem* Currency() const { return _currency.get(); }
  HouseScoreBoard* Scores() const { return _scores.get(); }
  const GameStateGroup* States() const { return _states.get(); }

  void OnDestroy() override;

 private:
  template <class T>
  T& AddServiceObject(const char* name);

  std::unique_ptr<HouseMetaDataProvider> _houseCatalogue;
  std::unique_ptr<WorldHouseDataManager> _worlds;
  std::unique_ptr<StageProgressProvider> _stageProgress;
  std::unique_ptr<CurrencySystem> _currency;
  std::unique_ptr<HouseScoreBoard> _scores;
  std::unique_ptr<GameStateGroup> _states;
  engine::Handle<PlaceholderLauncher> _launcher;
  engine::Handle<PlaceholderLoadingScreen> _loadingScreen;
  engine::Handle<BasicSceneLoader> _sceneLoader;
  engine::Handle<GameStateManager> _manager;
  bool _initialized = false;
};

}  // namespace dusk
