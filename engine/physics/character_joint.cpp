/*
 * Keeps the authored settings of a joint and tells the physics world when they change. Setters
 * store a value and call JointChanged, which marks the joint for a rebuild before the next step or
 * query. The world sets _state while the joint is registered, from OnEnable to OnDisable; without
 * it a change touches the fields alone.
 */
#include "engine/physics/character_joint.h"

#include <cmath>

#include "engine/core/engine.h"
#include "engine/core/format.h"
#include "engine/core/log.h"
#include "engine/physics/physics_world.h"
#include "engine/physics/rigidbody.h"

namespace engine {

namespace {

float FiniteOr(float v, float fallback) { return std::isfinite(v) ? v : fallback; }

}  // namespace

Rigidbody* CharacterJoint::ConnectedBody() const { return _connectedBody.Get(); }

void CharacterJoint::SetConnectedBody(Rigidbody* body) {
  if (body == _connectedBody.Get()) return;
  if (body && &body->gameObject() == &gameObject()) {
    Log::Warning(Format("CharacterJoint on \"{0}\": a body cannot be jointed to itself",
                        gameObject().Name()));
    return;
  }
  _connectedBody = body ? body->HandleAs<Rigidbody>() : Handle<Rigidbody>();
  JointChanged(true);
}

void CharacterJoint::SetAnchor(const Vec3& anchor) {
  _anchor = anchor;
  JointChanged(true);
}

void CharacterJoint::SetAxis(const Vec3& axis) {
  _axis = axis;
  JointChanged(true);
}

void CharacterJoint::SetSwingAxis(const Vec3& axis) {
  _swingAxis = axis;
  JointChanged(true);
}

// Low and high may come in either order: the rebuild sorts them and clamps each to -180..180. The
// defaults -20 and 70 become a frame turned by 25 degrees with 45 degrees of twist each way.
void CharacterJoint::SetTwistLimits(float low, float high) {
  _lowTwistLimit = FiniteOr(low, _lowTwistLimit);
  _highTwistLimit = FiniteOr(high, _highTwistLimit);
  JointChanged(false);
}

void CharacterJoint::SetSwingLimits(float swing1, float swing2) {
  _swing1Limit = FiniteOr(swing1, _swing1Limit);
  _swing2Limit = FiniteOr(swing2, _swing2Limit);
  JointChanged(false);
}

void CharacterJoint::SetEnableCollision(bool enable) {
  if (_enableCollision == enable) return;
  // The flag is read when the constraint enters the world, so a change has to rebuild it.
  _enableCollision = enable;
  JointChanged(false);
}

// Resolves pending changes first, so the answer is current. It is also true for a joint kept ready
// between two kinematic bodies, as only the constraint's existence is checked.
bool CharacterJoint::IsConnected() const {
  return _world && _state && _world->JointConnected(*this);
}

void CharacterJoint::OnEnable() {
  _world = &gameObject().GetEngine().Service<PhysicsWorld>();
  _world->AddJoint(*this);
}

void CharacterJoint::OnDisable() {
  if (_world) _world->RemoveJoint(*this);
}

void CharacterJoint::OnDestroy() {
  if (_world && _state) _world->RemoveJoint(*this);
}

void CharacterJoint::Serialize(Archive& ar) {
  ar.Field("connectedBody", _connectedBody);
  ar.Field("anchor", _anchor);
  ar.Field("axis", _axis);
  ar.Field("swingAxis", _swingAxis);
  ar.Field("lowTwistLimit", _lowTwistLimit);
  ar.Field("highTwistLimit", _highTwistLimit);
  ar.Field("swing1Limit", _swing1Limit);
  ar.Field("swing2Limit", _swing2Limit);
  ar.Field("enableCollision", _enableCollision);
  if (ar.IsReading()) JointChanged(true);
}

void CharacterJoint::JointChanged(bool connectionMoved) {
  // A new anchor or partner means the frame on the connected body is taken afresh.
  if (connectionMoved) _hasConnectedFrame = false;
  if (_world && _state) _world->JointChanged(*this);
}

}  // namespace engine
