/*
 * Holds a body's physical settings and velocities and passes changes and pushes on to the physics
 * world. OnEnable looks the world up and hands the body over; from then on a non-null _state marks
 * a body that is in the simulation. Velocity calls go to the world while _state is set and to the
 * stored members otherwise, whereas pushes and sleep requests without _state are dropped. Property
 * setters write the member first and then tell the world through PropertiesChanged.
 */
#include "engine/physics/rigidbody.h"

#include <cmath>

#include "engine/core/engine.h"
#include "engine/core/format.h"
#include "engine/core/log.h"
#include "engine/physics/physics_world.h"

namespace engine {

namespace {

bool Finite(float v) { return std::isfinite(v); }
bool Finite(const Vec3& v) { return Finite(v.x) && Finite(v.y) && Finite(v.z); }

// A NaN or infinite push would poison the whole simulation island it touches.
bool RefuseNonFinite(const Vec3& v, const char* what) {
  if (Finite(v)) return false;
  Log::Warning(Format("Rigidbody: ignoring a {0} that is not a finite number", what));
  return true;
}

}  // namespace

void Rigidbody::SetMass(float mass) {
  // Written as !(mass > 0) so that NaN, which fails every ordered comparison, is refused along
  // with zero and negatives; positive infinity needs the second test.
  if (!(mass > 0.0f) || !Finite(mass)) {
    Log::Warning(Format("Rigidbody: mass must be above 0, got {0}; keeping {1}", mass, _mass));
    return;
  }
  _mass = mass;
  PropertiesChanged();
}

void Rigidbody::SetDrag(float drag) {
  // max alone would let positive infinity through, so a non-finite drag is turned into 0 first; a
  // drag of -2 ends as 0 too.
  _drag = Finite(drag) ? std::max(0.0f, drag) : 0.0f;
  PropertiesChanged();
}

void Rigidbody::SetAngularDrag(float drag) {
  _angularDrag = Finite(drag) ? std::max(0.0f, drag) : 0.0f;
  PropertiesChanged();
}

void Rigidbody::SetUseGravity(bool use) {
  if (_useGravity == use) return;
  _useGravity = use;
  PropertiesChanged();
}

void Rigidbody::SetIsKinematic(bool kinematic) {
  if (_isKinematic == kinematic) return;
  _isKinematic = kinematic;
  PropertiesChanged();
}

void Rigidbody::SetConstraints(uint32_t constraints) {
  // Bits outside the six axis flags are dropped: 0x83 becomes 0x02, which is kFreezePositionX.
  _constraints = constraints & kFreezeAll;
  PropertiesChanged();
}

void Rigidbody::SetCollisionGroup(uint32_t group) {
  if (_collisionGroup == group) return;
  _collisionGroup = group;
  PropertiesChanged();
}

void Rigidbody::SetContinuous(bool continuous) {
  if (_continuous == continuous) return;
  _continuous = continuous;
  PropertiesChanged();
}

Vec3 Rigidbody::Velocity() const { return _state ? _world->BodyVelocity(*this) : _velocity; }

void Rigidbody::SetVelocity(const Vec3& velocity) {
  if (RefuseNonFinite(velocity, "velocity")) return;
  // Out of the simulation the value is kept for a dynamic body and dropped for a kinematic one.
  if (_state) {
    _world->SetBodyVelocity(*this, velocity);
  } else if (!_isKinematic) {
    _velocity = velocity;
  }
}

Vec3 Rigidbody::AngularVelocity() const {
  return _state ? _world->BodyAngularVelocity(*this) : _angularVelocity;
}

void Rigidbody::SetAngularVelocity(const Vec3& velocity) {
  if (RefuseNonFinite(velocity, "angular velocity")) return;
  if (_state) {
    _world->SetBodyAngularVelocity(*this, velocity);
  } else if (!_isKinematic) {
    _angularVelocity = velocity;
  }
}

Vec3 Rigidbody::WorldCenterOfMass() const {
  return _state ? _world->BodyCenterOfMass(*this) : transform().Position();
}

void Rigidbody::AddForce(const Vec3& force, ForceMode mode) {
  // The state and kinematic tests come first, so a push that would do nothing anyway logs no
  // warning about its value.
  if (!_state || _isKinematic || RefuseNonFinite(force, "force")) return;
  _world->BodyAddForce(*this, force, mode);
}

void Rigidbody::AddForceAtPosition(const Vec3& force, const Vec3& worldPosition, ForceMode mode) {
  if (!_state || _isKinematic || RefuseNonFinite(force, "force") ||
      RefuseNonFinite(worldPosition, "force position"))
    return;
  _world->BodyAddForceAt(*this, force, worldPosition, mode);
}

void Rigidbody::AddTorque(const Vec3& torque, ForceMode mode) {
  if (!_state || _isKinematic || RefuseNonFinite(torque, "torque")) return;
  _world->BodyAddTorque(*this, torque, mode);
}

void Rigidbody::AddExplosionForce(float force, const Vec3& center, float radius,
                                  float upwardsModifier, ForceMode mode) {
  if (!_state || _isKinematic) return;
  if (!Finite(force) || !Finite(radius) || !Finite(upwardsModifier) ||
      RefuseNonFinite(center, "explosion centre")) {
    Log::Warning("Rigidbody: ignoring an explosion with a value that is not a finite number");
    return;
  }
  // Strength uses the distance to the true centre, direction the lowered one. With force 100,
  // radius 10, a body 4 units to the side and upwardsModifier 3, the falloff is 0.6 and the
  // direction (4, 3) / 5, so the push of 60 splits into 48 sideways and 36 up.
  const Vec3 body = WorldCenterOfMass();
  const float distance = glm::length(body - center);
  if (radius > 0.0f && distance > radius) return;
  const float falloff = radius > 0.0f ? 1.0f - distance / radius : 1.0f;
  Vec3 dir = body - (center - kUp * upwardsModifier);
  const float len = glm::length(dir);
  // A body at the very centre of the blast goes straight up.
  dir = len > 1e-6f ? dir / len : kUp;
  _world->BodyAddForce(*this, dir * (force * falloff), mode);
}

bool Rigidbody::IsSleeping() const { return _state && _world->BodySleeping(*this); }

void Rigidbody::WakeUp() {
  if (_state) _world->BodySetSleeping(*this, false);
}

void Rigidbody::Sleep() {
  if (_state) _world->BodySetSleeping(*this, true);
}

void Rigidbody::OnEnable() {
  _world = &gameObject().GetEngine().Service<PhysicsWorld>();
  _world->AddBody(*this);
}

void Rigidbody::OnDisable() {
  // _world keeps pointing at the world after this, which is why other methods test _state to learn
  // whether the body is simulated.
  if (_world) _world->RemoveBody(*this);
}

void Rigidbody::OnDestroy() {
  if (_world && _state) _world->RemoveBody(*this);
}

void Rigidbody::Serialize(Archive& ar) {
  ar.Field("mass", _mass);
  ar.Field("drag", _drag);
  ar.Field("angularDrag", _angularDrag);
  ar.Field("useGravity", _useGravity);
  ar.Field("isKinematic", _isKinematic);
  ar.Field("continuous", _continuous);
  ar.Field("constraints", _constraints);
  if (ar.IsReading()) {
    // Reading writes straight into the members, past the setters, so their limits are applied
    // again here. The previous mass is already overwritten, hence the fallback to 1.
    if (!(_mass > 0.0f) || !Finite(_mass)) {
      Log::Warning(Format("Rigidbody: mass must be above 0, got {0}; using 1", _mass));
      _mass = 1.0f;
    }
    _drag = Finite(_drag) ? std::max(0.0f, _drag) : 0.0f;
    _angularDrag = Finite(_angularDrag) ? std::max(0.0f, _angularDrag) : 0.0f;
    _constraints &= kFreezeAll;
    PropertiesChanged();
  }
}

void Rigidbody::PropertiesChanged() {
  // Before the first OnEnable there is no world to tell; the members simply hold the new values.
  if (_world && _state) _world->BodyChanged(*this);
}

}  // namespace engine
