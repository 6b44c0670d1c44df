#pragma once
// The house scene's composition root. It does not start with the scene: the house play
// controller starts it from StartHouse. It then finds the scene's own components, binds a
// plain stand-in for every collaborator that later work will provide, creates the eight
// house phases and the house life, hands each service its collaborators and initialises
// them once: the wave manager first, the house play controller last (which starts the
// house machine). A house with a chest gets its coins and wave results from the scene; its
// house results need the persistent services bound.
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "cards/deck/monster_deck_interfaces.h"
#include "cards/dragpoint/drag_point_manager_interface.h"
#include "cards/monster_unlocker.h"
#include "cards/selection/monster_selection_interface.h"
#include "engine/core/handle.h"
#include "engine/core/object.h"
#include "engine/resources/archive.h"
#include "engine/resources/template_ref.h"
#include "meta/speed/game_speed_buff_interface.h"
#include "services/interstitial_ads_player.h"
#include "services/review_handler.h"
#include "stage/coin/coin_cleaner.h"
#include "stage/environment/environment_interfaces.h"
#include "stage/house_interfaces.h"
#include "stage/monster/monster_manager_interface.h"
#include "stage/result/wave_clear_interfaces.h"
#include "stage/ui/fail_controller.h"
#include "stage/ui/stage_ui_interfaces.h"

namespace dusk {

class CameraController;
class CoinBox;
class CoinBoxObject;
class CoinDropManager;
class ExitTrigger;
class HouseClearControllerAdapter;
class ICurrencySystem;
class IHouseClearRanking;
class IHouseClearUI;
class IHouseScoreRecorder;
class IProgressRecorder;
class IRewardedAdAdapter;
class IWaveClearUI;
class HouseFSM;
class HouseLife;
class IMonsterLevelProvider;
class MonsterManager;
class HousePlayController;
class MonsterCardSystem;
class MonsterCardUIDataProvider;
class MonsterInfoProvider;
class LightController;
class StageUI;
class WaveManager;

class HouseSceneRoot final : public engine::Component, public IHouseSceneRoot {
 public:
  // Collaborators from outside the house scene or from later work. Each one left null gets a
  // stand-in that shows nothing (its name says so). Everything given must outlive the house
  // scene.
  struct Bindings {
    IInterstitialAdsPlayer* interstitialPlayer = nullptr;
    IMonsterUnlocker* monsterUnlocker = nullptr;
    IMonsterDeck* deck = nullptr;
    IDeckOverrider* deckOverrider = nullptr;
    IDragPointManager* dragPoints = nullptr;
    IMonsterSelection* monsterSelection = nullptr;
    // Left null, the root makes the house's own monster manager over the game's templates.
    IMonsterManager* monsterManager = nullptr;
    // The player's card levels; left null, every kind hunts at card level 1.
    const IMonsterLevelProvider* monsterLevels = nullptr;
    // What card faces show of each kind; left null, the scene's own provider, if any.
    const MonsterCardUIDataProvider* cardData = nullptr;
    // A kind's power at the player's card level, for the new-monster panel; left empty, the
    // panel shows no power.
    std::function<int(int monsterId)> monsterPower;
    // The persistent card collection and records. With both, a scene that carries a deck
    // binding plays the player's own deck; the house's hand then waits for the player.
    MonsterCardSystem* cardSystem = nullptr;
    const MonsterInfoProvider* monsterInfo = nullptr;
    IStageUIStatePresenter* stageUI = nullptr;
    IStageWaveDataPresenter* waveDataPresenter = nullptr;
    IHuntingResetUI* huntingResetUI = nullptr;
    IWaveClearController* waveClearController = nullptr;
    IHouseClearController* houseClearController = nullptr;
    IFailController* failController = nullptr;
    ICoinCleaner* coinCleaner = nullptr;
    IHouseLifeObject* lifeDisplay = nullptr;
    IGameSpeedBuffController* speedBuff = nullptr;
    IReviewHandler* reviewHandler = nullptr;

    // The results of a house with a chest (a CoinBoxObject in the scene): the persistent
    // screens and the services a cleared house pays into and reports to. Without a wave
    // panel the coins still fly in and the panel counts as closed a frame later; without
    // the balance, progress, scores or house-clear screen the house-clear stand-in is used.
    // No ranking gives an empty rank-up; no advertisements, the base payout only.
    IWaveClearUI* waveClearPanel = nullptr;
    IHouseClearUI* houseClearScreen = nullptr;
    ICurrencySystem* currency = nullptr;
    IProgressRecorder* progressRecorder = nullptr;
    IHouseScoreRecorder* scoreRecorder = nullptr;
    IHouseClearRanking* ranking = nullptr;
    IRewardedAdAdapter* rewardedAds = nullptr;
    HouseClearControllerAdapter* houseClearAdapter = nullptr;
  };

  HouseSceneRoot();
  ~HouseSceneRoot() override;

  // Before StartRoot, by whoever loads the house (the persistent scene's services).
  void Bind(const Bindings& bindings) { _bindings = bindings; }
  // From the game context: the first house after whose clear an interstitial may be asked
  // for; 0 or less (the default) means never.
  void SetInterstitialFirstShowHouse(int house) { _interstitialFirstShowHouse = house; }

  // IHouseSceneRoot. Once per scene; a second call is refused.
  void StartRoot() override;
  bool IsStarted() const { return _started; }

  // What the root built, for tests and developer tools; null before StartRoot.
  HouseLife* Life() const { return _houseLife.get(); }
  HouseFSM* Fsm() const { return _houseFsm.Get(); }
  // The coins of a house with a chest; null without one.
  CoinDropManager* Coins() const;
  CoinBox* CoinBoxCounter() const;
  // The house's own monster manager; null when one was bound or before StartRoot.
  MonsterManager* Monsters() const;
  // The names of the stand-ins bound in place of missing collaborators.
  const std::vector<std::string>& PlaceholderNames() const { return _placeholderNames; }
  // The house's services in the order they were initialised, for tests and tools.
  const std::vector<std::string>& InitializationOrder() const { return _initializationOrder; }

  void OnDestroy() override;
  void Serialize(engine::Archive& ar) { ar.Field("stageInterface", _stageInterface); }

 private:
  struct Owned;
  // The scene's house screen, made from its template when the scene has none of its own.
  StageUI* FindOrMakeStageUI();
  void BindSceneDeck(Bindings& b, StageUI* screen, HousePlayController& controller);
  void SetUpStageUI(StageUI& screen, HousePlayController& controller, WaveManager& waves);
  template <class T>
  T* FindInScene() const;
  // The coins, the coin box, the chest as the life display and the wave results.
  void BuildCoinGroup(CoinBoxObject& chest, WaveManager& waves);
  // The house results, when the persistent services they pay into are bound.
  void BuildHouseClear(WaveManager& waves, HouseLife& life);

  Bindings _bindings;
  engine::TemplateRef _stageInterface{"UI/StageUI"};
  int _interstitialFirstShowHouse = 0;
  bool _started = false;
  engine::Handle<HouseFSM> _houseFsm;
  std::unique_ptr<HouseLife> _houseLife;
  std::unique_ptr<Owned> _owned;
  std::vector<std::string> _placeholderNames;
  std::vector<std::string> _initializationOrder;
};

}  // namespace dusk
