#pragma once
// The game-speed buff as the hunting phase runs it: activated while the visitors run, from
// the second house on, and deactivated when the hunting ends.

namespace dusk {

class IGameSpeedBuffController {
 public:
  virtual ~IGameSpeedBuffController() = default;
  // Both are harmless when repeated.
  virtual void Activate() = 0;
  virtual void Deactivate() = 0;
};

}  // namespace dusk
