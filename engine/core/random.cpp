/*
 * Turns one seeded stream of 32-bit numbers into ranges, points and directions; the other draws
 * all go through NextU32, so adding or removing any draw shifts everything after it.
 */
#include "engine/core/random.h"

namespace engine {

void RandomGenerator::Seed(uint64_t seed) {
  _state = 0;
  // The increment must be odd for the state to run through all 2^64 values.
  _inc = (seed << 1u) | 1u;
  NextU32();
  _state += seed ^ 0x853c49e6748fea9bULL;
  NextU32();
}

uint32_t RandomGenerator::NextU32() {
  uint64_t old = _state;
  _state = old * 6364136223846793005ULL + _inc;
  auto xorshifted = static_cast<uint32_t>(((old >> 18u) ^ old) >> 27u);
  auto rot = static_cast<uint32_t>(old >> 59u);
  // With rot 0 the mask turns a shift by 32, which is undefined, into a shift by 0.
  return (xorshifted >> rot) | (xorshifted << ((32u - rot) & 31u));
}

float RandomGenerator::Value01() { return static_cast<float>(NextU32() >> 8) * (1.0f / 16777216.0f); }

int RandomGenerator::Range(int min, int maxExclusive) {
  if (maxExclusive <= min) return min;
  // For Range(0, 6) the limit is 4294967292, so the top four draws are redrawn.
  uint64_t span = static_cast<uint64_t>(static_cast<int64_t>(maxExclusive) - min);
  // Rejection keeps every value equally likely.
  uint64_t limit = (uint64_t{1} << 32) - ((uint64_t{1} << 32) % span);
  uint64_t r;
  do {
    r = NextU32();
  } while (r >= limit);
  return static_cast<int>(static_cast<int64_t>(min) + static_cast<int64_t>(r % span));
}

float RandomGenerator::Range(float min, float max) {
  // The largest draws round to 2^32 as floats, so t can be exactly 1.
  float t = static_cast<float>(NextU32()) * (1.0f / 4294967295.0f);
  return min + (max - min) * t;
}

Vec3 RandomGenerator::InsideUnitSphere() {
  for (;;) {
    Vec3 v(Range(-1.0f, 1.0f), Range(-1.0f, 1.0f), Range(-1.0f, 1.0f));
    if (glm::dot(v, v) <= 1.0f) return v;
  }
}

Vec3 RandomGenerator::OnUnitSphere() {
  for (;;) {
    Vec3 v = InsideUnitSphere();
    float len = glm::length(v);
    // Very short vectors are redrawn, as dividing by a tiny length would magnify rounding.
    if (len > 1e-4f) return v / len;
  }
}

Vec2 RandomGenerator::InsideUnitCircle() {
  for (;;) {
    Vec2 v(Range(-1.0f, 1.0f), Range(-1.0f, 1.0f));
    if (glm::dot(v, v) <= 1.0f) return v;
  }
}

RandomGenerator& Random::Shared() {
  static RandomGenerator generator;
  return generator;
}

}  // namespace engine
