#pragma once
// A visitor's physical body: the rigid bodies of its bones, joined by character joints. While
// the visitor lives they follow the animation (kinematic); a killing blow lets them fall as
// a ragdoll, lets the limbs hang from a held root bone, or cuts the body in two.
//
// The bones' bodies, joints and colliders come into the physics world only once the body is
// no longer held by the animation: until then the capsule of the visitor is its only volume,
// so trigger volumes and overlap tests see one visitor once, not each of its limbs, and the
// world does not follow six bones of every running visitor. Let go, the bones go on at the
// speed the visitor's own body was carried at.
//
// The dead lie where they fell until their wave goes, and a busy house piles them up: a
// pile that a newcomer keeps falling onto never rests, and the solver would push every body
// in it each step. So a dead visitor's fallen body that has lain still for a moment is laid
// to rest: its bones stop being simulated and their colliders stay where they are as fixed
// volumes that later bodies fall onto; one that has not come to lie still a few seconds
// after it fell is laid to rest as it lies. A body that falls far below where it fell (thrown
// off the floor) is laid to rest too. Any later change of body state wakes it up again.
#include <vector>

#include "engine/core/handle.h"
#include "engine/core/math.h"
#include "engine/core/object.h"
#include "engine/routine/routine_runner.h"
#include "stage/monster/attack_types.h"

namespace engine {
class CharacterJoint;
class Collider;
class Rigidbody;
}  // namespace engine

namespace dusk {

class VisitorRenderer;

enum class BodyStateType : int32_t { Active = 0, Passive = 1, Ragdoll = 2 };

class VisitorBodyController final : public engine::Component, public IVictimBodyController {
 public:
  // How hard each half of a cut body is pushed apart along the cut's normal.
  static constexpr float kCutImpulse = 500.0f;
  // The cut passes this far above the visitor's feet.
  static constexpr float kCutHeight = 2.0f;
  // A dead body whose bones all move slower than these for kRestAfterSeconds is laid to
  // rest. The limits are those the simulation puts bodies to sleep at; time runs in game
  // seconds, looked at every kRestCheckSeconds.
  static constexpr float kStillSpeed = 0.2f;       // m/s
  static constexpr float kStillTurnSpeed = 0.25f;  // rad/s
  static constexpr float kRestAfterSeconds = 1.0f;
  static constexpr float kRestCheckSeconds = 0.25f;
  // A body in a pile that newcomers keep falling onto, or one held up between two others,
  // may never lie still by those limits; after this long it is laid to rest as it lies.
  static constexpr float kRestLatestSeconds = 3.0f;
  // Fallen this far below where it started to fall, a body is out of sight for good.
  static constexpr float kLostDepth = 30.0f;

  void SetBodyState(BodyStateType state);
  BodyStateType BodyState() const { return _bodyState; }
  // IVictimBodyController
  void AddForce(const engine::Vec3& force) override;
  void SetRagdoll() override { SetBodyState(BodyStateType::Ragdoll); }
  // Cuts the body in two along the plane through the cutter's forward axis, 2 units above
  // the visitor's feet, and pushes the halves apart once the slicer has made them.
  void Cut(engine::GameObject& cutter);

  const engine::Vec3& CutNormal() const { return _cutNormal; }
  // Whether the fallen body is laid to rest (its bones no longer simulated).
  bool IsAtRest() const { return _atRest; }
  engine::Rigidbody* MainRigidbody();
  // The root bone's body and every one below it, inactive ones too.
  const std::vector<engine::Handle<engine::Rigidbody>>& BoneRigidbodies();
  engine::Rigidbody* RootBone() const;

  // The body of a half that follows its joints to the one that hangs from nothing; null for
  // a half without rigid bodies. Joints that loop back are cut short.
  static engine::Rigidbody* FindHalfRoot(engine::GameObject& half);

  void Awake() override;
  void OnEnable() override;

 private:
  void FindBodies();
  void FindRenderer();
  void SetBoneCollidersEnabled(bool enabled);
  // Bone bodies and joints in or out of the physics world.
  void SetBonesSimulated(bool simulated);
  // Every bone dynamic (the root held kinematic if asked), grouped, its collider on, in the
  // simulation: what a ragdoll, a hanging body and a cut have in common.
  void LetGoBones(bool holdRoot);
  // Gives the bones just let go the motion of the visitor's own body.
  void CarryBones(const engine::Rigidbody& own);
  // A fallen body of the dead is watched until it lies still; a living one (a stabbed
  // survivor running limp) is not.
  bool MayComeToRest() const;
  void WatchUntilAtRest();
  engine::Routine RestWhenStill();
  bool LiesStill() const;
  float RootHeight() const;
  void LayToRest();
  // Other dead lying still inside this body's volumes: they fell through it while both
  // moved, and once its volumes stand fixed they would be thrown out of them.
  std::vector<VisitorBodyController*> DeadLyingInside() const;
  void WakeFromRest();
  static void PushHalvesApart(engine::GameObject* positive, engine::GameObject* negative,
                              const engine::Vec3& normal);
  // A body let go takes a collision group of its own, its halves after a cut too: its limbs
  // meet each other and the house, never the limbs of the other bodies falling about.
  void GroupBones();
  static void GroupHalf(engine::GameObject* half, uint32_t group);

  engine::Handle<engine::Rigidbody> _mainRigidbody;
  std::vector<engine::Handle<engine::Rigidbody>> _boneRigidbodies;
  std::vector<engine::Handle<engine::Collider>> _boneColliders;
  std::vector<engine::Handle<engine::CharacterJoint>> _boneJoints;
  engine::RoutineHandle _restWatch;
  bool _atRest = false;
  bool _bonesSimulated = true;
  bool _bodiesFound = false;
  engine::Handle<VisitorRenderer> _visitorRenderer;
  engine::Vec3 _cutNormal{0, 0, 0};
  uint32_t _collisionGroup = 0;
  BodyStateType _bodyState = BodyStateType::Active;
};

}  // namespace dusk
