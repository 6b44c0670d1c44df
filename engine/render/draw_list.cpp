#include "engine/render/draw_list.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include "engine/core/engine.h"
#include "engine/render/components.h"
#include "engine/render/particles.h"
#include "engine/render/render_world.h"
#include "engine/render/text_mesh.h"

namespace engine::render {

const char* ToString(DrawKind kind) {
  switch (kind) {
    case DrawKind::Mesh:
      return "Mesh";
    case DrawKind::Sprite:
      return "Sprite";
    case DrawKind::Particles:
      return "Particles";
    case DrawKind::Text:
      return "Text";
  }
  return "?";
}

void DrawList::Clear() {
  frame = 0;
  hasCamera = false;
  view = CameraView();
  screenSize = Vec2(0);
  aspect = 1;
  viewProjection = Mat4(1.0f);
  light = FrameLight();
  ambient = Color(0, 0, 0, 1);
  opaque.clear();
  transparent.clear();
  shadowCasters.clear();
  casterBounds = Bounds();
  culled = 0;
  screen.Clear();
}

bool IntersectsFrustum(const Mat4& m, const Bounds& b) {
  auto row = [&](int i) { return Vec4(m[0][i], m[1][i], m[2][i], m[3][i]); };
  const Vec4 planes[6] = {row(3) + row(0), row(3) - row(0), row(3) + row(1),
                          row(3) - row(1), row(3) + row(2), row(3) - row(2)};
  for (const Vec4& p : planes) {
    Vec3 far(p.x > 0 ? b.max.x : b.min.x, p.y > 0 ? b.max.y : b.min.y, p.z > 0 ? b.max.z : b.min.z);
    if (p.x * far.x + p.y * far.y + p.z * far.z + p.w < 0) return false;
  }
  return true;
}

namespace {

struct SortKey {
  int order;
  float depth;
  uint32_t index;  // where it was found: ties keep that order
  bool operator<(const SortKey& o) const {
    if (order != o.order) return order < o.order;
    if (depth != o.depth) return depth < o.depth;
    return index < o.index;
  }
};

// An item is a few hundred bytes, and sorting the items themselves moves each many times:
// small keys are sorted instead, and each item is then moved once, into its place, within
// the list itself. A second list to move them into would double the memory a frame writes,
// and at the start of a frame little of either is still in the caches.
template <typename MakeKey>
void SortItems(std::vector<DrawItem>& items, MakeKey makeKey) {
  thread_local std::vector<SortKey> keys;
  keys.clear();
  for (uint32_t i = 0; i < items.size(); ++i) keys.push_back(makeKey(items[i], i));
  std::sort(keys.begin(), keys.end());
  // Place k takes the item found at keys[k].index. Each cycle of that permutation is walked
  // once; a place that has its item is marked by pointing at itself.
  const auto n = static_cast<uint32_t>(items.size());
  for (uint32_t start = 0; start < n; ++start) {
    if (keys[start].index == start) continue;
    DrawItem held = std::move(items[start]);
    uint32_t place = start;
    for (;;) {
      const uint32_t from = keys[place].index;
      keys[place].index = place;
      if (from == start) {
        items[place] = std::move(held);
        break;
      }
      items[place] = std::move(items[from]);
      place = from;
    }
  }
}

// The extent along `axis` of the box with centre `c` and half size `e`; `absAxis` is the
// axis with its signs dropped.
inline std::pair<float, float> Span(const Vec3& c, const Vec3& e, const Vec3& axis,
                                    const Vec3& absAxis) {
  const float mid = c.x * axis.x + c.y * axis.y + c.z * axis.z;
  const float half = e.x * absAxis.x + e.y * absAxis.y + e.z * absAxis.z;
  return {mid - half, mid + half};
}

// A caster matters only where its shadow can fall on something the camera sees: its box,
// pushed along the way the light travels, must meet the box around everything seen. The
// rest (the dead lying far below the house, a room behind the seen world from the light)
// would stretch the shadow map over empty space and be drawn into it for nothing.
void KeepCastersThatShadeTheView(DrawList& out) {
  if (!out.light.present || out.shadowCasters.empty()) return;
  Bounds seen;
  bool anySeen = false;
  for (const std::vector<DrawItem>* list : {&out.opaque, &out.transparent})
    for (const DrawItem& item : *list) {
      if (!anySeen) seen = item.bounds;
      seen.Encapsulate(item.bounds);
      anySeen = true;
    }
  const Vec3 dir = glm::normalize(out.light.direction);
  const Vec3 up = std::fabs(dir.y) > 0.99f ? Vec3(0, 0, 1) : Vec3(0, 1, 0);
  const Vec3 across = glm::normalize(glm::cross(up, dir));
  const Vec3 across2 = glm::cross(dir, across);
  const Vec3 absA = glm::abs(across), absB = glm::abs(across2), absD = glm::abs(dir);
  const Vec3 seenC = seen.Center(), seenE = seen.Extents();
  const auto seenA = Span(seenC, seenE, across, absA);
  const auto seenB = Span(seenC, seenE, across2, absB);
  const auto seenD = Span(seenC, seenE, dir, absD);
  size_t kept = 0;
  for (ShadowCaster& caster : out.shadowCasters) {
    if (!anySeen) break;
    // What the camera sees shades what it sees.
    if (!caster.seen) {
      const Vec3 c = (caster.bounds.min + caster.bounds.max) * 0.5f;
      const Vec3 e = (caster.bounds.max - caster.bounds.min) * 0.5f;
      const auto a = Span(c, e, across, absA);
      const auto b = Span(c, e, across2, absB);
      if (a.second < seenA.first || a.first > seenA.second || b.second < seenB.first ||
          b.first > seenB.second || Span(c, e, dir, absD).first > seenD.second)
        continue;
    }
    if (kept == 0) out.casterBounds = caster.bounds;
    out.casterBounds.Encapsulate(caster.bounds);
    if (&out.shadowCasters[kept] != &caster) out.shadowCasters[kept] = std::move(caster);
    ++kept;
  }
  out.shadowCasters.resize(kept);
  if (kept == 0) out.casterBounds = Bounds();
}

}  // namespace

void BuildDrawList(Engine& engine, const Vec2& screenSize, DrawList& out) {
  out.Clear();
  out.frame = engine.Time().frameCount;
  out.screenSize = screenSize;
  RenderWorld& world = RenderWorld::Of(engine);

  if (!world.lights.Items().empty()) {
    const Light& sun = *world.lights.Items().front();
    out.light.present = true;
    out.light.direction = sun.Direction();
    out.light.color = Color(sun.color.r * sun.intensity, sun.color.g * sun.intensity,
                            sun.color.b * sun.intensity, 1);
    out.light.shadows = sun.shadows && sun.shadowStrength > 0;
    out.light.shadowStrength = Clamp01(sun.shadowStrength);
  }
  out.ambient = world.settings.Items().empty() ? RenderSettings::kDefaultAmbient
                                               : world.settings.Items().front()->ambientColor;

  Camera* camera = Camera::Main(engine);
  if (!camera) return;
  out.hasCamera = true;
  out.view = camera->View();
  out.aspect = out.view.Aspect(screenSize);
  out.viewProjection = out.view.ViewProjection(out.aspect);
  const Vec3 eye = out.view.position;
  const Vec3 forward = out.view.Forward();
  auto depthOf = [&](const Bounds& b) { return glm::dot(b.Center() - eye, forward); };
  bool anyCaster = false;

  const std::vector<MeshRenderer*>& renderers = world.meshes.Items();
  constexpr size_t kAhead = 16;
  for (size_t k = 0; k < renderers.size(); ++k) {
    // The renderers are asked for well ahead, what they point to once they are likely here.
    if (k + 2 * kAhead < renderers.size()) __builtin_prefetch(renderers[k + 2 * kAhead]);
    if (k + kAhead < renderers.size()) renderers[k + kAhead]->PrefetchMesh();
    const MeshRenderer* r = renderers[k];
    const std::shared_ptr<const Mesh>& mesh = r->MeshRef();
    if (!mesh || mesh->indices.empty()) continue;
    DrawItem item;
    item.kind = DrawKind::Mesh;
    item.source = r;
    item.object = &r->gameObject();
    item.mesh = mesh;
    item.model = r->transform().LocalToWorld();
    item.bounds = r->LocalBounds(*mesh).Transformed(item.model);
    item.depth = depthOf(item.bounds);
    const bool visible = IntersectsFrustum(out.viewProjection, item.bounds);
    // No submesh listed means one range over every index.
    const auto count = static_cast<uint32_t>(std::max<size_t>(mesh->submeshes.size(), 1));
    for (uint32_t s = 0; s < count; ++s) {
      if (!mesh->submeshes.empty() && mesh->submeshes[s].indexCount == 0) continue;
      item.submesh = s;
      item.material = r->MaterialFor(s);
      item.castShadows = r->castShadows && !item.material.transparent;
      if (item.castShadows) {
        out.shadowCasters.push_back({item.object, item.mesh, s, visible, item.model, item.bounds});
        if (!anyCaster) out.casterBounds = item.bounds;
        out.casterBounds.Encapsulate(item.bounds);
        anyCaster = true;
      }
      if (!visible) continue;
      std::vector<DrawItem>& list = item.material.transparent ? out.transparent : out.opaque;
      // Most meshes have one part: the item goes in whole rather than as a copy.
      if (s + 1 == count)
        list.push_back(std::move(item));
      else
        list.push_back(item);
    }
    if (!visible) ++out.culled;
  }

  for (const SpriteRenderer* s : world.sprites.Items()) {
    // A wall image faded out entirely is not drawn at all.
    if (s->color.a <= 0 || s->size.x == 0 || s->size.y == 0) continue;
    DrawItem item;
    item.kind = DrawKind::Sprite;
    item.source = s;
    item.object = &s->gameObject();
    item.model = s->QuadMatrix(&out.view.rotation);
    item.bounds = Bounds{Vec3(-0.5f, -0.5f, 0), Vec3(0.5f, 0.5f, 0)}.Transformed(item.model);
    if (!IntersectsFrustum(out.viewProjection, item.bounds)) {
      ++out.culled;
      continue;
    }
    item.depth = depthOf(item.bounds);
    item.material.baseColor = s->color;
    item.material.texture = s->texture;
    item.material.transparent = true;
    item.material.unlit = true;
    item.material.greyscale = s->greyscale;
    item.sortingOrder = s->sortingOrder;
    out.transparent.push_back(std::move(item));
  }

  for (const ParticleSystem* p : world.particles.Items()) {
    DrawItem item;
    if (!p->ComputeBounds(item.bounds)) continue;
    if (!IntersectsFrustum(out.viewProjection, item.bounds)) {
      ++out.culled;
      continue;
    }
    item.kind = DrawKind::Particles;
    item.source = p;
    item.object = &p->gameObject();
    item.depth = depthOf(item.bounds);
    item.material.texture = p->texture;
    item.material.transparent = true;
    item.material.unlit = true;
    item.additive = p->additive;
    out.transparent.push_back(std::move(item));
  }

  for (const TextMesh* t : world.texts.Items()) {
    const TextLayout& layout = t->Layout();
    if (layout.quads.empty() || t->color.a <= 0) continue;
    DrawItem item;
    item.kind = DrawKind::Text;
    item.source = t;
    item.object = &t->gameObject();
    item.model = t->faceCamera ? FacingMatrix(t->transform().LocalToWorld(), out.view.rotation)
                               : t->transform().LocalToWorld();
    item.bounds = Bounds{Vec3(layout.min, 0), Vec3(layout.max, 0)}.Transformed(item.model);
    if (!IntersectsFrustum(out.viewProjection, item.bounds)) {
      ++out.culled;
      continue;
    }
    item.depth = depthOf(item.bounds);
    item.material.baseColor = t->color;
    item.material.transparent = true;
    item.material.unlit = true;
    item.sortingOrder = t->sortingOrder;
    out.transparent.push_back(std::move(item));
  }

  KeepCastersThatShadeTheView(out);

  // Opaque work near to far; transparent work by sorting order, then far to near.
  SortItems(out.opaque, [](const DrawItem& item, uint32_t index) {
    return SortKey{0, item.depth, index};
  });
  SortItems(out.transparent, [](const DrawItem& item, uint32_t index) {
    return SortKey{item.sortingOrder, -item.depth, index};
  });
}

}  // namespace engine::render
