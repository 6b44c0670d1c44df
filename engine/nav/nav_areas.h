#pragma once
// Navigation areas. Every polygon of the navigation mesh belongs to one area, named in content
// ("Walkable") and numbered in queries. A query passes a mask of the areas it may cross, bit n
// standing for area n, so "only the plain floor" is 1 << GetAreaFromName("Walkable").
#include <string_view>

namespace engine {

class NavAreas {
 public:
  static constexpr int kWalkable = 0;
  // Geometry that blocks agents but is never walked on: walls, furniture, railings.
  static constexpr int kNotWalkable = 1;
  static constexpr int kWalkway = 2;
  static constexpr int kPortal = 3;
  static constexpr int kNamedAreas = 4;

  // Polygon flags of the navigation library are 16 bits wide, one bit per area.
  static constexpr int kMaxAreas = 16;
  static constexpr int kAllAreas = -1;

  // The area's number, or -1 for a name that is no area (names are matched exactly).
  static int GetAreaFromName(std::string_view name);
  // Empty for a number without a name.
  static std::string_view GetAreaName(int area);
  // 0 for a number outside the areas, so a bad lookup lets nothing through.
  static constexpr int Mask(int area) { return area >= 0 && area < kMaxAreas ? 1 << area : 0; }
  // Whether surfaces of the area become part of the mesh at all.
  static constexpr bool IsWalkable(int area) {
    return area >= 0 && area < kMaxAreas && area != kNotWalkable;
  }
};

}  // namespace engine
