#pragma once
// The house's look between phases: bright and seen from the deploying camera while the
// player places monsters, dark and seen from the hunting camera while the visitors run.

namespace dusk {

class ILightController {
 public:
  virtual ~ILightController() = default;
  virtual void SetBright() = 0;
  virtual void SetDark() = 0;
};

class ICameraController {
 public:
  virtual ~ICameraController() = default;
  virtual void SwitchToDeployCam() = 0;
  virtual void SwitchToHuntingCam() = 0;
};

}  // namespace dusk
