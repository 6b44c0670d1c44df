#pragma once
// The eight phases of a house. Each is created by the house scene's composition root with
// the collaborators it needs, works only through their interfaces and moves the house
// machine on by raising an event.
//
// Subscriptions: the ones a phase makes for a single answer (all cards played, a result
// screen closed, the failure panel's restart) take the first emission only and are not
// ended when the phase is left; the hunting phase's are ended when it is left. A phase ends
// whatever it still holds when it is destroyed with its scene, so nothing calls a phase that
// is gone.
#include "cards/deck/monster_deck_interfaces.h"
#include "cards/dragpoint/drag_point_manager_interface.h"
#include "cards/monster_unlocker.h"
#include "cards/selection/monster_selection_interface.h"
#include "engine/rx/rx.h"
#include "framework/fsm.h"
#include "meta/speed/game_speed_buff_interface.h"
#include "services/interstitial_ads_player.h"
#include "services/review_handler.h"
#include "stage/coin/coin_cleaner.h"
#include "stage/environment/environment_interfaces.h"
#include "stage/house_interfaces.h"
#include "stage/house_life.h"
#include "stage/monster/monster_manager_interface.h"
#include "stage/phases/phase_interfaces.h"
#include "stage/result/wave_clear_interfaces.h"
#include "stage/ui/fail_controller.h"
#include "stage/ui/stage_ui_interfaces.h"
#include "stage/wave/wave_interfaces.h"

namespace dusk {

class HousePhase : public State {
 protected:
  // A late answer (a delayed notification, a screen that closes after the house moved on
  // through a reset or a developer's forced clear) must not move the machine from a phase
  // it was never meant for.
  void RaiseWhileCurrent(int eventId);
  void FinishWhileCurrent() { RaiseWhileCurrent(FSM::FINISHED); }

  engine::rx::CompositeDisposable _subscriptions;
};

// Entered once per house scene: unlocks the house's monster, composes the deck and picks
// where the stage screen begins.
class HouseStart final : public HousePhase {
 public:
  HouseStart(IHouseWaveController& waveController, IMonsterUnlocker& unlocker,
             IStageUIStatePresenter& stageUI, IMonsterDeck& deck, IDeckOverrider& deckOverrider,
             IReviewHandler& reviewHandler)
      : _waveController(waveController),
        _unlocker(unlocker),
        _stageUI(stageUI),
        _deck(deck),
        _deckOverrider(deckOverrider),
        _reviewHandler(reviewHandler) {}
  void OnEnter() override;

 private:
  IHouseWaveController& _waveController;
  IMonsterUnlocker& _unlocker;
  IStageUIStatePresenter& _stageUI;
  IMonsterDeck& _deck;
  IDeckOverrider& _deckOverrider;
  IReviewHandler& _reviewHandler;
};

// Prepares the current wave: a fresh copy of its visitors, its card allowance, its slots and
// the lives it starts with.
class Setup final : public HousePhase {
 public:
  Setup(IHouseWaveController& waveController, IWaveManager& waveManager, IMonsterDeck& deck,
        IDragPointManager& dragPoints, HouseLife& houseLife,
        IStageWaveDataPresenter& waveDataPresenter)
      : _waveController(waveController),
        _waveManager(waveManager),
        _deck(deck),
        _dragPoints(dragPoints),
        _houseLife(houseLife),
        _waveDataPresenter(waveDataPresenter) {}
  void OnEnter() override;

 private:
  IHouseWaveController& _waveController;
  IWaveManager& _waveManager;
  IMonsterDeck& _deck;
  IDragPointManager& _dragPoints;
  HouseLife& _houseLife;
  IStageWaveDataPresenter& _waveDataPresenter;
};

// The player places the wave's cards; the hunting starts once every playable card is
// played, never by hand.
class Deployment final : public HousePhase {
 public:
  // Frames between the last card and the hunting, so the last placement settles first.
  static constexpr int kHuntingDelayFrames = 2;
  // Selecting and removing placed monsters is offered from this house on.
  static constexpr int kFirstHouseWithSelection = 5;

  Deployment(IHouseWaveController& waveController, IMonsterDeck& deck,
             IDragPointManager& dragPoints, IStageUIStatePresenter& stageUI,
             ILightController& light, ICameraController& cameras, IMonsterSelection& selection)
      : _waveController(waveController),
        _deck(deck),
        _dragPoints(dragPoints),
        _stageUI(stageUI),
        _light(light),
        _cameras(cameras),
        _selection(selection) {}
  void OnEnter() override;
  void OnExit() override;

 private:
  IHouseWaveController& _waveController;
  IMonsterDeck& _deck;
  IDragPointManager& _dragPoints;
  IStageUIStatePresenter& _stageUI;
  ILightController& _light;
  ICameraController& _cameras;
  IMonsterSelection& _selection;
};

// The visitors run. Ends with the wave (cleared, or the house cleared after the last one),
// with the last life, or with the player's reset.
class Hunting final : public HousePhase {
 public:
  // The wave-finished notification waits this long, so the last kill or arrival is seen
  // before the result; a failure in that moment therefore wins.
  static constexpr double kWaveFinishedDelaySeconds = 1.0;
  // The speed buff is offered from this house on.
  static constexpr int kFirstHouseWithSpeedBuff = 2;

  // Built with designated initialisers; leaving one out does not compile.
  struct Collaborators {
    IHouseWaveController& waveController;
    IStageUIStatePresenter& stageUI;
    IDragPointManager& dragPoints;
    IHuntingResetUI& resetUI;
    IGameSpeedBuffController& speedBuff;
    ILightController& light;
    ICameraController& cameras;
    IMonsterManager& monsters;
    IWaveManager& waveManager;
    HouseLife& houseLife;
    IInterstitialAdsPlayer& interstitialPlayer;
  };

  explicit Hunting(const Collaborators& c) : _c(c) {}
  void OnEnter() override;
  void OnExit() override;

 private:
  void OnEnemyReachEnd();

  Collaborators _c;
  HouseWaveData _data;
};

// Pays the cleared wave, shows its result and moves on to the next wave.
class WaveCleared final : public HousePhase {
 public:
  WaveCleared(IHouseWaveController& waveController, IWaveClearController& waveClear,
              HouseLife& houseLife, IHouseProgressController& progress)
      : _waveController(waveController),
        _waveClear(waveClear),
        _houseLife(houseLife),
        _progress(progress) {}
  void OnEnter() override;

 private:
  IHouseWaveController& _waveController;
  IWaveClearController& _waveClear;
  HouseLife& _houseLife;
  IHouseProgressController& _progress;
};

// The last wave is cleared: the house-clear screen decides how the house ends. No way out.
class HouseCleared final : public HousePhase {
 public:
  struct Collaborators {
    IHouseWaveController& waveController;
    IHouseClearController& houseClear;
    IStageUIStatePresenter& stageUI;
    IReviewHandler& reviewHandler;
    HouseLife& houseLife;
    IInterstitialAdsPlayer& interstitialPlayer;
    IHouseProgressController& progress;
  };

  // `interstitialFirstShowHouse`: the first house after whose clear an interstitial may be
  // asked for; 0 or less means never.
  HouseCleared(const Collaborators& c, int interstitialFirstShowHouse)
      : _c(c), _interstitialFirstShowHouse(interstitialFirstShowHouse) {}
  void OnEnter() override;

 private:
  void OnHouseClearComplete(HouseEndType endType);

  Collaborators _c;
  int _interstitialFirstShowHouse;
  HouseWaveData _data;
};

// The house ran out of lives: the failure panel, then the house replays from wave 1.
class Failed final : public HousePhase {
 public:
  Failed(IHouseWaveController& waveController, IFailController& failPanel, HouseLife& houseLife)
      : _waveController(waveController), _failPanel(failPanel), _houseLife(houseLife) {}
  void OnEnter() override;
  void OnExit() override;

 private:
  IHouseWaveController& _waveController;
  IFailController& _failPanel;
  HouseLife& _houseLife;
};

// Empties the board and gives the wave its starting lives back, then sets the wave up again.
class ResetStage final : public HousePhase {
 public:
  ResetStage(IMonsterManager& monsters, IDragPointManager& dragPoints, ICoinCleaner& coins,
             HouseLife& houseLife, IMonsterDeck& deck)
      : _monsters(monsters),
        _dragPoints(dragPoints),
        _coins(coins),
        _houseLife(houseLife),
        _deck(deck) {}
  void OnEnter() override;

 private:
  IMonsterManager& _monsters;
  IDragPointManager& _dragPoints;
  ICoinCleaner& _coins;
  HouseLife& _houseLife;
  IMonsterDeck& _deck;
};

}  // namespace dusk
