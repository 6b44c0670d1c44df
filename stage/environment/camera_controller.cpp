#include "stage/environment/camera_controller.h"

#include "engine/core/log.h"

namespace dusk {

void CameraController::Switch(const engine::Handle<engine::GameObject>& on,
                              const engine::Handle<engine::GameObject>& off) {
  if ((!on || !off) && !_warnedMissing) {
    _warnedMissing = true;
    engine::Log::Warning(engine::Format(
        "[CameraController] {0} lacks its deploying or hunting camera; only the one that "
        "exists is switched.",
        gameObject().Name()));
  }
  // Off first, so there is never a moment with two cameras on.
  if (engine::GameObject* cam = off.Get()) cam->SetActive(false);
  if (engine::GameObject* cam = on.Get()) cam->SetActive(true);
}

}  // namespace dusk
