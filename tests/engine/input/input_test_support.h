#pragma once
// Readable failure messages for pointer events.
#include <ostream>

#include "engine/input/input.h"

namespace engine::input {
inline void PrintTo(const PointerEvent& e, std::ostream* os) {
  *os << ToString(e.kind) << " #" << e.id << " at (" << e.position.x << ", " << e.position.y << ")";
}
}  // namespace engine::input
