#pragma once
// The push a moving walkway gives the visitor standing on it. It stays whole while the
// visitor is on the walkway and fades out over a second after it steps off, so a visitor
// does not stop dead at the end of the belt.
#include <algorithm>

#include "engine/core/math.h"

namespace dusk {

struct MovingWalkBonus {
  static constexpr float MAINTAIN_TIME = 1.0f;
  // Less of the push than this is none.
  static constexpr float kLeftover = 1e-5f;

  bool isActivated = false;
  float timer = 0;                         // 1 while on the walkway, then falling to 0
  engine::Vec3 movingWalkVector{0, 0, 0};  // units per second

  engine::Vec3 BonusVector() const { return movingWalkVector * timer; }

  // Entering a walkway: its push, whole.
  void Activate(const engine::Vec3& vector) {
    isActivated = true;
    timer = 1;
    movingWalkVector = vector;
  }
  void Deactivate() { isActivated = false; }
  // One physics step of fading, once the visitor has left the walkway.
  void Fade(float deltaTime) {
    if (isActivated || timer <= 0) return;
    timer = std::max(0.0f, timer - deltaTime / MAINTAIN_TIME);
    // Fifty float steps of 0.02 s leave a crumb of the second behind; the push must be gone
    // when the second is.
    if (timer < kLeftover) timer = 0;
  }
};

}  // namespace dusk
