#pragma once
// One frame's work as plain data: what the main camera sees, in the order it is drawn.
// Opaque work goes front to back, so near surfaces hide far ones before they are shaded;
// see-through work goes after it, by sorting order and then back to front, so what is
// behind shows through what is in front. Every back end draws from this list; the null
// renderer keeps it for tests to read.
#include <cstdint>
#include <memory>
#include <vector>

#include "engine/core/math.h"
#include "engine/core/object.h"
#include "engine/render/camera.h"
#include "engine/render/material.h"
#include "engine/render/mesh.h"
#include "engine/render/screen_draw_list.h"

namespace engine {
class Engine;
}

namespace engine::render {

enum class DrawKind { Mesh, Sprite, Particles, Text };

const char* ToString(DrawKind kind);

struct DrawItem {
  DrawKind kind = DrawKind::Mesh;
  const Component* source =
      nullptr;  // the MeshRenderer, SpriteRenderer, ParticleSystem or TextMesh
  const GameObject* object = nullptr;
  std::shared_ptr<const Mesh> mesh;  // Mesh items
  uint32_t submesh = 0;
  Mat4 model{1.0f};
  Bounds bounds;  // world space
  // As drawn: sprites and text carry their colour, texture and greyscale flag here too.
  Material material;
  float depth = 0;  // of the bounds' centre along the camera's forward
  int sortingOrder = 0;
  bool castShadows = false;
  bool additive = false;
};

// What the shadow pass needs of an opaque mesh: less than a whole item, as there are many.
struct ShadowCaster {
  const GameObject* object = nullptr;
  std::shared_ptr<const Mesh> mesh;
  uint32_t submesh = 0;
  bool seen = false;  // by the camera too
  Mat4 model{1.0f};
  Bounds bounds;
};

struct FrameLight {
  bool present = false;
  Vec3 direction{0, -1, 0};  // the way the light travels
  Color color{0, 0, 0, 1};   // times its intensity
  bool shadows = false;
  float shadowStrength = 0;
};

struct DrawList {
  int64_t frame = 0;
  bool hasCamera = false;
  CameraView view;
  Vec2 screenSize{0, 0};
  float aspect = 1;
  Mat4 viewProjection{1.0f};
  FrameLight light;
  Color ambient{0, 0, 0, 1};
  std::vector<DrawItem> opaque;
  std::vector<DrawItem> transparent;
  // Opaque casters of shadows, seen or not (a thing outside the view may shade one inside),
  // and the box around them that a shadow map must cover.
  std::vector<ShadowCaster> shadowCasters;
  Bounds casterBounds;
  int culled = 0;
  // The interface, drawn after the world (see screen_draw_list.h).
  ScreenDrawList screen;

  size_t Size() const { return opaque.size() + transparent.size(); }
  void Clear();
};

// Fills `out` with what the main camera of `engine`'s loaded scenes sees on a screen of
// `screenSize` pixels. Without a camera the list stays empty (hasCamera false).
void BuildDrawList(Engine& engine, const Vec2& screenSize, DrawList& out);

// True when the box touches the inside of the view volume of `viewProjection`.
bool IntersectsFrustum(const Mat4& viewProjection, const Bounds& bounds);

}  // namespace engine::render
