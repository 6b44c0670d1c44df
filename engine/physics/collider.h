#pragma once
// Colliders give an object a physical volume: boxes, spheres and capsules for anything, a
// triangle mesh for floors. A collider on an object (or below one) with a Rigidbody moves
// with that body; any other collider is static, though it still follows its transform when
// game code moves it. A trigger collider has no solid response: it reports what enters and
// leaves it to the ITriggerListener components of both objects.
#include <cstdint>
#include <vector>

#include "engine/core/math.h"
#include "engine/core/object.h"
#include "engine/resources/archive.h"

namespace engine {

class Collider;
class PhysicsWorld;
class Rigidbody;

namespace detail {
struct ColliderState;
}

// Implemented by components that want to hear about trigger overlaps of their object's
// colliders (or of the colliders of a rigid body they sit beside). Reports arrive after the
// physics step, in a fixed order, to enabled components only.
class ITriggerListener {
 public:
  virtual ~ITriggerListener() = default;
  virtual void OnTriggerEnter(Collider& other) { (void)other; }
  // Also sent when `other` (or this side's collider) is disabled or destroyed while inside:
  // for a disabled collider at the next physics step, for a destroyed one as it goes, while
  // `other` still exists (its components are already gone from lookups then).
  virtual void OnTriggerExit(Collider& other) { (void)other; }
};

enum class ColliderShape { Box, Sphere, Capsule, Mesh };

class Collider : public Component {
 public:
  ColliderShape Shape() const { return _shape; }

  bool IsTrigger() const { return _isTrigger; }
  void SetIsTrigger(bool trigger);
  // The volume's offset in the object's own space.
  const Vec3& Center() const { return _center; }
  void SetCenter(const Vec3& center);
  Vec3 WorldCenter() const { return transform().TransformPoint(_center); }

  // The rigid body this collider moves with: the nearest enabled one on this object or an
  // ancestor. Null for a static collider.
  Rigidbody* AttachedRigidbody() const;

  void OnEnable() override;
  void OnDisable() override;
  void OnDestroy() override;

 protected:
  explicit Collider(ColliderShape shape) : _shape(shape) {}
  // Fields every collider has; each kind calls it from its own Serialize.
  void SerializeCommon(Archive& ar);
  // The physics world rebuilds the shape before the next step or query.
  void ShapeChanged();

 private:
  friend class PhysicsWorld;

  ColliderShape _shape;
  bool _isTrigger = false;
  Vec3 _center{0, 0, 0};
  PhysicsWorld* _world = nullptr;
  detail::ColliderState* _state = nullptr;
  // Order of first registration: reports and query results follow it, so a replay sees
  // them the same way.
  uint64_t _serial = 0;
};

class BoxCollider final : public Collider {
 public:
  BoxCollider() : Collider(ColliderShape::Box) {}
  // Full edge lengths in the object's own space.
  const Vec3& Size() const { return _size; }
  void SetSize(const Vec3& size);
  void Serialize(Archive& ar);

 private:
  Vec3 _size{1, 1, 1};
};

class SphereCollider final : public Collider {
 public:
  SphereCollider() : Collider(ColliderShape::Sphere) {}
  float Radius() const { return _radius; }
  void SetRadius(float radius);
  void Serialize(Archive& ar);

 private:
  float _radius = 0.5f;
};

// A capsule along one axis of its object: 0 = X, 1 = Y, 2 = Z. The height is end to end,
// caps included; a height below twice the radius makes a sphere.
class CapsuleCollider final : public Collider {
 public:
  CapsuleCollider() : Collider(ColliderShape::Capsule) {}
  float Radius() const { return _radius; }
  void SetRadius(float radius);
  float Height() const { return _height; }
  void SetHeight(float height);
  int Direction() const { return _direction; }
  void SetDirection(int axis);
  void Serialize(Archive& ar);

 private:
  float _radius = 0.5f;
  float _height = 2.0f;
  int _direction = 1;
};

// A static triangle mesh (floors, walkable surfaces). Never part of a moving body: under a
// rigid body it stays a collider of its own that follows its transform. Triangles name
// vertices by index, three to a triangle, wound either way.
class MeshCollider final : public Collider {
 public:
  MeshCollider() : Collider(ColliderShape::Mesh) {}
  const std::vector<Vec3>& Vertices() const { return _vertices; }
  const std::vector<int>& Triangles() const { return _triangles; }
  // Bad indices are reported when the shape is built and those triangles left out.
  void SetMesh(std::vector<Vec3> vertices, std::vector<int> triangles);
  void Serialize(Archive& ar);

 private:
  std::vector<Vec3> _vertices;
  std::vector<int> _triangles;
};

}  // namespace engine
