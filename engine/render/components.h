#pragma once
// The render components content names: meshes with their materials, the sun and the
// ambient light, and sprites (the wall images). Cameras are in camera.h, particles in
// particles.h, 3D text in text_mesh.h; RegisterRenderComponents makes them all known to a
// component registry.
#include <memory>
#include <string>
#include <vector>

#include "engine/core/math.h"
#include "engine/core/object.h"
#include "engine/render/material.h"
#include "engine/render/mesh.h"
#include "engine/resources/archive.h"

namespace engine {
class ComponentRegistry;
}

namespace engine::render {

// Every render component type, under its own name ("MeshRenderer", "Camera"...).
void RegisterRenderComponents(ComponentRegistry& registry);

// Which mesh an object has: a primitive by name (the serialised "mesh" field) or one made by
// code (a sliced half).
class MeshFilter final : public Component {
 public:
  // False, leaving no mesh, for a name that is not a primitive.
  bool SetPrimitive(const std::string& name);
  const std::string& PrimitiveName() const { return _primitive; }
  void SetMesh(std::shared_ptr<const Mesh> mesh);
  const std::shared_ptr<const Mesh>& GetMesh() const { return _mesh; }

  void Serialize(Archive& ar);

 private:
  std::string _primitive;
  std::shared_ptr<const Mesh> _mesh;
};

// Draws the object's MeshFilter mesh. Submesh 0, and every submesh past the extra list,
// uses `material`; submesh k >= 1 uses extraMaterials[k - 1] when there is one.
class MeshRenderer final : public Component {
 public:
  Material material;
  std::vector<Material> extraMaterials;
  bool castShadows = true;

  const Material& MaterialFor(size_t submesh) const {
    return submesh >= 1 && submesh <= extraMaterials.size() ? extraMaterials[submesh - 1]
                                                            : material;
  }
  // The mesh of the MeshFilter beside it, or null.
  const Mesh* GetMesh() const;
  std::shared_ptr<const Mesh> GetMeshShared() const { return MeshRef(); }
  // The filter's own pointer (an empty one without a filter), for a caller that copies it
  // only where it keeps it: valid until the filter's mesh changes or the filter goes.
  const std::shared_ptr<const Mesh>& MeshRef() const;
  // The mesh's own bounds, measured once per mesh.
  const Bounds& LocalBounds(const Mesh& mesh) const;
  // Asks for what GetMeshShared will read, for a frame that walks every renderer: each one,
  // its filter and its object sit in places of their own on the heap.
  void PrefetchMesh() const {
    if (const MeshFilter* f = _filter.RawUnchecked()) __builtin_prefetch(f);
    if (const auto& token = _filter.Token()) __builtin_prefetch(token.get());
    __builtin_prefetch(&transform());
  }

  void OnEnable() override;
  void OnDisable() override;

  void Serialize(Archive& ar) {
    ar.Field("material", material);
    ar.Field("extraMaterials", extraMaterials);
    ar.Field("castShadows", castShadows);
  }

 private:
  mutable Handle<MeshFilter> _filter;
  mutable std::weak_ptr<const Mesh> _boundsOf;
  mutable const Mesh* _boundsMesh = nullptr;
  mutable Bounds _localBounds;
};

// A directional light: it shines along its object's forward. The first enabled one is the
// sun of the frame; the house's light controller fades its colour between day and night.
class Light final : public Component {
 public:
  Color color{1, 0.96f, 0.88f, 1};
  float intensity = 1;
  bool shadows = true;
  float shadowStrength = 0.65f;  // 0 no darkening, 1 black

  Vec3 Direction() const;  // unit, the way the light travels

  void OnEnable() override;
  void OnDisable() override;

  void Serialize(Archive& ar) {
    ar.Field("color", color);
    ar.Field("intensity", intensity);
    ar.Field("shadows", shadows);
    ar.Field("shadowStrength", shadowStrength);
  }
};

// Scene-wide look: the ambient light that reaches every surface, lit by the sun or not.
class RenderSettings final : public Component {
 public:
  static constexpr Color kDefaultAmbient{0.36f, 0.38f, 0.45f, 1};
  Color ambientColor = kDefaultAmbient;

  void OnEnable() override;
  void OnDisable() override;

  void Serialize(Archive& ar) { ar.Field("ambientColor", ambientColor); }
};

// A picture on a quad in the object's XY plane, seen from -Z (the way a camera looking
// along +Z sees it), `size` world units across, placed by `pivot` (0..1 of its size).
// Always blended and unlit; sortingOrder puts sprites before or after other see-through
// work regardless of distance. With faceCamera the quad turns to face the camera square on
// wherever the object points (labels and markers that must never be seen edge on); its
// position and scale still come from the object.
class SpriteRenderer final : public Component {
 public:
  std::string texture;
  Color color{1, 1, 1, 1};
  Vec2 size{1, 1};
  Vec2 pivot{0.5f, 0.5f};
  int sortingOrder = 0;
  bool flipX = false;
  bool greyscale = false;
  bool faceCamera = false;

  float Alpha() const { return color.a; }
  void SetAlpha(float a) { color.a = a; }
  // Model matrix of the quad (unit quad scaled to size, moved by pivot, then the object's,
  // turned to `viewRotation` when faceCamera is set and one is given).
  Mat4 QuadMatrix(const Quat* viewRotation = nullptr) const;

  void OnEnable() override;
  void OnDisable() override;

  void Serialize(Archive& ar) {
    ar.Field("texture", texture);
    ar.Field("color", color);
    ar.Field("size", size);
    ar.Field("pivot", pivot);
    ar.Field("sortingOrder", sortingOrder);
    ar.Field("flipX", flipX);
    ar.Field("greyscale", greyscale);
    ar.Field("faceCamera", faceCamera);
  }
};

// `world` with its rotation replaced by `viewRotation`, keeping its position and the scale
// along each of its axes: a quad drawn with it faces a camera of that rotation square on.
Mat4 FacingMatrix(const Mat4& world, const Quat& viewRotation);

}  // namespace engine::render
