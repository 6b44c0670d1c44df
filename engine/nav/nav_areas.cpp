/*
 * Translates area names to numbers and back through one table indexed by area number, so the order
 * of its entries must match the numbered constants in NavAreas.
 */
#include "engine/nav/nav_areas.h"

namespace engine {

namespace {
constexpr std::string_view kAreaNames[NavAreas::kNamedAreas] = {"Walkable", "Not Walkable",
                                                                "Walkway", "Portal"};
}  // namespace

int NavAreas::GetAreaFromName(std::string_view name) {
  for (int i = 0; i < kNamedAreas; ++i)
    if (kAreaNames[i] == name) return i;
  return -1;
}

std::string_view NavAreas::GetAreaName(int area) {
  return area >= 0 && area < kNamedAreas ? kAreaNames[area] : std::string_view();
}

}  // namespace engine
