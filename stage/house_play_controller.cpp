#include "stage/house_play_controller.h"

#include "engine/core/log.h"
#include "framework/event_bus.h"
#include "framework/game_events.h"
#include "stage/house_fsm.h"
#include "stage/wave/wave_interfaces.h"

namespace dusk {

void HousePlayController::Setup(const Collaborators& collaborators) {
  _collaborators = collaborators;
}

void HousePlayController::StartHouse(const StageData& stage) {
  if (_started) {
    // The root creates every service of the scene; a second start would make them twice.
    engine::Log::Warning(engine::Format(
        "[HousePlayController] StartHouse({0}, {1}) ignored: this house scene is already "
        "running house {2}",
        stage.house, stage.wave, _houseWaveData.house));
    return;
  }
  _houseWaveData = HouseWaveData{.house = stage.house,
                                 .wave = stage.wave,
                                 .waveMax = 0,
                                 .bossWave = 0,
                                 .isBossWave = false,
                                 .isBonusStage = false,
                                 .isFrontierHouse = stage.isFrontierHouse};
  IHouseSceneRoot* root =
      _sceneRoot ? _sceneRoot : gameObject().GetComponentInParent<IHouseSceneRoot>();
  if (!root) {
    engine::Log::Error(engine::Format(
        "[HousePlayController] House {0} cannot start: no house scene root on \"{1}\" or "
        "above it",
        stage.house, gameObject().Name()));
    return;
  }
  _started = true;
  root->StartRoot();
}

engine::rx::Observable<HouseEndType> HousePlayController::OnHouseEnd() const {
  return _onHouseEnd.AsObservable();
}

void HousePlayController::Initialize() {
  IWaveManager* waves = _collaborators.waveManager;
  if (!waves) {
    engine::Log::Error(
        "[HousePlayController] Initialize without a wave manager: the house "
        "has no waves to play");
  }
  _houseWaveData.waveMax = waves ? waves->GetWaveMax() : 0;
  _houseWaveData.bossWave = waves ? waves->GetBossWave() : -1;
  if (_houseWaveData.wave <= 0 || _houseWaveData.wave > _houseWaveData.waveMax) {
    // A saved wave this scene does not have (an old save, a changed house) starts the house
    // from the beginning rather than nowhere.
    if (_houseWaveData.waveMax > 0)
      engine::Log::Info(engine::Format(
          "[HousePlayController] House {0} has no wave {1} (it has {2}): starting at wave 1",
          _houseWaveData.house, _houseWaveData.wave, _houseWaveData.waveMax));
    _houseWaveData.wave = 1;
  }
  _houseWaveData.isBossWave = waves && waves->IsBossWave(_houseWaveData.wave);
  _houseWaveData.isBonusStage = _isBonusStage;
  if (!_collaborators.houseFsm) {
    engine::Log::Error(
        "[HousePlayController] Initialize without a house state machine: the "
        "house phases cannot start");
    return;
  }
  _collaborators.houseFsm->StartRunning();
}

void HousePlayController::Finish(HouseEndType endType) {
  if (_ended) {
    // The flow leaves the scene on the first end; a second one (a double tap on the map
    // button, say) would report the house as ended twice.
    engine::Log::Warning(
        engine::Format("[HousePlayController] House {0} has already ended; end type {1} ignored",
                       _houseWaveData.house, static_cast<int>(endType)));
    return;
  }
  _ended = true;
  _onHouseEnd.OnNext(endType);
}

void HousePlayController::ReturnToWorldMap() {
  if (_ended) return;
  EventBus::Broadcast(HouseCancel{.house = _houseWaveData.house, .wave = _houseWaveData.wave});
  Finish(HouseEndType::Cancel);
}

void HousePlayController::IncreaseWave() { SetWave(_houseWaveData.wave + 1); }

void HousePlayController::ResetWave() { SetWave(1); }

void HousePlayController::SetWave(int wave) {
  _houseWaveData.wave = wave;
  IWaveManager* waves = _collaborators.waveManager;
  _houseWaveData.isBossWave = waves && waves->IsBossWave(wave);
}

void HousePlayController::ResetStage() {
  // Asked first, so that an advertisement, if one is due, covers the reset.
  if (_collaborators.interstitialPlayer) _collaborators.interstitialPlayer->Play();
  if (_collaborators.houseFsm)
    _collaborators.houseFsm->ResetStage();
  else
    engine::Log::Error("[HousePlayController] ResetStage without a house state machine");
  EventBus::Broadcast(ClickStageReset{});
}

}  // namespace dusk
