#pragma once
// Attack identifiers: hits that share one count once against a boss.
#include <cstdint>
#include <limits>

#include "engine/core/random.h"

namespace dusk {

// A fresh identifier from the shared generator, drawn as AttackData draws its own: any
// 32-bit value but the largest, so seeded runs hand out the same identifiers.
inline int32_t DrawAttackGuid() {
  return engine::Random::Range(std::numeric_limits<int32_t>::min(),
                               std::numeric_limits<int32_t>::max());
}

}  // namespace dusk
