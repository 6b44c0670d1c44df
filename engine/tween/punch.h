#pragma once
// The shapes of punches and shakes, as offsets from the value they start from.
//
// A punch swings out along `direction`, back past the start (by `elasticity` of the swing),
// out again and so on, each swing smaller, and comes to rest exactly where it began. It
// moves like a damped spring: a quarter swing out, half swings between the turning points,
// a quarter swing home. `vibrato` is the number of back-and-forth swings per second (at
// least one swing out and back in any case); elasticity 0 never goes past the start.
//
// A shake jumps between random points around the start, alternating sides, fading towards
// the end when asked, and also ends at the start.
#include <vector>

#include "engine/core/math.h"
#include "engine/core/random.h"

namespace engine {

inline constexpr int kDefaultVibrato = 10;

// The offset at `fraction` (0..1) of a punch lasting `duration` seconds.
Vec3 PunchOffset(const Vec3& direction, float duration, int vibrato, float elasticity,
                 float fraction);
// How many turning points a punch of that length makes.
int PunchTurns(float duration, int vibrato);

// The turning points of a shake, first and last at zero; drawn from `random`.
std::vector<Vec3> ShakePoints(const Vec3& strength, float duration, int vibrato, bool fadeOut,
                              RandomGenerator& random);
// The offset at `fraction` (0..1) along those points.
Vec3 ShakeOffset(const std::vector<Vec3>& points, float fraction);

}  // namespace engine
