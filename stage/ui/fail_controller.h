#pragma once
// The failure panel shown when the house has run out of lives.
#include "engine/rx/rx.h"

namespace dusk {

class IFailController {
 public:
  virtual ~IFailController() = default;
  virtual void Run() = 0;
  // Emits when the player presses the panel's restart button.
  virtual engine::rx::Observable<engine::rx::Unit> OnComplete() const = 0;
};

}  // namespace dusk
