#pragma once
// The house's two cameras: one looks at the slots while the player deploys, the other
// follows the hunting. Exactly one of them is on.
#include "engine/core/handle.h"
#include "engine/core/object.h"
#include "engine/resources/archive.h"
#include "stage/environment/environment_interfaces.h"

namespace dusk {

class CameraController final : public engine::Component, public ICameraController {
 public:
  void SwitchToDeployCam() override { Switch(_deployCamera, _huntingCamera); }
  void SwitchToHuntingCam() override { Switch(_huntingCamera, _deployCamera); }

  engine::GameObject* DeployCamera() const { return _deployCamera.Get(); }
  engine::GameObject* HuntingCamera() const { return _huntingCamera.Get(); }

  void Serialize(engine::Archive& ar) {
    ar.Field("deployCamera", _deployCamera);
    ar.Field("huntingCamera", _huntingCamera);
  }

 private:
  void Switch(const engine::Handle<engine::GameObject>& on,
              const engine::Handle<engine::GameObject>& off);

  engine::Handle<engine::GameObject> _deployCamera;
  engine::Handle<engine::GameObject> _huntingCamera;
  bool _warnedMissing = false;
};

}  // namespace dusk
