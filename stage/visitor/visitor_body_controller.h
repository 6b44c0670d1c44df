#pragma once
// A visitor's physical body: the rigid bodies of its bones, joined by character joints. While
// the visitor lives they follow the animation (kinematic); a killing blow lets them fall as
// a ragdoll, lets the limbs hang from a held root bone, or cuts the body in two.
//
// The bones' colliders are switched on only once the body is no longer held by the
// animation: until then the capsule of the visitor is its only volume, so trigger volumes
// and overlap tests see one visitor once, not each of its limbs.
#include <vector>

#include "engine/core/handle.h"
#include "engine/core/math.h"
#include "engine/core/object.h"
#include "stage/monster/attack_types.h"

namespace engine {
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

  void SetBodyState(BodyStateType state);
  BodyStateType BodyState() const { return _bodyState; }
  // IVictimBodyController
  void AddForce(const engine::Vec3& force) override;
  void SetRagdoll() override { SetBodyState(BodyStateType::Ragdoll); }
  // Cuts the body in two along the plane through the cutter's forward axis, 2 units above
  // the visitor's feet, and pushes the halves apart once the slicer has made them.
  void Cut(engine::GameObject& cutter);

  const engine::Vec3& CutNormal() const { return _cutNormal; }
  engine::Rigidbody* MainRigidbody();
  // The root bone's body and every one below it, inactive ones too.
  const std::vector<engine::Handle<engine::Rigidbody>>& BoneRigidbodies();
  engine::Rigidbody* RootBone() const;

  // The body of a half that follows its joints to the one that hangs from nothing; null for
  // a half without rigid bodies. Joints that loop back are cut short.
  static engine::Rigidbody* FindHalfRoot(engine::GameObject& half);

  void Awake() override;

 private:
  void FindBodies();
  void SetBoneCollidersEnabled(bool enabled);
  static void PushHalvesApart(engine::GameObject* positive, engine::GameObject* negative,
                              const engine::Vec3& normal);

  engine::Handle<engine::Rigidbody> _mainRigidbody;
  std::vector<engine::Handle<engine::Rigidbody>> _boneRigidbodies;
  std::vector<engine::Handle<engine::Collider>> _boneColliders;
  bool _bodiesFound = false;
  engine::Handle<VisitorRenderer> _visitorRenderer;
  engine::Vec3 _cutNormal{0, 0, 0};
  BodyStateType _bodyState = BodyStateType::Active;
};

}  // namespace dusk
