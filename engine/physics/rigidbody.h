#pragma once
// A rigid body makes its object and the colliders on it and below it one moving body. A
// kinematic body follows its transform (game code moves it, the simulation pushes others
// out of its way); a dynamic body is moved by the simulation, which writes its pose back to
// the transform after each physics step. Moving a dynamic body's transform by hand puts it
// there, keeping its velocity.
#include <cstdint>

#include "engine/core/math.h"
#include "engine/core/object.h"
#include "engine/resources/archive.h"

namespace engine {

class PhysicsWorld;

namespace detail {
struct BodyState;
}

enum class ForceMode {
  Force,           // mass * distance / s^2, spread over the next physics step
  Acceleration,    // distance / s^2 whatever the mass, over the next step
  Impulse,         // mass * distance / s, at once
  VelocityChange,  // distance / s whatever the mass, at once
};

// Axes the simulation may not move or turn the body along (world axes).
enum RigidbodyConstraints : uint32_t {
  kFreezeNone = 0,
  kFreezePositionX = 1u << 1,
  kFreezePositionY = 1u << 2,
  kFreezePositionZ = 1u << 3,
  kFreezeRotationX = 1u << 4,
  kFreezeRotationY = 1u << 5,
  kFreezeRotationZ = 1u << 6,
  kFreezePosition = kFreezePositionX | kFreezePositionY | kFreezePositionZ,
  kFreezeRotation = kFreezeRotationX | kFreezeRotationY | kFreezeRotationZ,
  kFreezeAll = kFreezePosition | kFreezeRotation,
};

class Rigidbody final : public Component {
 public:
  float Mass() const { return _mass; }
  // Masses at or below zero are refused: a body that must not move is kinematic.
  void SetMass(float mass);
  // Share of the velocity lost per second: each step keeps 1 / (1 + drag * step).
  float Drag() const { return _drag; }
  void SetDrag(float drag);
  float AngularDrag() const { return _angularDrag; }
  void SetAngularDrag(float drag);
  bool UseGravity() const { return _useGravity; }
  void SetUseGravity(bool use);
  bool IsKinematic() const { return _isKinematic; }
  void SetIsKinematic(bool kinematic);
  uint32_t Constraints() const { return _constraints; }
  void SetConstraints(uint32_t constraints);
  // Bodies of two different non-zero groups pass through each other; a body still meets
  // colliders without a body, bodies without a group and the bodies of its own group. A
  // crowd's dead, one group each, fall across one another rather than heaping into piles
  // the solver cannot settle, while each keeps its own limbs apart. Not saved: a group is
  // handed out while the game runs.
  uint32_t CollisionGroup() const { return _collisionGroup; }
  void SetCollisionGroup(uint32_t group);
  // Sweeps fast bodies against what they would pass through in one step.
  bool Continuous() const { return _continuous; }
  void SetContinuous(bool continuous);

  // World units per second. A kinematic body reports the speed it was moved at.
  Vec3 Velocity() const;
  void SetVelocity(const Vec3& velocity);
  // Radians per second about world axes.
  Vec3 AngularVelocity() const;
  void SetAngularVelocity(const Vec3& velocity);
  Vec3 WorldCenterOfMass() const;

  // Forces act on dynamic bodies only; on a kinematic or disabled body they do nothing.
  void AddForce(const Vec3& force, ForceMode mode = ForceMode::Force);
  void AddForceAtPosition(const Vec3& force, const Vec3& worldPosition,
                          ForceMode mode = ForceMode::Force);
  void AddTorque(const Vec3& torque, ForceMode mode = ForceMode::Force);
  // A push away from `center` that falls off linearly to nothing at `radius` (no fall-off
  // for a radius of 0). `upwardsModifier` moves the centre down for the direction only, so
  // the push lifts the body as well.
  void AddExplosionForce(float force, const Vec3& center, float radius,
                         float upwardsModifier = 0.0f, ForceMode mode = ForceMode::Force);

  bool IsSleeping() const;
  void WakeUp();
  void Sleep();

  void OnEnable() override;
  void OnDisable() override;
  void OnDestroy() override;

  void Serialize(Archive& ar);

 private:
  friend class PhysicsWorld;
  void PropertiesChanged();

  float _mass = 1.0f;
  float _drag = 0.0f;
  float _angularDrag = 0.05f;
  bool _useGravity = true;
  bool _isKinematic = false;
  bool _continuous = false;
  uint32_t _constraints = kFreezeNone;
  uint32_t _collisionGroup = 0;
  // Kept while the body is out of the simulation, so disabling and enabling keeps motion.
  Vec3 _velocity{0, 0, 0};
  Vec3 _angularVelocity{0, 0, 0};

  PhysicsWorld* _world = nullptr;
  detail::BodyState* _state = nullptr;
  uint64_t _serial = 0;
};

}  // namespace engine
