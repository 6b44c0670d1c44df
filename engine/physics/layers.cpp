/*
 * Translates between layer names, numbers and 32-bit masks, and keeps the table of which layers
 * collide. One name table serves the lookups, GetMask and the JSON codec, so a new named layer
 * needs a row there. A row of the matrix is itself a mask, where bit b of row a says that a and b
 * collide.
 */
#include "engine/physics/layers.h"

#include "engine/core/format.h"
#include "engine/core/log.h"

namespace engine {

namespace {

struct NamedLayer {
  std::string_view name;
  int layer;
};

constexpr NamedLayer kNamedLayers[] = {
    {"Default", kLayerDefault},
    {"Road", kLayerRoad},
    {"Visitor", kLayerVisitor},
    {"DragPoint", kLayerDragPoint},
    {"MonsterSelector", kLayerMonsterSelector},
    {"WorldMap_HouseWaypoint", kLayerWorldMapHouseWaypoint},
};

}  // namespace

int LayerMask::NameToLayer(std::string_view name) {
  for (const NamedLayer& n : kNamedLayers)
    if (n.name == name) return n.layer;
  return -1;
}

std::string_view LayerMask::LayerToName(int layer) {
  for (const NamedLayer& n : kNamedLayers)
    if (n.layer == layer) return n.name;
  return {};
}

// "Road" and "Visitor" give 1 << 8 | 1 << 9 = 768.
LayerMask LayerMask::GetMask(std::initializer_list<std::string_view> names) {
  LayerMask mask;
  for (std::string_view name : names) {
    int layer = NameToLayer(name);
    if (layer < 0) {
      Log::Warning(Format("LayerMask: no layer is called \"{0}\"", name));
      continue;
    }
    mask.value |= 1u << layer;
  }
  return mask;
}

// The pick layers are bits 10 to 12, so their own rows start at 0 and every other row starts as
// 0xffffe3ff. Clearing both sides keeps the table symmetric.
LayerCollisionMatrix::LayerCollisionMatrix() {
  for (int a = 0; a < kLayerCount; ++a)
    _rows[static_cast<size_t>(a)] = (kPickLayers >> a) & 1u ? 0u : ~kPickLayers;
}

bool LayerCollisionMatrix::Collide(int a, int b) const {
  if (a < 0 || a >= kLayerCount || b < 0 || b >= kLayerCount) return false;
  return (_rows[static_cast<size_t>(a)] >> b) & 1u;
}

void LayerCollisionMatrix::SetCollide(int a, int b, bool collide) {
  if (a < 0 || a >= kLayerCount || b < 0 || b >= kLayerCount) {
    Log::Warning(Format("LayerCollisionMatrix: layers {0} and {1} are not both in 0..31", a, b));
    return;
  }
  // Both rows are written, so Collide(a, b) and Collide(b, a) agree. Objects already in the
  // broadphase keep their old filters; PhysicsWorld::SetLayersCollide puts them back in with new
  // ones.
  const uint32_t bitA = 1u << a;
  const uint32_t bitB = 1u << b;
  auto ua = static_cast<size_t>(a);
  auto ub = static_cast<size_t>(b);
  if (collide) {
    _rows[ua] |= bitB;
    _rows[ub] |= bitA;
  } else {
    _rows[ua] &= ~bitB;
    _rows[ub] &= ~bitA;
  }
}

bool FieldCodec<LayerMask>::Read(const nlohmann::json& v, LayerMask& out, std::string& error) {
  if (v.is_number_integer()) {
    const int64_t n = v.get<int64_t>();
    // -1 is how "every layer" is usually written as a signed number.
    if (n < -1 || n > 0xffffffffLL) {
      error = Format("a layer mask number must fit in 32 bits, got {0}", n);
      return false;
    }
    out = LayerMask(n == -1 ? 0xffffffffu : static_cast<uint32_t>(n));
    return true;
  }
  if (v.is_array()) {
    // Names collect in a local mask, so a bad entry leaves `out` untouched. Unlike in GetMask, an
    // unknown name fails the whole read. An empty list gives an empty mask.
    LayerMask mask;
    for (const nlohmann::json& e : v) {
      if (!e.is_string()) {
        error = "a layer mask lists layer names, found " + e.dump();
        return false;
      }
      int layer = LayerMask::NameToLayer(e.get_ref<const std::string&>());
      if (layer < 0) {
        error = Format("no layer is called \"{0}\"", e.get_ref<const std::string&>());
        return false;
      }
      mask.value |= 1u << layer;
    }
    out = mask;
    return true;
  }
  error = "a layer mask is a list of layer names or a number, found " + v.dump();
  return false;
}

nlohmann::json FieldCodec<LayerMask>::Write(const LayerMask& value) {
  // Names when every set bit has one, so content stays readable; the number otherwise.
  nlohmann::json names = nlohmann::json::array();
  for (int layer = 0; layer < kLayerCount; ++layer) {
    if (!value.Contains(layer)) continue;
    std::string_view name = LayerMask::LayerToName(layer);
    // Bits 8 and 9 give ["Road", "Visitor"]; with the unnamed bit 3 set as well, the number 776 is
    // written instead.
    if (name.empty()) return value.value;
    names.push_back(std::string(name));
  }
  return names;
}

}  // namespace engine
