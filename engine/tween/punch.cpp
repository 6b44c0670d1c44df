/*
 * Computes punch and shake offsets that start and end at zero. A punch is worked out afresh from
 * its parameters for each fraction, whereas a shake needs its random points drawn once by
 * ShakePoints and then read by ShakeOffset. PunchTurns sets the number of swings for both.
 */
#include "engine/tween/punch.h"

#include <algorithm>
#include <cmath>

#include "engine/tween/easing.h"

namespace engine {

// Vibrato 10 over 0.5 seconds gives 10 turning points. The minimum of 1 keeps the divisions by
// this count valid.
int PunchTurns(float duration, int vibrato) {
  const float swings = 2.0f * static_cast<float>(std::max(vibrato, 0)) * std::max(duration, 0.0f);
  if (!std::isfinite(swings)) return 1;
  return std::clamp(static_cast<int>(std::lround(swings)), 1, 10000);
}

Vec3 PunchOffset(const Vec3& direction, float duration, int vibrato, float elasticity,
                 float fraction) {
  if (!(fraction > 0) || fraction >= 1) return Vec3(0);
  const float e = std::isfinite(elasticity) ? Clamp01(elasticity) : 1.0f;
  const int turns = PunchTurns(duration, vibrato);
  // Turning point k: the swing shrinks linearly, and every second one is on the far side.
  auto turn = [&](int k) {
    const float size = static_cast<float>(turns - k) / static_cast<float>(turns);
    // With 4 turns and e = 1 the factors are 1, -0.75, 0.5 and -0.25.
    return direction * (size * ((k & 1) ? -e : 1.0f));
  };
  // Time in half swings; turning point k sits at k + 0.5.
  const float x = fraction * static_cast<float>(turns);
  if (x < 0.5f) return turn(0) * Evaluate(Ease::OutSine, x * 2);
  const float last = static_cast<float>(turns) - 0.5f;
  if (x >= last) return turn(turns - 1) * (1 - Evaluate(Ease::InSine, (x - last) * 2));
  // A single turn has already returned above, so turns - 2 is at least 0 here.
  const int k = std::min(static_cast<int>(x - 0.5f), turns - 2);
  const float s = (x - 0.5f) - static_cast<float>(k);
  const Vec3 a = turn(k);
  const Vec3 b = turn(k + 1);
  return a + (b - a) * Evaluate(Ease::InOutSine, s);
}

std::vector<Vec3> ShakePoints(const Vec3& strength, float duration, int vibrato, bool fadeOut,
                              RandomGenerator& random) {
  // Two segments are the least that leave a point between the zero ends.
  const int segments = std::max(2, PunchTurns(duration, vibrato));
  std::vector<Vec3> points(static_cast<size_t>(segments) + 1, Vec3(0));
  Vec3 dir = random.OnUnitSphere();
  for (int k = 1; k < segments; ++k) {
    if (k > 1) {
      // Mostly the other side of the last point, so the shake reads as a shake, not a drift.
      Vec3 next = -dir + 0.8f * random.OnUnitSphere();
      // Normalizing a vector of almost no length would divide by nearly zero, so a fresh direction
      // is drawn instead.
      dir = glm::length(next) > 1e-4f ? glm::normalize(next) : random.OnUnitSphere();
    }
    const float fade =
        fadeOut ? static_cast<float>(segments - k) / static_cast<float>(segments) : 1.0f;
    points[static_cast<size_t>(k)] = strength * dir * fade;
  }
  return points;
}

Vec3 ShakeOffset(const std::vector<Vec3>& points, float fraction) {
  if (points.size() < 2 || !(fraction > 0) || fraction >= 1) return Vec3(0);
  const float x = fraction * static_cast<float>(points.size() - 1);
  // The cap keeps k + 1 inside the list if x rounds up to the last index.
  const size_t k = std::min(static_cast<size_t>(x), points.size() - 2);
  const float s = x - static_cast<float>(k);
  return points[k] + (points[k + 1] - points[k]) * s;
}

}  // namespace engine
