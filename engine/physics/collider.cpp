/*
 * Holds the size, offset and trigger settings of the collider kinds and passes changes on to the
 * physics world. Setters skip equal values, except for meshes, and end in ShapeChanged, which only
 * marks the shape; the world rebuilds it at its next resolve, so several changes in a row cost one
 * build.
 */
#include "engine/physics/collider.h"

#include "engine/core/engine.h"
#include "engine/physics/physics_world.h"

namespace engine {

// A trigger is never a part of a body's shape, so under a Rigidbody this can switch the collider
// between part and collision object of its own.
void Collider::SetIsTrigger(bool trigger) {
  if (_isTrigger == trigger) return;
  _isTrigger = trigger;
  ShapeChanged();
}

void Collider::SetCenter(const Vec3& center) {
  if (_center == center) return;
  _center = center;
  ShapeChanged();
}

Rigidbody* Collider::AttachedRigidbody() const {
  if (_world && _state) return _world->OwnerOf(*this);
  // Not in the simulation: the body it would join once enabled.
  for (const Transform* t = &transform(); t; t = t->Parent())
    if (auto* rb = t->gameObject().GetComponent<Rigidbody>(); rb && rb->IsActiveAndEnabled())
      return rb;
  return nullptr;
}

void Collider::OnEnable() {
  _world = &gameObject().GetEngine().Service<PhysicsWorld>();
  _world->AddCollider(*this);
}

void Collider::OnDisable() {
  if (_world) _world->RemoveCollider(*this);
}

void Collider::OnDestroy() {
  // No test of _state here: RemoveCollider clears it and queues the trigger exits, and this call
  // delivers those still waiting for this collider.
  if (_world) _world->ColliderDestroyed(*this);
}

void Collider::SerializeCommon(Archive& ar) {
  ar.Field("isTrigger", _isTrigger);
  ar.Field("center", _center);
  if (ar.IsReading()) ShapeChanged();
}

void Collider::ShapeChanged() {
  if (_world && _state) _world->ColliderChanged(*this);
}

void BoxCollider::SetSize(const Vec3& size) {
  if (_size == size) return;
  _size = size;
  ShapeChanged();
}

void BoxCollider::Serialize(Archive& ar) {
  ar.Field("size", _size);
  SerializeCommon(ar);
}

void SphereCollider::SetRadius(float radius) {
  if (_radius == radius) return;
  _radius = radius;
  ShapeChanged();
}

void SphereCollider::Serialize(Archive& ar) {
  ar.Field("radius", _radius);
  SerializeCommon(ar);
}

void CapsuleCollider::SetRadius(float radius) {
  if (_radius == radius) return;
  _radius = radius;
  ShapeChanged();
}

// At unit scale the default height 2 and radius 0.5 leave a cylinder of 2 - 2 * 0.5 = 1 between
// the caps.
void CapsuleCollider::SetHeight(float height) {
  if (_height == height) return;
  _height = height;
  ShapeChanged();
}

void CapsuleCollider::SetDirection(int axis) {
  if (axis < 0 || axis > 2) {
    Log::Warning(Format("CapsuleCollider: direction {0} is not 0 (X), 1 (Y) or 2 (Z); keeping {1}",
                        axis, _direction));
    return;
  }
  if (_direction == axis) return;
  _direction = axis;
  ShapeChanged();
}

void CapsuleCollider::Serialize(Archive& ar) {
  ar.Field("radius", _radius);
  ar.Field("height", _height);
  // Read into a copy, since the shape build uses _direction as a vector index. A bad value such as
  // 5 leaves _direction as it was.
  int direction = _direction;
  ar.Field("direction", direction);
  if (ar.IsReading() && direction != _direction) {
    if (direction >= 0 && direction <= 2)
      _direction = direction;
    else
      Log::Warning(Format("CapsuleCollider: direction {0} is not 0 (X), 1 (Y) or 2 (Z); using Y",
                          direction));
  }
  SerializeCommon(ar);
}

void MeshCollider::SetMesh(std::vector<Vec3> vertices, std::vector<int> triangles) {
  _vertices = std::move(vertices);
  _triangles = std::move(triangles);
  ShapeChanged();
}

void MeshCollider::Serialize(Archive& ar) {
  ar.Field("vertices", _vertices);
  ar.Field("triangles", _triangles);
  SerializeCommon(ar);
}

}  // namespace engine
