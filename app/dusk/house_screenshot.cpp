/*
 * Decides, frame by frame, when a run asked to picture a house has reached its moment. Prepare
 * puts the asked house and wave in place before the flow starts; after that AfterFrame looks up
 * the house's objects in the current scene each time, so a scene change cannot leave it with stale
 * pointers. While the phase lasts it draws and measures the time since the phase was first seen.
 * It reports the end once that time is long enough, the phase is over, or an error is set.
 */
#include "app/dusk/house_screenshot.h"

#include "engine/core/format.h"
#include "engine/core/log.h"
#include "engine/core/scene.h"
#include "flow/game_root.h"
#include "flow/scene_loader.h"
#include "stage/house_fsm.h"
#include "stage/house_play_controller.h"
#include "stage/phases/house_phases.h"

namespace dusk::app {

const char* ToString(ShotPhase phase) {
  switch (phase) {
    case ShotPhase::None:
      return "none";
    case ShotPhase::Deploy:
      return "deploy";
    case ShotPhase::Hunt:
      return "hunt";
  }
  return "?";
}

void HouseScreenshot::Prepare(GameRoot& root) {
  if (_request.house > 0 && root.StageData())
    root.StageData()->OverrideStage(_request.house, _request.wave);
}

namespace {

engine::Scene* HouseScene(GameRoot& root) {
  SceneLoader* loader = root.SceneLoader();
  return loader ? loader->CurrentScene() : nullptr;
}

}  // namespace

const HouseWaveData* HouseScreenshot::CurrentWaves(GameRoot& root) {
  engine::Scene* scene = HouseScene(root);
  const HousePlayController* controller =
      scene ? scene->FindObjectOfType<HousePlayController>(true) : nullptr;
  if (!controller) return nullptr;
  // Kept in a member so the returned pointer outlives this call; the next call overwrites what it
  // points to.
  _waves = controller->GetCurrent();
  return &_waves;
}

bool HouseScreenshot::InPhase(GameRoot& root) const {
  engine::Scene* scene = HouseScene(root);
  HouseFSM* fsm = scene ? scene->FindObjectOfType<HouseFSM>(true) : nullptr;
  const State* state = fsm && fsm->Machine() ? fsm->Machine()->CurrentState() : nullptr;
  if (!state) return false;
  // The wave matters too: a house that lost its wave starts again from the first one.
  const HousePlayController* controller = scene->FindObjectOfType<HousePlayController>(true);
  if (controller && _request.house > 0 && controller->GetCurrent().wave != _request.wave)
    return false;
  switch (_request.phase) {
    case ShotPhase::Deploy:
      return dynamic_cast<const Deployment*>(state) != nullptr;
    case ShotPhase::Hunt:
      return dynamic_cast<const Hunting*>(state) != nullptr;
    case ShotPhase::None:
      // With no phase asked for, any current state will do.
      return true;
  }
  return false;
}

bool HouseScreenshot::AfterFrame(engine::Engine& game, GameRoot& root,
                                 engine::render::Renderer& renderer) {
  const double now = game.Time().time;
  // Checked before the phase, so a wave past the house's last one fails at once instead of waiting
  // for the timeout.
  if (const HouseWaveData* waves = CurrentWaves(root);
      waves && waves->waveMax > 0 && _request.wave > waves->waveMax) {
    _error = engine::Format("house {0} has {1} waves; wave {2} cannot be pictured",
                            _request.house, waves->waveMax, _request.wave);
    return true;
  }
  const double wanted =
      _request.seconds >= 0 ? _request.seconds : (_request.phase == ShotPhase::Hunt ? 2.5 : 0.5);
  if (InPhase(root)) {
    // The first frame seen in the phase counts as its start, so 0 seconds gives that very frame.
    if (!_inPhase) {
      _inPhase = true;
      _phaseStart = now;
    }
    _lastTime = now;
    // Drawn on each frame of the phase because its end shows only one frame later, when its last
    // moment can no longer be drawn.
    renderer.Render();
    // The small margin absorbs rounding: a difference meant to be 0.5 may come out a hair below it
    // and cost one more frame.
    return now - _phaseStart + 1e-9 >= wanted;
  }
  if (_inPhase) {
    // The phase is over before the asked moment: its last frame is the picture.
    engine::Log::Info(engine::Format(
        "[Screenshot] The {0} phase ended {1} s after it began; the picture is its last frame.",
        ToString(_request.phase), _lastTime - _phaseStart));
    return true;
  }
  if (now >= kHouseShotTimeout) {
    _error = engine::Format("house {0} did not reach the {1} phase of wave {2} in {3} s",
                            _request.house, ToString(_request.phase), _request.wave,
                            kHouseShotTimeout);
    return true;
  }
  return false;
}

}  // namespace dusk::app
