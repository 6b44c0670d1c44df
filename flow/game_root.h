#pragma once
// The composition root of the persistent scene: binds the services that live for the whole
// run, group by group, hands each its collaborators at construction and initialises them
// once, in ascending execution order (ties in binding order), the game flow last so that it
// starts when everything it talks to is ready.
//
// The house scenes' roots are its children: a house may receive these services (the scene
// loader hands them over as each house scene is built), never the other way round.
//
// Stand-ins for what is not built yet are named as such (flow/standins/).
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "cards/collection/deck_data_saver.h"
#include "cards/collection/monster_card_system.h"
#include "cards/info/monster_info_provider.h"
#include "engine/core/handle.h"
#include "engine/core/object.h"
#include "engine/store/key_value_store.h"
#include "engine/store/save_file_store.h"
#include "flow/game_context.h"
#include "flow/game_state_manager.h"
#include "flow/launch/launcher.h"
#include "flow/launch/local_calendar.h"
#include "flow/launch/privacy_policy_pop_up.h"
#include "flow/loading_screen.h"
#include "flow/progress/house_meta_data_provider.h"
#include "flow/progress/house_score_board.h"
#include "flow/progress/stage_progress_provider.h"
#include "flow/progress/world_house_data_manager.h"
#include "flow/scene_loader.h"
#include "flow/stage_event_tracker.h"
#include "flow/standins/progress_house_clear.h"
#include "services/orca_manager.h"
#include "services/push_notification.h"
#include "stage/currency/currency_system.h"
#include "stage/monster/monster_level_provider.h"
#include "stage/result/result_interfaces.h"
#include "stage/result/result_screen_interfaces.h"
#include "stage/ui/monster_card_ui_data.h"

namespace dusk {

class CoinConveyor;
class CoinUI;
class FailUI;
class HouseClearUI;
class WaveClearUI;

class GameRoot final : public engine::Component {
 public:
  // Execution orders of the persistent services.
  struct Order {
    static constexpr int HOUSE_CATALOGUE = -500;
    static constexpr int SCENE_LOADER = -50;
    static constexpr int WORLDS = -10;
    static constexpr int MONSTER_INFO = -5;
    static constexpr int DEFAULT = 0;
    static constexpr int CARD_SYSTEM = MonsterCardSystem::INITIALIZATION_ORDER;
    static constexpr int GAME_STATE_MANAGER = 100;
  };

  struct Settings {
    engine::KeyValueStore* keyValues = nullptr;  // must outlive the root
    engine::SaveFileStore* saveFiles = nullptr;  // must outlive the root
    // The last good remote configuration is cached here; empty: no cache.
    std::filesystem::path dataDir;
    // Where the remote configuration is fetched from; empty: nowhere, the cached or bundled
    // values serve.
    std::string remoteConfigUrl;
    // Wait for the fetch instead of going on without it: for runs on a virtual clock.
    bool waitForRemoteConfig = false;
    std::string appVersion;
    LocalCalendar calendar = TodayInLocalCalendar;
    // The persistent result screens' template; when it cannot be loaded, cleared houses
    // only move the progress on.
    std::string resultScreensPath = RESULT_SCREENS;
  };

  static constexpr const char* RESULT_SCREENS = "UI/ResultScreens";

  // Binds and creates every service: plain ones owned here, scene components on child
  // objects. Once.
  void Build(const Settings& settings);
  // Initialises every bound service in execution order. Once, after Build.
  void Initialize();

  // The services in the order they were initialised, named as bound; for tests and tools.
  const std::vector<std::string>& InitializationOrder() const { return _initialized; }

  GameStateManager* Manager() const { return _manager.Get(); }
  dusk::SceneLoader* SceneLoader() const { return _sceneLoader.Get(); }
  dusk::LoadingScreen* LoadingScreen() const { return _loadingScreen.Get(); }
  dusk::Launcher* Launcher() const { return _launcher.Get(); }
  OrcaManager* ServiceHost() const { return _serviceHost.Get(); }
  IStageDataProvider* StageData() const { return _stageProgress.get(); }
  StageProgressProvider* StageProgress() const { return _stageProgress.get(); }
  const HouseMetaDataProvider* HouseCatalogue() const { return _houseCatalogue.get(); }
  const WorldHouseDataManager* Worlds() const { return _worlds.get(); }
  CurrencySystem* Currency() const { return _currency.get(); }
  HouseScoreBoard* Scores() const { return _scores.get(); }
  MonsterCardSystem* Cards() const { return _cards.get(); }
  const MonsterInfoProvider* MonsterInfo() const { return _monsterInfo.get(); }
  const GameStateGroup* States() const { return _states.get(); }
  const GameContext& Context() const { return _context; }
  PrivacyPolicyPopUp* PrivacyPolicy() const { return _privacyPolicy.get(); }
  // Where each house's results plug in for the persistent house-clear screen's buttons.
  HouseClearControllerAdapter* HouseClearAdapter() const { return _houseClearAdapter.get(); }
  // The persistent result screens; null when their template could not be loaded.
  HouseClearUI* HouseClearScreen() const { return _houseClearScreen.Get(); }
  FailUI* FailPanel() const { return _failPanel.Get(); }
  CoinUI* CoinDisplay() const { return _coinDisplay.Get(); }
  // Whether cleared houses pay through the real results (false: the progress-only stand-in).
  bool HasResultScreens() const { return _resultScreens.Get() != nullptr; }

  void OnDestroy() override;

 private:
  struct Binding {
    std::string name;
    int order = 0;
    std::function<void()> initialize;
  };

  template <class T>
  T& AddServiceObject(const char* name);
  void Bind(std::string name, int order, std::function<void()> initialize);

  // The binding groups.
  void BindEssential(const Settings& settings);
  void BindCardSystem(const Settings& settings);
  // The essential interface: the result screens every house shows, over the coin balance.
  void BindResultScreens(const Settings& settings);
  // Hands a freshly built house scene what it may take from here.
  void BindHouseScene(engine::Scene& scene, int house);

  GameContext _context;
  std::unique_ptr<HouseMetaDataProvider> _houseCatalogue;
  std::unique_ptr<WorldHouseDataManager> _worlds;
  std::unique_ptr<StageProgressProvider> _stageProgress;
  std::unique_ptr<CurrencySystem> _currency;
  std::unique_ptr<HouseScoreBoard> _scores;
  std::unique_ptr<MonsterInfoProvider> _monsterInfo;
  std::unique_ptr<DeckDataSaver> _deckDataSaver;
  std::unique_ptr<MonsterCardSystem> _cards;
  std::unique_ptr<CardSystemLevels> _cardLevels;
  engine::Handle<MonsterCardUIDataProvider> _cardData;
  std::unique_ptr<StageEventTracker> _stageTracker;
  std::unique_ptr<OrcaPushNotification> _push;
  std::unique_ptr<PrivacyPolicyPopUp> _privacyPolicy;
  std::unique_ptr<ProgressRecordingHouseClear> _houseClearStandIn;
  std::unique_ptr<HouseClearControllerAdapter> _houseClearAdapter;
  std::unique_ptr<HouseScoreRecorderAdapter<HouseScoreBoard>> _scoreRecorder;
  engine::Handle<engine::GameObject> _resultScreens;
  engine::Handle<HouseClearUI> _houseClearScreen;
  engine::Handle<WaveClearUI> _waveClearPanel;
  engine::Handle<FailUI> _failPanel;
  engine::Handle<CoinUI> _coinDisplay;
  engine::Handle<CoinConveyor> _coinConveyor;
  std::unique_ptr<GameStateGroup> _states;
  engine::Handle<dusk::Launcher> _launcher;
  engine::Handle<dusk::LoadingScreen> _loadingScreen;
  engine::Handle<dusk::SceneLoader> _sceneLoader;
  engine::Handle<OrcaManager> _serviceHost;
  engine::Handle<BuiltInPrivacyPolicyPlayer> _privacyPlayer;
  engine::Handle<GameStateManager> _manager;

  std::vector<Binding> _bindings;
  std::vector<std::string> _initialized;
  bool _built = false;
  bool _started = false;
};

}  // namespace dusk
