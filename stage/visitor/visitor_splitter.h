#pragma once
// Split children burst out of a dying visitor and are tossed a few units away onto the road.
// The toss is seeded by the child itself, so a child lands on the same spot in every play.
#include <cstdint>

#include "engine/core/math.h"

namespace dusk {

class Visitor;

class VisitorSplitter {
 public:
  // How far a child is thrown before any retry shrinks it, and how each retry shrinks it.
  static constexpr float kMinTossDistance = 2.5f;
  static constexpr float kMaxTossDistance = 3.5f;
  static constexpr float kRetryScale = 0.9f;
  // Candidates are tested with a ray from this high above them, this long, against "Road".
  static constexpr float kRayHeight = 0.5f;
  static constexpr float kRayLength = 1.0f;
  // After this many misses the radius is under a tenth of a unit and the search gives up: the
  // child comes down where it stands, that is where its parent was running, or on the nearest
  // walkable floor within this reach when that spot is off it. Either way it runs on.
  static constexpr int kMaxLandingAttempts = 32;
  static constexpr float kFallbackFloorReach = 2.0f;
  static constexpr float kMinFlightTime = 0.4f;
  static constexpr float kMaxFlightTime = 0.6f;
  // The top of the arc, as a world height.
  static constexpr float kArcHeight = 5.0f;
  static constexpr int kPathResolution = 10;
  // A child that lands cannot be hurt for this long.
  static constexpr float kLandingInvincibility = 0.5f;

  struct Toss {
    engine::Vec3 landing{0, 0, 0};
    float duration = 0;
    int attempts = 0;     // candidates tried
    bool onRoad = false;  // false: the search ran out (see kMaxLandingAttempts)
  };

  // Seeds the shared random generator with `seed` and picks where a child standing at `start`
  // lands and how long it flies.
  static Toss PlanToss(const engine::Vec3& start, int32_t seed);
  // Tosses the child along an arc to its landing point; on landing it is briefly invincible
  // and starts to panic.
  static void SplitToRandomPosition(Visitor& child);
};

}  // namespace dusk
