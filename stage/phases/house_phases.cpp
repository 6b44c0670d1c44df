/*
 * Carries a house from its start through setup, deployment and hunting to a cleared, failed or
 * reset wave. Each phase does its work on entry. HouseStart, Setup and ResetStage raise their
 * event before OnEnter returns, while Deployment, Hunting, WaveCleared and Failed wait for a
 * subscribed answer. HouseCleared raises no event and passes the end type to the progress
 * controller. The phases share HouseLife: Setup records the lives that later phases measure losses
 * against or restore.
 */
#include "stage/phases/house_phases.h"

#include "engine/core/log.h"
#include "framework/event_bus.h"
#include "framework/game_events.h"
#include "stage/house_fsm.h"

namespace dusk {

namespace rx = engine::rx;

void HousePhase::RaiseWhileCurrent(int eventId) {
  FSM* fsm = Fsm();
  // The event is dropped silently when there is no machine, it has stopped, or another phase is
  // current.
  if (!fsm || !fsm->IsRunning() || fsm->CurrentState() != this) return;
  FSMEvent(eventId);
}

// ---------------------------------------------------------------- HouseStart

void HouseStart::OnEnter() {
  const HouseWaveData data = _waveController.GetCurrent();
  if (data.house == 1) {
    // The first house is the tutorial house: its deck is fixed and no monster comes with it.
    _deck.InitializeDeck(_deckOverrider.GetDeckOverride(1));
    _stageUI.StartFromDeploying();
    FSMEvent(HouseFSM::START_HOUSE);
  } else {
    // Read only when the unlocker returns true, so this initial value is not shown when nothing is
    // unlocked.
    int monsterId = -1;
    if (_unlocker.TryUnlockMonster(data.house, monsterId)) {
      _stageUI.StartFromMonsterUnlock(monsterId);
    } else {
      _stageUI.StartFromWaveIntro();
    }
    _deck.InitializeDeck(_deckOverrider.GetDeckOverride(data.house));
    FSMEvent(HouseFSM::START_HOUSE);
  }
  // HouseCleared launches the prepared flow under the same isBonusStage condition.
  if (data.isBonusStage) _reviewHandler.PrepareReviewFlow();
}

// ---------------------------------------------------------------- Setup

void Setup::OnEnter() {
  const HouseWaveData data = _waveController.GetCurrent();
  _waveManager.LoadWave(data.wave);
  _deck.SetMaxPlayableCount(_waveManager.GetMonsterCount(data.wave));
  _dragPoints.SetupDragPoints(data.wave);
  // The baseline for this wave: ResetStage returns to it, and the clear events count their
  // lifeLost from it.
  _houseLife.RecordCurrentLife();
  _waveDataPresenter.SetStageWaveData(data);
  EventBus::Broadcast(LevelStart{.house = data.house, .wave = data.wave});
  Finish();
}

// ---------------------------------------------------------------- Deployment

void Deployment::OnEnter() {
  // OnExit leaves this subscription alone, so the delayed answer can arrive in another phase;
  // FinishWhileCurrent then ignores it.
  _subscriptions.Add(
      _deck.OnEveryCardPlayed().First().DelayFrame(kHuntingDelayFrames).Subscribe([this] {
        FinishWhileCurrent();
      }));
  _dragPoints.ShowDragPoints();
  _stageUI.SetUIState(StageUIState::Deploying);
  _light.SetBright();
  _cameras.SwitchToDeployCam();
  if (_waveController.GetCurrent().house >= kFirstHouseWithSelection) _selection.Activate();
}

// Runs for houses below kFirstHouseWithSelection too, where Activate was not called.
void Deployment::OnExit() { _selection.Deactivate(); }

// ---------------------------------------------------------------- Hunting

void Hunting::OnEnter() {
  const HouseWaveData data = _c.waveController.GetCurrent();
  _c.stageUI.SetUIState(StageUIState::Hunting);
  _c.dragPoints.HideDragPoints();
  _c.resetUI.Show();
  if (data.house >= kFirstHouseWithSpeedBuff) _c.speedBuff.Activate();
  _c.light.SetDark();
  _c.cameras.SwitchToHuntingCam();
  _c.monsters.StartHunting();
  _c.waveManager.StartWave();
  _data = data;
  _subscriptions.Add(
      _c.waveManager.OnWaveAllFinished().First().Delay(kWaveFinishedDelaySeconds).Subscribe([this] {
        // With waveMax 3, waves 1 and 2 raise WAVE_CLEAR and wave 3 raises STAGE_CLEAR.
        RaiseWhileCurrent(_data.wave == _data.waveMax ? HouseFSM::STAGE_CLEAR
                                                      : HouseFSM::WAVE_CLEAR);
      }));
  _subscriptions.Add(_c.waveManager.OnEnemyReachEnd().Subscribe([this] { OnEnemyReachEnd(); }));
  EventBus::Broadcast(HuntingPhaseStart{});
  _c.interstitialPlayer.Play();
}

// Needs no check for the current phase: the subscription has no delay and OnExit ends it.
void Hunting::OnEnemyReachEnd() {
  // Only the visitor that took the last life fails the house: a second one arriving in the
  // same frame finds nothing left to take.
  if (_c.houseLife.TakeDamage()) FSMEvent(HouseFSM::FAIL);
}

void Hunting::OnExit() {
  _c.resetUI.Hide();
  _c.speedBuff.Deactivate();
  _c.monsters.FinishHunting();
  // Also cancels a wave-finished answer still waiting out its delay. RaiseWhileCurrent alone would
  // not stop it if a new hunt had begun by then, because the same phase object would be current
  // again.
  _subscriptions.Clear();
  EventBus::Broadcast(HuntingPhaseEnd{});
}

// ---------------------------------------------------------------- WaveCleared

void WaveCleared::OnEnter() {
  // Subscribed before the result is shown, so a completion raised during that call still counts.
  _subscriptions.Add(_waveClear.OnComplete().First().Subscribe([this] { FinishWhileCurrent(); }));
  const HouseWaveData data = _waveController.GetCurrent();
  _waveClear.WaveCleared(data.house, data.wave);
  EventBus::Broadcast(WaveClear{
      .house = data.house, .wave = data.wave, .lifeLost = _houseLife.GetLifeLostAfterRecorded()});
  // Comes after the event, which therefore reports the cleared wave and not the next one.
  _progress.IncreaseWave();
}

// ---------------------------------------------------------------- HouseCleared

void HouseCleared::OnEnter() {
  // Kept in a member because OnHouseClearComplete reads the house number after OnEnter may have
  // returned.
  _data = _c.waveController.GetCurrent();
  _subscriptions.Add(_c.houseClear.OnComplete().First().Subscribe(
      [this](HouseEndType endType) { OnHouseClearComplete(endType); }));
  _c.houseClear.HouseCleared(_data.house, _data.wave);
  _c.stageUI.SetUIState(StageUIState::HouseClear);
  if (_data.isBonusStage) _c.reviewHandler.LaunchReviewFlow();
  EventBus::Broadcast(HouseClear{.house = _data.house,
                                 .wave = _data.wave,
                                 .lifeLost = _c.houseLife.GetLifeLostAfterRecorded(),
                                 .totalLifeLost = _c.houseLife.GetLifeLost()});
}

void HouseCleared::OnHouseClearComplete(HouseEndType endType) {
  // With a first house of 3, clearing house 2 asks for nothing and clearing house 3 or later does.
  if (_interstitialFirstShowHouse > 0 && _data.house >= _interstitialFirstShowHouse)
    _c.interstitialPlayer.Play();
  _c.progress.Finish(endType);
}

// ---------------------------------------------------------------- Failed

void Failed::OnEnter() {
  _subscriptions.Add(_failPanel.OnComplete().First().Subscribe([this] { FinishWhileCurrent(); }));
  _failPanel.Run();
  const HouseWaveData data = _waveController.GetCurrent();
  EventBus::Broadcast(WaveFail{.house = data.house, .wave = data.wave});
  // The wave goes back at once, without waiting for the panel; the event above has already named
  // the failed one.
  _waveController.ResetWave();
}

// Lives are refilled on leaving, not on entry, unlike the wave.
void Failed::OnExit() { _houseLife.ResetLife(); }

// ---------------------------------------------------------------- ResetStage

void ResetStage::OnEnter() {
  _monsters.ResetMonsters();
  _dragPoints.ResetDragPoints();
  _coins.CleanCoins();
  // Restores the count Setup recorded, not a full refill as after a failure: a wave begun with 2
  // lives restarts with 2.
  _houseLife.ResetLifeToRecorded();
  _deck.ResetCards();
  Finish();
}

}  // namespace dusk
