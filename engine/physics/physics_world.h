#pragma once
// The physics world: one per engine, reached with engine.Service<PhysicsWorld>() (or
// engine::Physics() for the current engine). It steps the simulation once per engine
// physics step with the fixed step length, one substep, so a run with the same inputs
// replays the same motion. After the step it works out which colliders overlap trigger
// colliders and reports enter and exit to the ITriggerListener components of both objects.
// Overlaps no listener hears of are not looked for, so a listener added to an object that
// already overlaps something hears its enter at the next report.
//
// Queries see colliders where their transforms are now, even if they were moved since the
// last step. The non-allocating forms fill the caller's fixed array and return how many
// they stored, never more than its capacity.
#include <memory>

#include "engine/core/engine.h"
#include "engine/core/math.h"
#include "engine/physics/collider.h"
#include "engine/physics/layers.h"
#include "engine/physics/rigidbody.h"

namespace engine {

class CharacterJoint;

struct RaycastHit {
  Vec3 point{0, 0, 0};
  Vec3 normal{0, 0, 0};
  float distance = 0;
  Collider* collider = nullptr;

  Rigidbody* rigidbody() const { return collider ? collider->AttachedRigidbody() : nullptr; }
  Transform* transform() const { return collider ? &collider->transform() : nullptr; }
};

class PhysicsWorld final : public EngineService {
 public:
  // Longer rays are cut to this: a float ray of astronomic length would lose all precision
  // in the hit distance, and no scene is anywhere near this big.
  static constexpr float kMaxRayDistance = 10000.0f;
  // Passes the solver makes over the contacts and joints each step. What the game moves
  // freely is ragdolls and thrown props, which settle as well with six passes as with the
  // ten a careful simulation would make, at well over half the cost.
  static constexpr int kDefaultSolverIterations = 6;

  explicit PhysicsWorld(Engine& engine);
  ~PhysicsWorld() override;
  PhysicsWorld(const PhysicsWorld&) = delete;
  PhysicsWorld& operator=(const PhysicsWorld&) = delete;

  Vec3 Gravity() const;
  void SetGravity(const Vec3& gravity);
  int SolverIterations() const;
  // At least one.
  void SetSolverIterations(int iterations);

  // A body whose object is scaled has the shapes of its parts built again at the new scale.
  // Normally only those parts and bodies are put together again; switched off, each such
  // step re-reads the whole world's structure, as any other change does. The two end the
  // same to the bit, which is what the switch is there to show.
  void SetRescalesInPlace(bool inPlace);

  const LayerCollisionMatrix& LayerCollision() const;
  // Whether colliders on the two layers touch (solid contacts and trigger reports).
  void SetLayersCollide(int a, int b, bool collide);
  bool LayersCollide(int a, int b) const;

  // The nearest hit along the ray within `maxDistance` on a layer of `mask`. Trigger
  // colliders are passed through unless `hitTriggers`. `hit` may be null.
  bool Raycast(const Vec3& origin, const Vec3& direction, float maxDistance, LayerMask mask,
               RaycastHit* hit, bool hitTriggers = false);
  // Every collider the ray hits (the nearest point of each), nearest first, at most
  // `capacity` of them.
  int RaycastAll(const Vec3& origin, const Vec3& direction, float maxDistance, LayerMask mask,
                 RaycastHit* results, int capacity, bool hitTriggers = false);
  // Colliders touching the sphere or the box, in the order they were first enabled.
  int OverlapSphere(const Vec3& center, float radius, Collider** results, int capacity,
                    LayerMask mask = LayerMask::Everything(), bool hitTriggers = false);
  int OverlapBox(const Vec3& center, const Vec3& halfExtents, const Quat& rotation,
                 Collider** results, int capacity, LayerMask mask = LayerMask::Everything(),
                 bool hitTriggers = false);

  // Brings the simulation up to date with every transform now. Steps and queries do this
  // themselves; it is here for tools that read the world directly.
  void SyncTransforms();

  // Counts of what the world follows now (bodies waiting outside the simulation included;
  // joints only while connected), for tools and tests.
  int ColliderCount() const;
  int BodyCount() const;
  int JointCount() const;

 private:
  friend class Collider;
  friend class Rigidbody;
  friend class CharacterJoint;
  struct Impl;

  void Step(float dt);
  void DispatchTriggers();

  // Registration, from the components' own enable, disable and destroy calls.
  void AddCollider(Collider& c);
  void RemoveCollider(Collider& c);
  void ColliderDestroyed(Collider& c);
  void ColliderChanged(Collider& c);
  Rigidbody* OwnerOf(const Collider& c) const;
  void AddBody(Rigidbody& rb);
  void RemoveBody(Rigidbody& rb);
  void BodyChanged(Rigidbody& rb);
  void AddJoint(CharacterJoint& j);
  void RemoveJoint(CharacterJoint& j);
  void JointChanged(CharacterJoint& j);
  bool JointConnected(const CharacterJoint& j) const;

  // The rigid body's calls into the simulation.
  Vec3 BodyVelocity(const Rigidbody& rb) const;
  void SetBodyVelocity(Rigidbody& rb, const Vec3& v);
  Vec3 BodyAngularVelocity(const Rigidbody& rb) const;
  void SetBodyAngularVelocity(Rigidbody& rb, const Vec3& v);
  Vec3 BodyCenterOfMass(const Rigidbody& rb) const;
  void BodyAddForce(Rigidbody& rb, const Vec3& force, ForceMode mode);
  void BodyAddForceAt(Rigidbody& rb, const Vec3& force, const Vec3& at, ForceMode mode);
  void BodyAddTorque(Rigidbody& rb, const Vec3& torque, ForceMode mode);
  bool BodySleeping(const Rigidbody& rb) const;
  void BodySetSleeping(Rigidbody& rb, bool sleeping);

  Engine& _engine;
  std::unique_ptr<Impl> _impl;
  int _stepSystem = 0;
  int _triggerSystem = 0;
};

// The physics world of the current engine.
inline PhysicsWorld& Physics() { return Engine::Get().Service<PhysicsWorld>(); }

}  // namespace engine
