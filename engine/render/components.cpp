/*
 * Backs the mesh, light, ambient and sprite components. Renderers, lights, settings and sprites
 * enter lists in the engine's RenderWorld when enabled and leave them when disabled; BuildDrawList
 * walks those lists and calls back here for meshes, bounds and matrices. A MeshRenderer owns no
 * mesh: it finds the MeshFilter on its own object and caches that handle and the mesh's bounds.
 */
#include "engine/render/components.h"

#include <glm/gtc/matrix_transform.hpp>

#include "engine/core/engine.h"
#include "engine/core/format.h"
#include "engine/render/camera.h"
#include "engine/render/particles.h"
#include "engine/render/render_world.h"
#include "engine/render/text_mesh.h"
#include "engine/resources/component_registry.h"

namespace engine::render {

void RegisterRenderComponents(ComponentRegistry& registry) {
  registry.Register<MeshFilter>("MeshFilter");
  registry.Register<MeshRenderer>("MeshRenderer");
  registry.Register<Light>("Light");
  registry.Register<RenderSettings>("RenderSettings");
  registry.Register<SpriteRenderer>("SpriteRenderer");
  registry.Register<Camera>("Camera");
  registry.Register<VirtualCamera>("VirtualCamera");
  registry.Register<CameraBrain>("CameraBrain");
  registry.Register<CameraImpulseSource>("CameraImpulseSource");
  registry.Register<ParticleSystem>("ParticleSystem");
  registry.Register<TextMesh>("TextMesh");
}

// ----- MeshFilter

bool MeshFilter::SetPrimitive(const std::string& name) {
  // Kept even when the lookup fails, so Serialize writes an unknown name back as it was read.
  _primitive = name;
  _mesh = PrimitiveMesh(name);
  return _mesh != nullptr;
}

void MeshFilter::SetMesh(std::shared_ptr<const Mesh> mesh) {
  _primitive.clear();
  _mesh = std::move(mesh);
}

void MeshFilter::Serialize(Archive& ar) {
  // Reading into a copy shows whether the name changed; an unchanged one keeps the current mesh.
  std::string name = _primitive;
  ar.Field("mesh", name);
  if (ar.IsReading() && name != _primitive) {
    if (!SetPrimitive(name)) {
      ar.Context().Report(
          true, nullptr,
          Format("no primitive mesh \"{0}\" (there are {1})", name, PrimitiveNames()));
    }
  }
}

// ----- MeshRenderer

const std::shared_ptr<const Mesh>& MeshRenderer::MeshRef() const {
  static const std::shared_ptr<const Mesh> kNone;
  MeshFilter* f = _filter.Get();
  // A missing filter is looked up again on every call, so one added later is found.
  if (!f || &f->gameObject() != &gameObject()) {
    f = gameObject().GetComponent<MeshFilter>();
    _filter = f ? f->HandleAs<MeshFilter>() : Handle<MeshFilter>();
  }
  return f ? f->GetMesh() : kNone;
}

const Mesh* MeshRenderer::GetMesh() const { return MeshRef().get(); }

const Bounds& MeshRenderer::LocalBounds(const Mesh& mesh) const {
  // A new mesh may reuse a freed one's address; the weak pointer tells them apart.
  if (_boundsMesh != &mesh || _boundsOf.expired()) {
    _boundsMesh = &mesh;
    // Tracks the filter's mesh, so callers must pass that same mesh.
    _boundsOf = MeshRef();
    _localBounds = mesh.ComputeBounds();
  }
  return _localBounds;
}

void MeshRenderer::OnEnable() { RenderWorld::Of(gameObject().GetEngine()).meshes.Add(this); }
void MeshRenderer::OnDisable() { RenderWorld::Of(gameObject().GetEngine()).meshes.Remove(this); }

// ----- Light

Vec3 Light::Direction() const { return glm::normalize(transform().Forward()); }

// BuildDrawList takes the front of this list as the sun.
void Light::OnEnable() { RenderWorld::Of(gameObject().GetEngine()).lights.Add(this); }
void Light::OnDisable() { RenderWorld::Of(gameObject().GetEngine()).lights.Remove(this); }

void RenderSettings::OnEnable() { RenderWorld::Of(gameObject().GetEngine()).settings.Add(this); }
void RenderSettings::OnDisable() {
  RenderWorld::Of(gameObject().GetEngine()).settings.Remove(this);
}

// ----- SpriteRenderer

Mat4 SpriteRenderer::QuadMatrix(const Quat* viewRotation) const {
  // The unit quad is centred on the origin: size (2, 1) with pivot (0, 0) gives offset (1, 0.5),
  // putting the lower left corner on the object's position.
  Vec3 offset((0.5f - pivot.x) * size.x, (0.5f - pivot.y) * size.y, 0);
  Mat4 local = glm::translate(Mat4(1.0f), offset) * glm::scale(Mat4(1.0f), Vec3(size, 1));
  const Mat4& world = transform().LocalToWorld();
  return (faceCamera && viewRotation ? FacingMatrix(world, *viewRotation) : world) * local;
}

Mat4 FacingMatrix(const Mat4& world, const Quat& viewRotation) {
  const Mat4 turn = glm::mat4_cast(viewRotation);
  Mat4 m(1.0f);
  // A column's length is that axis's scale: (0, 2, 0) gives 2. Lengths have no sign, so mirroring
  // is dropped.
  for (int axis = 0; axis < 3; ++axis) m[axis] = turn[axis] * glm::length(Vec3(world[axis]));
  m[3] = world[3];
  return m;
}

// List order settles ties between sprites of equal sorting order and depth.
void SpriteRenderer::OnEnable() { RenderWorld::Of(gameObject().GetEngine()).sprites.Add(this); }
void SpriteRenderer::OnDisable() { RenderWorld::Of(gameObject().GetEngine()).sprites.Remove(this); }

}  // namespace engine::render
