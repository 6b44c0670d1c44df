#pragma once
// A ball-and-socket joint with a twist range and a swing cone, the joint of a ragdoll limb.
// It sits on the limb (which carries a Rigidbody) and names the body it hangs from; without
// one the limb hangs from a fixed point in the world. The anchor and the axes are in the
// limb's own space: the limb twists about `axis` and swings about `swingAxis` (swing 1) and
// their cross product (swing 2). Where the anchor lies on the connected body is taken once,
// from the poses when the joint first connects.
#include "engine/core/handle.h"
#include "engine/core/math.h"
#include "engine/core/object.h"
#include "engine/resources/archive.h"

namespace engine {

class PhysicsWorld;
class Rigidbody;

namespace detail {
struct JointState;
}

class CharacterJoint final : public Component {
 public:
  Rigidbody* ConnectedBody() const;
  void SetConnectedBody(Rigidbody* body);
  const Vec3& Anchor() const { return _anchor; }
  void SetAnchor(const Vec3& anchor);
  const Vec3& Axis() const { return _axis; }
  void SetAxis(const Vec3& axis);
  const Vec3& SwingAxis() const { return _swingAxis; }
  void SetSwingAxis(const Vec3& axis);
  // Degrees. The twist range runs from low to high; the swings are symmetric cones, and the
  // first swing stays below 90 degrees.
  float LowTwistLimit() const { return _lowTwistLimit; }
  float HighTwistLimit() const { return _highTwistLimit; }
  void SetTwistLimits(float low, float high);
  float Swing1Limit() const { return _swing1Limit; }
  float Swing2Limit() const { return _swing2Limit; }
  void SetSwingLimits(float swing1, float swing2);
  // Whether the two bodies still collide with each other (they do not by default).
  bool EnableCollision() const { return _enableCollision; }
  void SetEnableCollision(bool enable);

  // True while the joint holds its bodies together in the simulation.
  bool IsConnected() const;

  void OnEnable() override;
  void OnDisable() override;
  void OnDestroy() override;

  void Serialize(Archive& ar);

 private:
  friend class PhysicsWorld;
  void JointChanged(bool connectionMoved);

  Handle<Rigidbody> _connectedBody;
  Vec3 _anchor{0, 0, 0};
  Vec3 _axis{1, 0, 0};
  Vec3 _swingAxis{0, 1, 0};
  float _lowTwistLimit = -20.0f;
  float _highTwistLimit = 70.0f;
  float _swing1Limit = 40.0f;
  float _swing2Limit = 40.0f;
  bool _enableCollision = false;

  // The joint frame in the connected body's object space, fixed at first connection.
  bool _hasConnectedFrame = false;
  Vec3 _connectedAnchor{0, 0, 0};
  Quat _connectedRotation{1, 0, 0, 0};

  PhysicsWorld* _world = nullptr;
  detail::JointState* _state = nullptr;
};

}  // namespace engine
