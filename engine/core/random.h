#pragma once
// The shared random generator. Its sequence is fixed by the seed alone (PCG32), whatever the
// compiler or standard library, so seeded runs replay exactly.
#include <cstdint>

#include "engine/core/math.h"

namespace engine {

class RandomGenerator {
 public:
  explicit RandomGenerator(uint64_t seed = 0x5eed) { Seed(seed); }
  void Seed(uint64_t seed);
  uint32_t NextU32();
  // [0, 1) with 24 bits of precision.
  float Value01();
  // [min, maxExclusive); returns min when the range is empty.
  int Range(int min, int maxExclusive);
  // [min, max] for floats, as authored ranges are read.
  float Range(float min, float max);
  Vec3 InsideUnitSphere();
  Vec3 OnUnitSphere();
  Vec2 InsideUnitCircle();

 private:
  uint64_t _state = 0;
  uint64_t _inc = 0;
};

// The process-wide generator the game shares.
class Random {
 public:
  static RandomGenerator& Shared();
  static void InitState(uint64_t seed) { Shared().Seed(seed); }
  static float Value() { return Shared().Value01(); }
  static int Range(int min, int maxExclusive) { return Shared().Range(min, maxExclusive); }
  static float Range(float min, float max) { return Shared().Range(min, max); }
  static Vec3 InsideUnitSphere() { return Shared().InsideUnitSphere(); }
  static Vec3 OnUnitSphere() { return Shared().OnUnitSphere(); }
  static Vec2 InsideUnitCircle() { return Shared().InsideUnitCircle(); }
};

}  // namespace engine
