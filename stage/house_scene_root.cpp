#include "stage/house_scene_root.h"

#include "cards/deck/monster_deck_binding.h"
#include "cards/dragpoint/drag_point_manager.h"
#include "cards/selection/monster_selection.h"
#include "cards/selection/monster_selection_ui.h"
#include "engine/core/log.h"
#include "engine/core/scene.h"
#include "engine/resources/template.h"
#include "services/unavailable_rewarded_ad_adapter.h"
#include "stage/coin/coin_box.h"
#include "stage/coin/coin_box_object.h"
#include "stage/coin/coin_drop_manager.h"
#include "stage/environment/camera_controller.h"
#include "stage/environment/light_controller.h"
#include "stage/house_deployment.h"
#include "stage/house_fsm.h"
#include "stage/house_life.h"
#include "stage/house_play_controller.h"
#include "stage/monster/deployed_monsters.h"
#include "stage/monster/monster_manager.h"
#include "stage/monster/monster_pool.h"
#include "stage/phases/house_phases.h"
#include "stage/phases/phase_interfaces.h"
#include "stage/placeholders/placeholders.h"
#include "stage/result/house_clear_controller.h"
#include "stage/result/house_clear_presenter.h"
#include "stage/result/placeholder_ranking.h"
#include "stage/result/wave_clear_controller.h"
#include "stage/result/wave_clear_panel_stand_in.h"
#include "stage/result/wave_clear_presenter.h"
#include "stage/ui/deck_ui_parts.h"
#include "stage/ui/monster_card_ui_data.h"
#include "stage/ui/new_monster_introduction.h"
#include "stage/ui/stage_ui.h"
#include "stage/visitor/running/house_running_services.h"
#include "stage/visitor/visitor_spawn.h"
#include "stage/wave/exit_trigger.h"
#include "stage/wave/wave_manager.h"

namespace dusk {

namespace {

// The phases move the house on and end it through the play controller, which lives on a
// scene object of its own; once that is gone there is nothing left to tell.
class PlayControllerProgress final : public IHouseProgressController {
 public:
  explicit PlayControllerProgress(HousePlayController& controller)
      : _controller(controller.HandleAs<HousePlayController>()) {}
  void IncreaseWave() override {
    if (HousePlayController* c = _controller.Get()) c->IncreaseWave();
  }
  void Finish(HouseEndType endType) override {
    if (HousePlayController* c = _controller.Get()) {
      c->Finish(endType);
    } else {
      // Finish is what raises the controller's OnHouseEnd, so without a controller no subscriber
      // learns of the end. A lost wave step passes silently above, but a lost end is logged.
      engine::Log::Error("[HouseSceneRoot] The house ended after its play controller was gone");
    }
  }

 private:
  engine::Handle<HousePlayController> _controller;
};

// The chest shows the lives while it stands; the house life may outlast it as the scene goes.
class ChestLifeDisplay final : public IHouseLifeObject {
 public:
  explicit ChestLifeDisplay(CoinBoxObject& chest) : _chest(chest.HandleAs<CoinBoxObject>()) {}
  void SetLife(int life) override {
    if (CoinBoxObject* chest = _chest.Get()) chest->SetLife(life);
  }

 private:
  engine::Handle<CoinBoxObject> _chest;
};

}  // namespace

// Everything the root creates, destroyed with it: the phases first, then what they use.
struct HouseSceneRoot::Owned {
  // Stand-ins (only those that were needed are made).
  std::unique_ptr<PlaceholderInterstitialAdsPlayer> interstitial;
  std::unique_ptr<PlaceholderMonsterUnlocker> unlocker;
  std::unique_ptr<PlaceholderMonsterDeck> deck;
  std::unique_ptr<PlaceholderDeckOverrider> deckOverrider;
  std::unique_ptr<PlaceholderDragPointManager> dragPoints;
  std::unique_ptr<PlaceholderMonsterSelection> selection;
  // The house's monsters, unless a manager was bound.
  std::unique_ptr<MonsterPool> monsterPool;
  // Built over the pool and so declared after it: members are destroyed in reverse order, and the
  // manager must go before the pool it was given.
  std::unique_ptr<MonsterManager> monsterManager;
  // Dragging cards onto slots, merging, removing and selecting, over the house's own monsters.
  std::unique_ptr<HouseDeployment> deploymentGroup;
  std::unique_ptr<ManagerDeployedMonsters> deployedMonsters;
  std::unique_ptr<PlaceholderStageUI> stageUI;
  std::unique_ptr<PlaceholderWaveClearController> waveClear;
  std::unique_ptr<PlaceholderHouseClearController> houseClear;
  std::unique_ptr<PlaceholderFailController> fail;
  std::unique_ptr<PlaceholderCoinCleaner> coinCleaner;
  std::unique_ptr<PlaceholderLifeDisplay> lifeDisplay;
  std::unique_ptr<PlaceholderGameSpeedBuff> speedBuff;
  std::unique_ptr<PlaceholderReviewHandler> review;
  std::unique_ptr<PlaceholderLightController> light;
  std::unique_ptr<PlaceholderCameraController> cameras;

  // The coin group and the results of a house with a chest, in the order they are made.
  std::unique_ptr<PlaceholderRanking> rankingStandIn;
  std::unique_ptr<UnavailableRewardedAdAdapter> rewardedAdsStandIn;
  std::unique_ptr<WaveClearPanelStandIn> wavePanelStandIn;
  std::unique_ptr<ChestLifeDisplay> chestLife;
  std::unique_ptr<CoinBox> coinBox;
  std::unique_ptr<CoinDropManager> coins;
  // The house presenter and the wave-clear controller are built over this one, so it has to be
  // declared before them.
  std::unique_ptr<WaveClearPresenter> wavePresenter;
  std::unique_ptr<HouseClearPresenter> housePresenter;
  std::unique_ptr<WaveClearController> waveClearController;
  std::unique_ptr<HouseClearController> houseClearController;

  // WaveCleared and HouseCleared report through it, so it is declared above the phases and
  // outlives them.
  std::unique_ptr<PlayControllerProgress> progress;
  // The visitors' running system, portal exits and gates of this house.
  std::unique_ptr<HouseRunningServices> running;

  // Declared last so they go first: a phase may hold subscriptions to the services above.
  std::unique_ptr<HouseStart> houseStart;
  std::unique_ptr<Setup> setup;
  std::unique_ptr<Deployment> deployment;
  std::unique_ptr<Hunting> hunting;
  std::unique_ptr<WaveCleared> waveCleared;
  std::unique_ptr<HouseCleared> houseCleared;
  std::unique_ptr<Failed> failed;
  std::unique_ptr<ResetStage> resetStage;
};

HouseSceneRoot::HouseSceneRoot() = default;

HouseSceneRoot::~HouseSceneRoot() {
  // The phases go before the house life they use.
  _owned.reset();
  _houseLife.reset();
}

// Null until StartRoot has made the services, and afterwards too in a house without a chest. The
// same holds for CoinBoxCounter below.
CoinDropManager* HouseSceneRoot::Coins() const { return _owned ? _owned->coins.get() : nullptr; }

CoinBox* HouseSceneRoot::CoinBoxCounter() const { return _owned ? _owned->coinBox.get() : nullptr; }

template <class T>
T* HouseSceneRoot::FindInScene() const {
  if (T* t = gameObject().GetComponentInChildren<T>(true)) return t;
  return gameObject().GetScene().FindObjectOfType<T>(true);
}

namespace {

// The given collaborator, or a stand-in made into `slot` (once) and named in `names`.
template <class I, class P>
I& Use(I* given, std::unique_ptr<P>& slot, const char* name, std::vector<std::string>& names) {
  if (given) return *given;
  if (!slot) {
    slot = std::make_unique<P>();
    names.emplace_back(name);
  }
  return *slot;
}

}  // namespace

// A screen already in the scene wins over the template. Null without an error means that no
// template is set. A template that gives nothing, or makes an object without a StageUI, logs the
// error and also returns null; StartRoot then goes on without a screen of its own.
StageUI* HouseSceneRoot::FindOrMakeStageUI() {
  if (StageUI* own = FindInScene<StageUI>()) return own;
  if (!_stageInterface) return nullptr;
  std::shared_ptr<const engine::Template> t = _stageInterface.Get();
  engine::GameObject* obj = t ? engine::Instantiate(*t, gameObject().GetScene()) : nullptr;
  StageUI* screen = obj ? obj->GetComponent<StageUI>() : nullptr;
  if (!screen)
    engine::Log::Error(
        engine::Format("[HouseSceneRoot] \"{0}\" makes no house screen.", _stageInterface.Path()));
  return screen;
}

void HouseSceneRoot::SetUpStageUI(StageUI& screen, HousePlayController& controller,
                                  WaveManager& waves) {
  screen.Setup({.houseWaveController = &controller});
  if (TopUI* top = screen.Top())
    top->Initialize({.killCounts = waves.CurrentKillCountData().AsObservable(),
                     .resetController = &controller,
                     .returnToWorldMap = [c = controller.HandleAs<HousePlayController>()] {
                       // The button may outlive the controller; the handle then gives null and a
                       // tap does nothing.
                       if (HousePlayController* pc = c.Get()) pc->ReturnToWorldMap();
                     }});
  // Both hand views first (each shows itself as it starts), then the one the deck talks to.
  const MonsterCardUIDataProvider* cardData =
      _bindings.cardData ? _bindings.cardData : FindInScene<MonsterCardUIDataProvider>();
  if (NewMonsterIntroduction* intro = screen.NewMonster())
    intro->Setup({.cardData = cardData,
                  .rewardedAds = _bindings.rewardedAds,
                  .monsterPower = _bindings.monsterPower});
  if (MonsterDeckUIV2* hand = screen.HandV2()) hand->Initialize({.cardData = cardData});
  if (MonsterDeckUI* hand = screen.HandV1()) hand->Initialize({.cardData = cardData});
  // A starting choice: BindSceneDeck replaces it with the binding's own setting once a deck is
  // bound. Without a bound deck this one stays.
  screen.UseDeckView(true);
}

void HouseSceneRoot::BindSceneDeck(Bindings& b, StageUI* screen, HousePlayController& controller) {
  MonsterDeckBinding* binding = FindInScene<MonsterDeckBinding>();
  DragPointManager* slots = FindInScene<DragPointManager>();
  if (!binding || !slots || !_owned->monsterManager) {
    // Names only the first thing missing: with neither a binding nor slots it reports the deck
    // binding alone. The last case also arises when a monster manager was bound from outside,
    // since the house then makes none.
    engine::Log::Warning(engine::Format(
        "[HouseSceneRoot] The house \"{0}\" has no{1}; it plays with the deck's stand-in.",
        gameObject().GetScene().Name(),
        !binding ? " deck binding" : (!slots ? " slots" : " monster manager of its own")));
    return;
  }
  _owned->deployedMonsters = std::make_unique<ManagerDeployedMonsters>(*_owned->monsterManager);
  MonsterDeckBinding::Collaborators c;
  c.cardSystem = b.cardSystem;
  c.monsterInfoProvider = b.monsterInfo;
  c.dragPoints = slots;
  c.deployedMonsters = _owned->deployedMonsters.get();
  // Asks the controller at each call instead of keeping a number, and falls back to house 1 when
  // the controller is gone.
  c.currentHouse = [h = controller.HandleAs<HousePlayController>()] {
    const HousePlayController* pc = h.Get();
    return pc ? pc->GetCurrent().house : 1;
  };
  c.presenterV2 = screen ? screen->HandV2() : nullptr;
  c.presenterV1 = screen ? screen->HandV1() : nullptr;
  IMonsterDeck* deck = binding->Bind(c);
  if (!deck) return;  // the binding has said what is missing
  b.deck = deck;
  if (!b.deckOverrider) b.deckOverrider = &binding->DeckOverrides();
  if (screen) {
    screen->UseDeckView(binding->UseDeckV2());
    if (ShuffleButton* shuffle = screen->Shuffle()) {
      if (MonsterDeckV2* v2 = binding->DeckV2()) shuffle->Bind([v2] { v2->Shuffle(); });
    }
  }
}

void HouseSceneRoot::StartRoot() {
  if (_started) {
    engine::Log::Warning(engine::Format(
        "[HouseSceneRoot] {0} was started already; a second start would make every service "
        "twice and is refused.",
        gameObject().Name()));
    return;
  }

  HousePlayController* controller = FindInScene<HousePlayController>();
  HouseFSM* fsm = FindInScene<HouseFSM>();
  WaveManager* waves = FindInScene<WaveManager>();
  if (!controller || !fsm || !waves) {
    std::string missing;
    if (!controller) missing += " HousePlayController";
    if (!fsm) missing += " HouseFSM";
    if (!waves) missing += " WaveManager";
    engine::Log::Error(
        engine::Format("[HouseSceneRoot] The house scene \"{0}\" cannot run: it lacks{1}.",
                       gameObject().GetScene().Name(), missing));
    return;
  }
  // Set only once the three are found, so a refused start has made no services and can be tried
  // again.
  _started = true;
  ExitTrigger* exit = FindInScene<ExitTrigger>();
  LightController* light = FindInScene<LightController>();
  CameraController* cameras = FindInScene<CameraController>();
  if (!exit)
    engine::Log::Error("[HouseSceneRoot] The house has no ExitTrigger: no visitor can get out.");
  if (!light)
    engine::Log::Warning("[HouseSceneRoot] The house has no LightController; it stays as it is.");
  if (!cameras)
    engine::Log::Warning("[HouseSceneRoot] The house has no CameraController; the view stays.");
  CoinBoxObject* chest = FindInScene<CoinBoxObject>();
  if (!chest)
    engine::Log::Warning(
        "[HouseSceneRoot] The house has no CoinBoxObject: kills show no coins, waves pay "
        "nothing into a box and the lives have no chest.");

  _owned = std::make_unique<Owned>();
  Owned& o = *_owned;
  // A working copy: what the scene supplies is written into b, while _bindings keeps only what was
  // bound from outside. BuildCoinGroup and BuildHouseClear read _bindings directly and do not see
  // these additions.
  Bindings b = _bindings;
  // Unless the house screen was bound from outside, the scene shows its own.
  StageUI* screen = b.stageUI ? nullptr : FindOrMakeStageUI();
  if (screen) {
    SetUpStageUI(*screen, *controller, *waves);
    b.stageUI = screen;
    // Top may be null; whichever of these two is then still unbound falls to PlaceholderStageUI
    // below.
    if (!b.waveDataPresenter) b.waveDataPresenter = screen->Top();
    if (!b.huntingResetUI) b.huntingResetUI = screen->Top();
  }
  std::vector<std::string>& names = _placeholderNames;
  if (chest) BuildCoinGroup(*chest, *waves);

  IInterstitialAdsPlayer& interstitial =
      Use(b.interstitialPlayer, o.interstitial, "PlaceholderInterstitialAdsPlayer", names);
  IMonsterUnlocker& unlocker =
      Use(b.monsterUnlocker, o.unlocker, "PlaceholderMonsterUnlocker", names);
  if (!b.monsterManager) {
    o.monsterPool = std::make_unique<MonsterPool>();
    o.monsterPool->Initialize();
    // The manager takes the house machine as its phase provider. HouseFSM::Setup runs only further
    // down, and until then IsHuntingPhase answers false.
    o.monsterManager = std::make_unique<MonsterManager>(*o.monsterPool, b.monsterLevels, *fsm);
  }
  IMonsterManager& monsters =
      b.monsterManager ? *b.monsterManager : static_cast<IMonsterManager&>(*o.monsterManager);
  // The player's deck, when the persistent card collection is bound and the scene carries
  // its deck binding; otherwise the stand-in that plays itself.
  if (!b.deck && b.cardSystem && b.monsterInfo) BindSceneDeck(b, screen, *controller);
  IMonsterDeck& deck = Use(b.deck, o.deck, "PlaceholderMonsterDeck", names);
  IDeckOverrider& deckOverrider =
      Use(b.deckOverrider, o.deckOverrider, "PlaceholderDeckOverrider", names);
  // The house's own slots are scene content; a stand-in only where the scene has none.
  IDragPointManager* sceneSlots = b.dragPoints;
  if (!sceneSlots) sceneSlots = FindInScene<DragPointManager>();
  IDragPointManager& dragPoints =
      Use(sceneSlots, o.dragPoints, "PlaceholderDragPointManager", names);
  DragPointManager* sceneSlotManager = FindInScene<DragPointManager>();
  if (o.monsterManager && sceneSlotManager)
    o.deploymentGroup = std::make_unique<HouseDeployment>(
        HouseDeployment::Collaborators{.root = gameObject(),
                                       .monsters = *o.monsterManager,
                                       .deck = deck,
                                       .dragPoints = *sceneSlotManager,
                                       .selectionUI = FindInScene<MonsterSelectionUI>()});
  IMonsterSelection* selectionGiven = b.monsterSelection;
  if (!selectionGiven && o.deploymentGroup) selectionGiven = &o.deploymentGroup->Selection();
  IMonsterSelection& selection =
      Use(selectionGiven, o.selection, "PlaceholderMonsterSelection", names);
  IStageUIStatePresenter& stageUI = Use(b.stageUI, o.stageUI, "PlaceholderStageUI", names);
  IStageWaveDataPresenter& waveData =
      Use(b.waveDataPresenter, o.stageUI, "PlaceholderStageUI", names);
  IHuntingResetUI& resetUI = Use(b.huntingResetUI, o.stageUI, "PlaceholderStageUI", names);
  IWaveClearController* waveClearGiven =
      b.waveClearController ? b.waveClearController : o.waveClearController.get();
  IWaveClearController& waveClear =
      Use(waveClearGiven, o.waveClear, "PlaceholderWaveClearController", names);
  IFailController& fail = Use(b.failController, o.fail, "PlaceholderFailController", names);
  ICoinCleaner* coinCleanerGiven = b.coinCleaner ? b.coinCleaner : o.coins.get();
  ICoinCleaner& coinCleaner = Use(coinCleanerGiven, o.coinCleaner, "PlaceholderCoinCleaner", names);
  IHouseLifeObject* lifeDisplayGiven = b.lifeDisplay ? b.lifeDisplay : o.chestLife.get();
  IHouseLifeObject& lifeDisplay =
      Use(lifeDisplayGiven, o.lifeDisplay, "PlaceholderLifeDisplay", names);
  IGameSpeedBuffController& speedBuff =
      Use(b.speedBuff, o.speedBuff, "PlaceholderGameSpeedBuff", names);
  IReviewHandler& review = Use(b.reviewHandler, o.review, "PlaceholderReviewHandler", names);
  ILightController& lightControl =
      Use<ILightController>(light, o.light, "PlaceholderLightController", names);
  ICameraController& cameraControl =
      Use<ICameraController>(cameras, o.cameras, "PlaceholderCameraController", names);

  _houseLife = std::make_unique<HouseLife>(*controller, lifeDisplay);
  HouseLife& life = *_houseLife;
  if (o.coins && !b.houseClearController) BuildHouseClear(*waves, life);
  IHouseClearController* houseClearGiven =
      b.houseClearController ? b.houseClearController : o.houseClearController.get();
  IHouseClearController& houseClear =
      Use(houseClearGiven, o.houseClear, "PlaceholderHouseClearController", names);
  o.progress = std::make_unique<PlayControllerProgress>(*controller);
  IHouseProgressController& progress = *o.progress;

  o.houseStart =
      std::make_unique<HouseStart>(*controller, unlocker, stageUI, deck, deckOverrider, review);
  o.setup = std::make_unique<Setup>(*controller, *waves, deck, dragPoints, life, waveData);
  o.deployment = std::make_unique<Deployment>(*controller, deck, dragPoints, stageUI, lightControl,
                                              cameraControl, selection);
  o.hunting = std::make_unique<Hunting>(Hunting::Collaborators{.waveController = *controller,
                                                               .stageUI = stageUI,
                                                               .dragPoints = dragPoints,
                                                               .resetUI = resetUI,
                                                               .speedBuff = speedBuff,
                                                               .light = lightControl,
                                                               .cameras = cameraControl,
                                                               .monsters = monsters,
                                                               .waveManager = *waves,
                                                               .houseLife = life,
                                                               .interstitialPlayer = interstitial});
  o.waveCleared = std::make_unique<WaveCleared>(*controller, waveClear, life, progress);
  o.houseCleared =
      std::make_unique<HouseCleared>(HouseCleared::Collaborators{.waveController = *controller,
                                                                 .houseClear = houseClear,
                                                                 .stageUI = stageUI,
                                                                 .reviewHandler = review,
                                                                 .houseLife = life,
                                                                 .interstitialPlayer = interstitial,
                                                                 .progress = progress},
                                     _interstitialFirstShowHouse);
  o.failed = std::make_unique<Failed>(*controller, fail, life);
  o.resetStage = std::make_unique<ResetStage>(monsters, dragPoints, coinCleaner, life, deck);

  // HouseFSM copies these bare pointers and refuses a set with a null in it. The phases stay owned
  // by _owned and must not be replaced while the machine can still reach them.
  fsm->Setup(HouseFSM::States{.houseStart = o.houseStart.get(),
                              .setup = o.setup.get(),
                              .deployment = o.deployment.get(),
                              .hunting = o.hunting.get(),
                              .waveCleared = o.waveCleared.get(),
                              .houseCleared = o.houseCleared.get(),
                              .failed = o.failed.get(),
                              .resetStage = o.resetStage.get()});
  _houseFsm = fsm->HandleAs<HouseFSM>();
  // Has to precede the controller's Initialize at the end, which reads the wave counts and starts
  // the machine through these pointers.
  controller->Setup(HousePlayController::Collaborators{
      .houseFsm = fsm, .waveManager = waves, .interstitialPlayer = &interstitial});

  std::string standIns;
  // The separator goes before each name but the first: two entries give "PlaceholderMonsterDeck,
  // PlaceholderStageUI", and an empty list is logged as "none".
  for (const std::string& n : names) standIns += (standIns.empty() ? "" : ", ") + n;
  engine::Log::Info(engine::Format("[HouseSceneRoot] House {0} composed; stand-ins: {1}",
                                   controller->GetCurrent().house,
                                   standIns.empty() ? "none" : standIns));

  // Initialisation order: the waves before everything else, the play controller last,
  // since it starts the house machine.
  // Waves name their visitors' templates; the visitors must stand in the waves before the
  // wave manager reads them.
  SpawnVisitors(gameObject().GetScene());
  // A record of what was run, not a plan: a house without a chest has no CoinDropManager entry,
  // and one without a light controller has no LightController entry.
  std::vector<std::string>& order = _initializationOrder;
  waves->Initialize(exit);
  order.emplace_back("WaveManager");
  if (o.coins) {
    o.coins->Initialize();
    order.emplace_back("CoinDropManager");
  }
  o.running = std::make_unique<HouseRunningServices>(gameObject().GetScene(), waves, exit);
  order.emplace_back("HouseRunningServices");
  life.Initialize();
  order.emplace_back("HouseLife");
  if (light) {
    light->Initialize();
    order.emplace_back("LightController");
  }
  // Recorded before the call: initialising the controller starts the house machine.
  order.emplace_back("HousePlayController");
  // Checks the wave to start with against the count from the wave manager: in a house of 10 waves,
  // wave 12 becomes wave 1 and wave 7 stays. It then starts the machine, so from this call on the
  // phases may use the services, and all of them have to be ready.
  controller->Initialize();
}

// Makes the coin services in order of need: the wave presenter takes the coins and the panel, and
// the wave-clear controller takes the box, the waves and that presenter. The presenter is made
// even when a wave-clear controller was bound, because BuildHouseClear builds the house presenter
// over it.
void HouseSceneRoot::BuildCoinGroup(CoinBoxObject& chest, WaveManager& waves) {
  Owned& o = *_owned;
  const Bindings& b = _bindings;
  o.chestLife = std::make_unique<ChestLifeDisplay>(chest);
  o.coinBox = std::make_unique<CoinBox>();
  o.coins = std::make_unique<CoinDropManager>(chest);
  IWaveClearUI* panel = b.waveClearPanel;
  if (!panel) {
    o.wavePanelStandIn = std::make_unique<WaveClearPanelStandIn>();
    panel = o.wavePanelStandIn.get();
    _placeholderNames.emplace_back("WaveClearPanelStandIn");
  }
  o.wavePresenter = std::make_unique<WaveClearPresenter>(*o.coins, *panel);
  if (!b.waveClearController)
    o.waveClearController =
        std::make_unique<WaveClearController>(*o.coinBox, waves, *o.wavePresenter);
}

void HouseSceneRoot::BuildHouseClear(WaveManager& waves, HouseLife& life) {
  Owned& o = *_owned;
  const Bindings& b = _bindings;
  std::string missing;
  if (!b.currency) missing += " the coin balance,";
  if (!b.progressRecorder) missing += " the progress,";
  if (!b.scoreRecorder) missing += " the score board,";
  if (!b.houseClearScreen) missing += " the house-clear screen,";
  if (!missing.empty()) {
    // Each entry ends in a comma, so the last one is cut off. Without a currency and a score
    // recorder the text reads "lack the coin balance, the score board".
    missing.pop_back();
    engine::Log::Warning(engine::Format(
        "[HouseSceneRoot] The house results lack{0}: a cleared house pays nothing and its "
        "stand-in ends it.",
        missing));
    return;
  }
  IHouseClearRanking* ranking = b.ranking;
  if (!ranking) {
    o.rankingStandIn = std::make_unique<PlaceholderRanking>();
    ranking = o.rankingStandIn.get();
    _placeholderNames.emplace_back("PlaceholderRanking");
  }
  IRewardedAdAdapter* ads = b.rewardedAds;
  if (!ads) {
    o.rewardedAdsStandIn = std::make_unique<UnavailableRewardedAdAdapter>();
    ads = o.rewardedAdsStandIn.get();
    _placeholderNames.emplace_back("UnavailableRewardedAdAdapter");
  }
  o.housePresenter = std::make_unique<HouseClearPresenter>(*o.wavePresenter, *b.houseClearScreen);
  o.houseClearController = std::make_unique<HouseClearController>(
      HouseClearController::Collaborators{.coinBox = *o.coinBox,
                                          .waveCoins = waves,
                                          .casualty = waves,
                                          .currency = *b.currency,
                                          .progress = *b.progressRecorder,
                                          .scores = *b.scoreRecorder,
                                          .ranking = *ranking,
                                          .rewardedAds = *ads,
                                          .houseLife = life,
                                          .presenter = *o.housePresenter,
                                          .adapter = b.houseClearAdapter});
}

// Null before StartRoot has made the services, and also when a monster manager was bound from
// outside, since only the house's own is returned.
MonsterManager* HouseSceneRoot::Monsters() const {
  return _owned ? _owned->monsterManager.get() : nullptr;
}

void HouseSceneRoot::OnDestroy() {
  // The running phase leaves while everything it uses still exists: the machine may live on
  // an object that goes after this one.
  if (HouseFSM* fsm = _houseFsm.Get())
    if (FSM* machine = fsm->Machine()) machine->StopRunning();
  // Follows the stop above, so that the running phase leaves while the monsters are still usable.
  // Only the manager made here is disposed of, not one bound from outside, and the object itself
  // stays in _owned until the destructor.
  if (_owned && _owned->monsterManager) _owned->monsterManager->Dispose();
}

}  // namespace dusk
