#pragma once
// Axis-aligned rectangles in screen pixels: origin at the bottom left, y up, the same numbers
// the input layer reports for pointers and a camera turns into rays.
#include <algorithm>

#include "engine/core/math.h"

namespace engine::ui {

struct UiRect {
  Vec2 min{0, 0};
  Vec2 max{0, 0};

  static UiRect FromPositionSize(const Vec2& position, const Vec2& size) {
    return {position, position + size};
  }

  float Width() const { return max.x - min.x; }
  float Height() const { return max.y - min.y; }
  Vec2 Size() const { return max - min; }
  Vec2 Center() const { return (min + max) * 0.5f; }
  bool IsEmpty() const { return !(max.x > min.x && max.y > min.y); }
  // Half-open, so a point on the edge two neighbours share belongs to one of them only.
  bool Contains(const Vec2& p) const {
    return p.x >= min.x && p.x < max.x && p.y >= min.y && p.y < max.y;
  }
  UiRect Intersect(const UiRect& o) const {
    UiRect r{glm::max(min, o.min), glm::min(max, o.max)};
    if (r.max.x < r.min.x) r.max.x = r.min.x;
    if (r.max.y < r.min.y) r.max.y = r.min.y;
    return r;
  }
  bool operator==(const UiRect&) const = default;
};

// Where something sits inside a box: a text in its rectangle, children in a layout group.
enum class Alignment {
  UpperLeft,
  UpperCenter,
  UpperRight,
  MiddleLeft,
  MiddleCenter,
  MiddleRight,
  LowerLeft,
  LowerCenter,
  LowerRight,
};

// x: 0 left, 0.5 centre, 1 right; y: 0 upper, 0.5 middle, 1 lower (boxes fill downwards).
inline Vec2 AlignmentFraction(Alignment a) {
  const int i = static_cast<int>(a);
  return {static_cast<float>(i % 3) * 0.5f, static_cast<float>(i / 3) * 0.5f};
}

}  // namespace engine::ui
