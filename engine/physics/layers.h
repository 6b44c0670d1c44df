#pragma once
// Physics layers: every object sits on one of 32 layers (GameObject::Layer()). Queries pick
// layers with a mask; the collision matrix says which layers touch each other at all. The
// names are fixed here so that content and code agree on the numbers.
#include <array>
#include <cstdint>
#include <initializer_list>
#include <string>
#include <string_view>

#include "engine/resources/archive.h"

namespace engine {

inline constexpr int kLayerCount = 32;

// The layers the game names. Slots 1 to 7 stay free for the engine's own later needs, so the
// numbers of these never have to move.
enum Layer : int {
  kLayerDefault = 0,
  kLayerRoad = 8,
  kLayerVisitor = 9,
  kLayerDragPoint = 10,
  kLayerMonsterSelector = 11,
  kLayerWorldMapHouseWaypoint = 12,
};

struct LayerMask {
  uint32_t value = 0;

  constexpr LayerMask() = default;
  // Plain bit masks convert, as masks computed by shifting do.
  constexpr LayerMask(uint32_t bits) : value(bits) {}  // NOLINT(google-explicit-constructor)

  static constexpr LayerMask Everything() { return LayerMask(0xffffffffu); }
  static constexpr LayerMask Nothing() { return LayerMask(0u); }
  static constexpr LayerMask Of(int layer) {
    return layer >= 0 && layer < kLayerCount ? LayerMask(1u << layer) : LayerMask(0u);
  }
  // The mask of the named layers. An unknown name is reported and adds nothing, so a typo
  // never widens a query.
  static LayerMask GetMask(std::initializer_list<std::string_view> names);

  // -1 for a name no layer has.
  static int NameToLayer(std::string_view name);
  // Empty for a layer without a name (or out of range).
  static std::string_view LayerToName(int layer);

  constexpr bool Contains(int layer) const {
    return layer >= 0 && layer < kLayerCount && (value >> layer) & 1u;
  }
  constexpr LayerMask operator|(LayerMask o) const { return LayerMask(value | o.value); }
  constexpr LayerMask operator&(LayerMask o) const { return LayerMask(value & o.value); }
  constexpr LayerMask operator~() const { return LayerMask(~value); }
  constexpr bool operator==(const LayerMask&) const = default;
};

// Which layers touch which: solid contacts and trigger reports happen only between layers
// that collide. Symmetric; everything collides with everything at first, except the pick
// layers (drag points, monster selectors, the world map's waypoints): their volumes are only
// there for taps and drags to find, and a solid one would throw every body that falls into
// it (a dead visitor dropped at a monster's feet lands inside its selection box).
class LayerCollisionMatrix {
 public:
  LayerCollisionMatrix();

  // The layers rays and overlaps look for but nothing in the simulation touches at first.
  static constexpr uint32_t kPickLayers = (1u << kLayerDragPoint) |
                                          (1u << kLayerMonsterSelector) |
                                          (1u << kLayerWorldMapHouseWaypoint);

  bool Collide(int a, int b) const;
  void SetCollide(int a, int b, bool collide);
  // The layers that layer `a` collides with.
  LayerMask Row(int a) const {
    return a >= 0 && a < kLayerCount ? LayerMask(_rows[static_cast<size_t>(a)]) : LayerMask();
  }

 private:
  std::array<uint32_t, kLayerCount> _rows;
};

// Content writes a mask as a list of layer names (["Road", "Visitor"]) or as the plain number.
template <>
struct FieldCodec<LayerMask> {
  static bool Read(const nlohmann::json& v, LayerMask& out, std::string& error);
  static nlohmann::json Write(const LayerMask& value);
};

}  // namespace engine
