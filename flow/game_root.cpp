#include "flow/game_root.h"

#include <algorithm>

#include "engine/core/engine.h"
#include "engine/core/format.h"
#include "engine/core/log.h"
#include "engine/resources/template.h"
#include "stage/coin/coin_box_object.h"
#include "stage/house_scene_root.h"
#include "stage/ui/coin_conveyor.h"
#include "stage/ui/coin_ui.h"
#include "stage/ui/fail_ui.h"
#include "stage/ui/house_clear_ui.h"
#include "stage/ui/wave_clear_ui.h"

namespace dusk {

// The new object becomes a child of this one, in the same scene. The component belongs to that
// object, so callers here store a handle for later use and keep the reference only while building.
template <class T>
T& GameRoot::AddServiceObject(const char* name) {
  engine::GameObject& obj = gameObject().GetScene().CreateObject(name, &transform());
  return obj.AddComponent<T>();
}

// Only queues the callback; nothing runs until Initialize. A callback may therefore read members
// that are filled in after it was bound.
void GameRoot::Bind(std::string name, int order, std::function<void()> initialize) {
  _bindings.push_back(Binding{std::move(name), order, std::move(initialize)});
}

void GameRoot::Build(const Settings& settings) {
  if (_built) {
    engine::Log::Error("[GameRoot] Build called twice; the services exist already");
    return;
  }
  // Tested before _built is set, so a refused call leaves the root unbuilt and a later call with
  // both stores can still succeed. Both pointers are dereferenced in BindEssential without another
  // test.
  if (!settings.keyValues || !settings.saveFiles) {
    engine::Log::Error("[GameRoot] Build without the saved data; nothing can be composed");
    return;
  }
  _built = true;
  // Must come first: the card system is constructed from the monster records created here, and the
  // result screens' callback uses the currency and the house-clear adapter.
  BindEssential(settings);
  BindCardSystem(settings);
  BindResultScreens(settings);
}

void GameRoot::BindEssential(const Settings& settings) {
  engine::SaveFileStore& saveFiles = *settings.saveFiles;

  _houseCatalogue = std::make_unique<HouseMetaDataProvider>();
  Bind("HouseMetaDataProvider", Order::HOUSE_CATALOGUE, [this] { _houseCatalogue->Initialize(); });
  // Receives the catalogue by reference before it is initialised. The orders make up for that: the
  // catalogue's callback runs at -500, this one's at -10.
  _worlds = std::make_unique<WorldHouseDataManager>(*_houseCatalogue);
  Bind("WorldHouseDataManager", Order::WORLDS, [this] { _worlds->Initialize(); });
  _stageProgress = std::make_unique<StageProgressProvider>(saveFiles);
  Bind("StageProgressProvider", Order::DEFAULT, [this] { _stageProgress->Initialize(); });
  _currency = std::make_unique<CurrencySystem>(saveFiles);
  Bind("CurrencySystem", Order::DEFAULT, [this] { _currency->Initialize(); });
  // No ranking follows the casualties yet.
  _scores = std::make_unique<HouseScoreBoard>(saveFiles, nullptr);
  Bind("HouseScoreBoard", Order::DEFAULT, [this] { _scores->Initialize(); });
  _monsterInfo = std::make_unique<MonsterInfoProvider>();
  Bind("MonsterInfoProvider", Order::MONSTER_INFO, [this] { _monsterInfo->Initialize(); });

  // The service host: remote configuration, and the layer the launch waits for.
  OrcaRemoteConfig::Sources sources;
  // An empty setting switches its source off: no URL leaves the fetcher null, and no data
  // directory leaves the cache file unset.
  if (!settings.remoteConfigUrl.empty())
    sources.fetcher = std::make_unique<HttpRemoteConfigFetcher>(settings.remoteConfigUrl);
  if (!settings.dataDir.empty())
    sources.cacheFile = settings.dataDir / OrcaRemoteConfig::CACHE_FILE_NAME;
  sources.bundledDefaults = OrcaRemoteConfig::LoadBundledDefaults();
  sources.appVersion = settings.appVersion;
  sources.waitForFetch = settings.waitForRemoteConfig;
  auto& serviceHost = AddServiceObject<OrcaManager>("OrcaManager");
  serviceHost.Setup(std::make_unique<OrcaRemoteConfig>(std::move(sources)));
  // Kept as a handle because the child object may go away before this component does; the callback
  // below looks it up again and skips a dead one.
  _serviceHost = serviceHost.HandleAs<OrcaManager>();
  Bind("OrcaManager", Order::DEFAULT, [this] {
    if (OrcaManager* host = _serviceHost.Get()) host->Initialize();
  });
  _push = std::make_unique<OrcaPushNotification>();

  // The tracker and the launcher are both given the same _context member, so what one writes there
  // the other can read.
  _stageTracker = std::make_unique<StageEventTracker>(_context, StageConverter::FromResources());
  Bind("StageEventTracker", Order::DEFAULT, [this] { _stageTracker->Initialize(); });

  // The privacy pop-up is answered by the built-in player until it has a screen of its own.
  auto& privacyPlayer = AddServiceObject<BuiltInPrivacyPolicyPlayer>("PrivacyPolicyPopUp");
  _privacyPlayer = privacyPlayer.HandleAs<BuiltInPrivacyPolicyPlayer>();
  _privacyPolicy = std::make_unique<PrivacyPolicyPopUp>(*settings.keyValues, privacyPlayer);

  auto& launcher = AddServiceObject<dusk::Launcher>("Launcher");
  launcher.Setup(dusk::Launcher::Collaborators{.context = &_context,
                                               .store = settings.keyValues,
                                               .privacyPolicy = _privacyPolicy.get(),
                                               .services = &serviceHost,
                                               .push = _push.get(),
                                               .calendar = settings.calendar});
  _launcher = launcher.HandleAs<dusk::Launcher>();
  auto& loadingScreen = AddServiceObject<dusk::LoadingScreen>("LoadingScreen");
  _loadingScreen = loadingScreen.HandleAs<dusk::LoadingScreen>();
  loadingScreen.BuildCover();
  // Created before the game flow's machine, so a load asked for in one frame completes early
  // in the next, ahead of the machine's own step.
  auto& sceneLoader = AddServiceObject<dusk::SceneLoader>("SceneLoader");
  _sceneLoader = sceneLoader.HandleAs<dusk::SceneLoader>();
  sceneLoader.SetHouseSceneBinder(
      [this](engine::Scene& scene, int house) { BindHouseScene(scene, house); });
  Bind("SceneLoader", Order::SCENE_LOADER, [this] {
    if (dusk::SceneLoader* loader = _sceneLoader.Get()) loader->Initialize(*_houseCatalogue);
  });

  _scoreRecorder = std::make_unique<HouseScoreRecorderAdapter<HouseScoreBoard>>(*_scores);
  // For a game without its result screens, and for a house without a chest to pay from.
  _houseClearStandIn = std::make_unique<ProgressRecordingHouseClear>(*_stageProgress);
  // Persistent, so the persistent screen never holds a house service: each house's results
  // plug themselves in and out.
  _houseClearAdapter = std::make_unique<HouseClearControllerAdapter>();

  // The game-state group: the four states and their blackboard.
  _states = std::make_unique<GameStateGroup>(
      GameStateCollaborators{launcher, loadingScreen, sceneLoader, *_stageProgress});
  auto& manager = AddServiceObject<GameStateManager>("GameStateManager");
  manager.Setup(*_states);
  _manager = manager.HandleAs<GameStateManager>();
  // At order 100 this runs after everything at DEFAULT (0), including the result screens, although
  // those are bound later than this.
  Bind("GameStateManager", Order::GAME_STATE_MANAGER, [this] {
    if (GameStateManager* m = _manager.Get()) m->Initialize();
  });
}

void GameRoot::BindCardSystem(const Settings& settings) {
  _deckDataSaver = std::make_unique<DeckDataSaver>(*settings.saveFiles);
  _cards = std::make_unique<MonsterCardSystem>(*_monsterInfo, *_deckDataSaver);
  Bind("MonsterCardSystem", Order::CARD_SYSTEM, [this] { _cards->Initialize(); });
  _cardLevels = std::make_unique<CardSystemLevels>(*_cards);
  // Card faces in every house read names, portraits and places from the same records.
  auto& cardData = AddServiceObject<MonsterCardUIDataProvider>("MonsterCardUIData");
  // Runs during Build, not through Bind, so the provider it is handed has not been initialised
  // yet; that happens at order -5 in Initialize.
  cardData.Initialize(_monsterInfo.get());
  _cardData = cardData.HandleAs<MonsterCardUIDataProvider>();
}

void GameRoot::BindResultScreens(const Settings& settings) {
  const std::string& path = settings.resultScreensPath;
  std::shared_ptr<const engine::Template> screens;
  engine::ContentReport report;
  // A missing template leaves `screens` null without a load attempt. One report collects the
  // errors of both loading and instantiating, and they are logged below even when the screens turn
  // out usable.
  if (engine::Templates::Exists(path)) screens = engine::Templates::Load(path, &report);
  engine::GameObject* root =
      screens ? engine::Instantiate(*screens, gameObject().GetScene(), &report) : nullptr;
  // The house-clear screen is the one part that decides whether the template is usable. The search
  // includes inactive objects, as do those below.
  HouseClearUI* houseClear = root ? root->GetComponentInChildren<HouseClearUI>(true) : nullptr;
  for (const std::string& e : report.errors) engine::Log::Error("[GameRoot] " + e);
  if (!houseClear) {
    if (root) engine::Destroy(*root);
    // A game without its result screens still goes from house to house.
    engine::Log::Warning(engine::Format(
        "[GameRoot] The result screens \"{0}\" cannot be {1}; cleared houses move the progress "
        "on but pay no coins and record no stars.",
        path, root ? "used: they have no house-clear screen" : "loaded"));
    return;
  }
  _resultScreens = root->GetHandle();
  _houseClearScreen = houseClear->HandleAs<HouseClearUI>();
  // The remaining parts are optional: a part that is absent leaves its handle empty, and the
  // callback below then skips it.
  if (WaveClearUI* wave = root->GetComponentInChildren<WaveClearUI>(true))
    _waveClearPanel = wave->HandleAs<WaveClearUI>();
  if (FailUI* fail = root->GetComponentInChildren<FailUI>(true))
    _failPanel = fail->HandleAs<FailUI>();
  if (CoinUI* coins = root->GetComponentInChildren<CoinUI>(true))
    _coinDisplay = coins->HandleAs<CoinUI>();
  if (CoinConveyor* conveyor = root->GetComponentInChildren<CoinConveyor>(true))
    _coinConveyor = conveyor->HandleAs<CoinConveyor>();
  // After the balance they show, which is bound before them at the same order.
  Bind("ResultScreens", Order::DEFAULT, [this] {
    if (CoinUI* coins = _coinDisplay.Get()) coins->Initialize(_currency.get());
    // Comes after the coin display's own initialisation, since the conveyor is handed that
    // display.
    if (CoinConveyor* conveyor = _coinConveyor.Get()) conveyor->Initialize(_coinDisplay.Get());
    if (FailUI* fail = _failPanel.Get()) fail->Initialize();
    if (HouseClearUI* screen = _houseClearScreen.Get())
      screen->Setup({.choices = _houseClearAdapter.get(), .skipCutscenes = _context.skipCutscenes});
  });
}

void GameRoot::Initialize() {
  if (!_built) {
    engine::Log::Error("[GameRoot] Initialize before Build; nothing to start");
    return;
  }
  // Set before the callbacks run, so a second call, even one made from inside a callback, starts
  // nothing twice.
  if (_started) return;
  _started = true;
  // Sorting pointers leaves _bindings in binding order and copies no callbacks. The pointers go
  // stale if _bindings grows, so a callback must not call Bind.
  std::vector<const Binding*> ordered;
  for (const Binding& b : _bindings) ordered.push_back(&b);
  // The sort has to be stable, because services that share an order rely on binding order. For
  // example, SceneLoader (-50) moves ahead of WorldHouseDataManager (-10), while
  // StageProgressProvider, CurrencySystem and ResultScreens, all at 0, stay in that sequence.
  std::stable_sort(ordered.begin(), ordered.end(),
                   [](const Binding* a, const Binding* b) { return a->order < b->order; });
  for (const Binding* b : ordered) {
    b->initialize();
    // Recorded after the callback returns, so the list names only services whose initialisation
    // has finished.
    _initialized.push_back(b->name);
  }
}

// Reached through the binder given to the scene loader in BindEssential, with the scene that was
// built and its house number.
void GameRoot::BindHouseScene(engine::Scene& scene, int house) {
  HouseSceneRoot* root = scene.FindObjectOfType<HouseSceneRoot>(true);
  if (!root) return;  // the flow reports a house scene that cannot run
  // Read from the context for each house, so a house gets the value current at its binding, not
  // the one from Build.
  root->SetInterstitialFirstShowHouse(_context.interstitialFirstShowHouse);
  HouseSceneRoot::Bindings bindings;
  bindings.monsterUnlocker = _cards.get();
  bindings.monsterLevels = _cardLevels.get();
  bindings.cardData = _cardData.Get();
  bindings.cardSystem = _cards.get();
  bindings.monsterInfo = _monsterInfo.get();
  // Captures the card system's raw pointer, not `this`; it stays valid as long as this root lives,
  // since _cards is not replaced after Build.
  bindings.monsterPower = [cards = _cards.get()](int monsterId) {
    return cards->GetPower(monsterId);
  };
  HouseClearUI* screen = _houseClearScreen.Get();
  const bool hasChest = scene.FindObjectOfType<CoinBoxObject>(true) != nullptr;
  if (screen && hasChest) {
    bindings.houseClearScreen = screen;
    bindings.waveClearPanel = _waveClearPanel.Get();
    bindings.failController = _failPanel.Get();
    bindings.currency = _currency.get();
    bindings.progressRecorder = _stageProgress.get();
    bindings.scoreRecorder = _scoreRecorder.get();
    bindings.houseClearAdapter = _houseClearAdapter.get();
  } else {
    if (screen)
      engine::Log::Warning(engine::Format(
          "[GameRoot] House {0} has no chest to pay from; clearing it only moves the progress on.",
          house));
    bindings.houseClearController = _houseClearStandIn.get();
  }
  // Comes last because the bindings are handed over in one piece; a field set after this call
  // would not be part of it.
  root->Bind(bindings);
  engine::Log::Debug(
      engine::Format("[GameRoot] House {0} bound to the persistent services", house));
}

// Runs while the owned services still exist; they are freed with the members afterwards. Each
// handle is tested, as a child object may already be gone or Build may never have run.
void GameRoot::OnDestroy() {
  // The catalogue and the house results' stand-in die with this component; the loader must
  // stop handing them out.
  if (dusk::SceneLoader* loader = _sceneLoader.Get()) loader->SetHouseSceneBinder(nullptr);
  // The screens' buttons and coin display point at the adapter and the balance held here.
  if (engine::GameObject* screens = _resultScreens.Get())
    if (!screens->IsDestroying()) engine::Destroy(*screens);
  // The states die with this component; their machine must not outlive them.
  if (GameStateManager* manager = _manager.Get()) {
    // Done even when the manager's object is already being destroyed; only the Destroy call below
    // depends on that.
    manager->Shutdown();
    if (!manager->gameObject().IsDestroying()) engine::Destroy(manager->gameObject());
  }
}

}  // namespace dusk
