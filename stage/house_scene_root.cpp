#include "stage/house_scene_root.h"

#include "engine/core/log.h"
#include "engine/core/scene.h"
#include "engine/resources/template.h"
#include "stage/environment/camera_controller.h"
#include "stage/environment/light_controller.h"
#include "stage/house_fsm.h"
#include "stage/house_life.h"
#include "stage/house_play_controller.h"
#include "stage/phases/house_phases.h"
#include "stage/phases/phase_interfaces.h"
#include "stage/placeholders/placeholders.h"
#include "stage/ui/monster_card_ui_data.h"
#include "stage/ui/stage_ui.h"
#include "stage/visitor/running/house_running_services.h"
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
      engine::Log::Error("[HouseSceneRoot] The house ended after its play controller was gone");
    }
  }

 private:
  engine::Handle<HousePlayController> _controller;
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
  std::unique_ptr<PlaceholderMonsterManager> monsters;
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

StageUI* HouseSceneRoot::FindOrMakeStageUI() {
  if (StageUI* own = FindInScene<StageUI>()) return own;
  if (!_stageInterface) return nullptr;
  std::shared_ptr<const engine::Template> t = _stageInterface.Get();
  engine::GameObject* obj = t ? engine::Instantiate(*t, gameObject().GetScene()) : nullptr;
  StageUI* screen = obj ? obj->GetComponent<StageUI>() : nullptr;
  if (!screen)
    engine::Log::Error(engine::Format("[HouseSceneRoot] \"{0}\" makes no house screen.",
                                      _stageInterface.Path()));
  return screen;
}

void HouseSceneRoot::SetUpStageUI(StageUI& screen, HousePlayController& controller,
                                  WaveManager& waves) {
  screen.Setup({.houseWaveController = &controller});
  if (TopUI* top = screen.Top())
    top->Initialize({.killCounts = waves.CurrentKillCountData().AsObservable(),
                     .resetController = &controller,
                     .returnToWorldMap = [c = controller.HandleAs<HousePlayController>()] {
                       if (HousePlayController* pc = c.Get()) pc->ReturnToWorldMap();
                     }});
  // Both hand views first (each shows itself as it starts), then the one the deck talks to.
  const MonsterCardUIDataProvider* cardData = FindInScene<MonsterCardUIDataProvider>();
  if (MonsterDeckUIV2* hand = screen.HandV2()) hand->Initialize({.cardData = cardData});
  if (MonsterDeckUI* hand = screen.HandV1()) hand->Initialize({.cardData = cardData});
  screen.UseDeckView(true);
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

  _owned = std::make_unique<Owned>();
  Owned& o = *_owned;
  Bindings b = _bindings;
  // Unless the house screen was bound from outside, the scene shows its own.
  if (!b.stageUI)
    if (StageUI* screen = FindOrMakeStageUI()) {
      SetUpStageUI(*screen, *controller, *waves);
      b.stageUI = screen;
      if (!b.waveDataPresenter) b.waveDataPresenter = screen->Top();
      if (!b.huntingResetUI) b.huntingResetUI = screen->Top();
    }
  std::vector<std::string>& names = _placeholderNames;

  IInterstitialAdsPlayer& interstitial =
      Use(b.interstitialPlayer, o.interstitial, "PlaceholderInterstitialAdsPlayer", names);
  IMonsterUnlocker& unlocker =
      Use(b.monsterUnlocker, o.unlocker, "PlaceholderMonsterUnlocker", names);
  IMonsterDeck& deck = Use(b.deck, o.deck, "PlaceholderMonsterDeck", names);
  IDeckOverrider& deckOverrider =
      Use(b.deckOverrider, o.deckOverrider, "PlaceholderDeckOverrider", names);
  IDragPointManager& dragPoints =
      Use(b.dragPoints, o.dragPoints, "PlaceholderDragPointManager", names);
  IMonsterSelection& selection =
      Use(b.monsterSelection, o.selection, "PlaceholderMonsterSelection", names);
  IMonsterManager& monsters = Use(b.monsterManager, o.monsters, "PlaceholderMonsterManager", names);
  IStageUIStatePresenter& stageUI = Use(b.stageUI, o.stageUI, "PlaceholderStageUI", names);
  IStageWaveDataPresenter& waveData =
      Use(b.waveDataPresenter, o.stageUI, "PlaceholderStageUI", names);
  IHuntingResetUI& resetUI = Use(b.huntingResetUI, o.stageUI, "PlaceholderStageUI", names);
  IWaveClearController& waveClear =
      Use(b.waveClearController, o.waveClear, "PlaceholderWaveClearController", names);
  IHouseClearController& houseClear =
      Use(b.houseClearController, o.houseClear, "PlaceholderHouseClearController", names);
  IFailController& fail = Use(b.failController, o.fail, "PlaceholderFailController", names);
  ICoinCleaner& coinCleaner = Use(b.coinCleaner, o.coinCleaner, "PlaceholderCoinCleaner", names);
  IHouseLifeObject& lifeDisplay =
      Use(b.lifeDisplay, o.lifeDisplay, "PlaceholderLifeDisplay", names);
  IGameSpeedBuffController& speedBuff =
      Use(b.speedBuff, o.speedBuff, "PlaceholderGameSpeedBuff", names);
  IReviewHandler& review = Use(b.reviewHandler, o.review, "PlaceholderReviewHandler", names);
  ILightController& lightControl =
      Use<ILightController>(light, o.light, "PlaceholderLightController", names);
  ICameraController& cameraControl =
      Use<ICameraController>(cameras, o.cameras, "PlaceholderCameraController", names);

  _houseLife = std::make_unique<HouseLife>(*controller, lifeDisplay);
  HouseLife& life = *_houseLife;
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

  fsm->Setup(HouseFSM::States{.houseStart = o.houseStart.get(),
                              .setup = o.setup.get(),
                              .deployment = o.deployment.get(),
                              .hunting = o.hunting.get(),
                              .waveCleared = o.waveCleared.get(),
                              .houseCleared = o.houseCleared.get(),
                              .failed = o.failed.get(),
                              .resetStage = o.resetStage.get()});
  _houseFsm = fsm->HandleAs<HouseFSM>();
  controller->Setup(HousePlayController::Collaborators{
      .houseFsm = fsm, .waveManager = waves, .interstitialPlayer = &interstitial});

  std::string standIns;
  for (const std::string& n : names) standIns += (standIns.empty() ? "" : ", ") + n;
  engine::Log::Info(engine::Format("[HouseSceneRoot] House {0} composed; stand-ins: {1}",
                                   controller->GetCurrent().house,
                                   standIns.empty() ? "none" : standIns));

  // Initialisation order: the waves before everything else, the play controller last,
  // since it starts the house machine.
  waves->Initialize(exit);
  o.running = std::make_unique<HouseRunningServices>(gameObject().GetScene(), waves, exit);
  life.Initialize();
  if (light) light->Initialize();
  controller->Initialize();
}

void HouseSceneRoot::OnDestroy() {
  // The running phase leaves while everything it uses still exists: the machine may live on
  // an object that goes after this one.
  if (HouseFSM* fsm = _houseFsm.Get())
    if (FSM* machine = fsm->Machine()) machine->StopRunning();
}

}  // namespace dusk
