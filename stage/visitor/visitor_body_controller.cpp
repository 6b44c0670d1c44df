#include "stage/visitor/visitor_body_controller.h"

#include <algorithm>
#include <unordered_set>

#include "engine/anim/animator.h"
#include "engine/physics/character_joint.h"
#include "engine/physics/collider.h"
#include "engine/physics/physics_world.h"
#include "engine/physics/rigidbody.h"
#include "engine/services/mesh_slicer.h"
#include "stage/visitor/visitor.h"
#include "stage/visitor/visitor_renderer.h"

namespace dusk {

namespace {
void SetDynamic(engine::Rigidbody& body, bool dynamic) {
  body.SetIsKinematic(!dynamic);
  body.SetUseGravity(dynamic);
}
}  // namespace

void VisitorBodyController::FindRenderer() {
  if (VisitorRenderer* r = gameObject().GetComponentInChildren<VisitorRenderer>(true))
    _visitorRenderer = r->HandleAs<VisitorRenderer>();
}

void VisitorBodyController::Awake() {
  FindRenderer();
  // While the animation holds the bones they touch nothing, and a house runs hundreds of
  // visitors: their bodies stay out of the physics world until a blow lets them go.
  if (_bodyState == BodyStateType::Active && !_atRest) {
    FindBodies();
    SetBonesSimulated(false);
  }
}

engine::Rigidbody* VisitorBodyController::RootBone() const {
  VisitorRenderer* r = _visitorRenderer.Get();
  return r ? r->RootBone() : nullptr;
}

void VisitorBodyController::FindBodies() {
  if (_bodiesFound) return;
  _bodiesFound = true;
  if (!_visitorRenderer) FindRenderer();
  if (auto* own = gameObject().GetComponent<engine::Rigidbody>())
    _mainRigidbody = own->HandleAs<engine::Rigidbody>();
  engine::Rigidbody* root = RootBone();
  if (!root) return;
  engine::GameObject& skeleton = root->gameObject();
  for (engine::Rigidbody* body :
       skeleton.GetComponentsInChildren<engine::Rigidbody>(/*includeInactive=*/true))
    _boneRigidbodies.push_back(body->HandleAs<engine::Rigidbody>());
  for (engine::Collider* c :
       skeleton.GetComponentsInChildren<engine::Collider>(/*includeInactive=*/true))
    _boneColliders.push_back(c->HandleAs<engine::Collider>());
  for (engine::CharacterJoint* j :
       skeleton.GetComponentsInChildren<engine::CharacterJoint>(/*includeInactive=*/true))
    _boneJoints.push_back(j->HandleAs<engine::CharacterJoint>());
}

engine::Rigidbody* VisitorBodyController::MainRigidbody() {
  FindBodies();
  return _mainRigidbody.Get();
}

const std::vector<engine::Handle<engine::Rigidbody>>& VisitorBodyController::BoneRigidbodies() {
  FindBodies();
  return _boneRigidbodies;
}

void VisitorBodyController::SetBodyState(BodyStateType state) {
  FindBodies();
  WakeFromRest();
  _bodyState = state;
  // The visitor's own body only ever follows its transform: the running system moves it.
  if (engine::Rigidbody* own = _mainRigidbody.Get()) SetDynamic(*own, false);
  if (state != BodyStateType::Active) {
    // Held by its root, a passive body lets its limbs hang: a stabbed or carried visitor.
    LetGoBones(/*holdRoot=*/state == BodyStateType::Passive);
  } else {
    for (const engine::Handle<engine::Rigidbody>& h : _boneRigidbodies)
      if (engine::Rigidbody* bone = h.Get()) SetDynamic(*bone, false);
    SetBoneCollidersEnabled(false);
    SetBonesSimulated(false);
  }
  WatchUntilAtRest();
}

void VisitorBodyController::LetGoBones(bool holdRoot) {
  GroupBones();
  for (const engine::Handle<engine::Rigidbody>& h : _boneRigidbodies)
    if (engine::Rigidbody* bone = h.Get()) SetDynamic(*bone, true);
  if (holdRoot)
    if (engine::Rigidbody* root = RootBone()) SetDynamic(*root, false);
  SetBoneCollidersEnabled(true);
  if (!_bonesSimulated) {
    SetBonesSimulated(true);
    if (engine::Rigidbody* own = _mainRigidbody.Get()) CarryBones(*own);
  }
}

void VisitorBodyController::GroupBones() {
  // Zero is no group at all; a counter that came round to it skips it.
  static uint32_t lastGroup = 0;
  if (_collisionGroup == 0) {
    if (++lastGroup == 0) ++lastGroup;
    _collisionGroup = lastGroup;
  }
  for (const engine::Handle<engine::Rigidbody>& h : _boneRigidbodies)
    if (engine::Rigidbody* bone = h.Get()) bone->SetCollisionGroup(_collisionGroup);
}

void VisitorBodyController::GroupHalf(engine::GameObject* half, uint32_t group) {
  if (!half) return;
  for (engine::Rigidbody* body : half->GetComponentsInChildren<engine::Rigidbody>(true))
    body->SetCollisionGroup(group);
}

void VisitorBodyController::SetBonesSimulated(bool simulated) {
  _bonesSimulated = simulated;
  // Out of the physics world the bones are only seen, and a run that draws nothing need not
  // pose them; the bodies take them over in the pose the animation has got to.
  VisitorRenderer* visual = _visitorRenderer.Get();
  engine::Animator* animator = visual ? visual->GetAnimator() : nullptr;
  if (animator && simulated) animator->SetCullingMode(engine::AnimatorCullingMode::AlwaysAnimate);
  // Joints out before the bodies they hold and back in after them, so none is ever left
  // holding nothing.
  if (!simulated)
    for (const engine::Handle<engine::CharacterJoint>& h : _boneJoints)
      if (engine::CharacterJoint* j = h.Get()) j->SetEnabled(false);
  for (const engine::Handle<engine::Rigidbody>& h : _boneRigidbodies)
    if (engine::Rigidbody* bone = h.Get()) bone->SetEnabled(simulated);
  if (simulated)
    for (const engine::Handle<engine::CharacterJoint>& h : _boneJoints)
      if (engine::CharacterJoint* j = h.Get()) j->SetEnabled(true);
  if (animator && !simulated)
    animator->SetCullingMode(engine::AnimatorCullingMode::CullUpdateTransforms);
}

void VisitorBodyController::CarryBones(const engine::Rigidbody& own) {
  // The bones come into the simulation still; let go, they go on as the body carried them.
  const engine::Vec3 linear = own.Velocity();
  const engine::Vec3 angular = own.AngularVelocity();
  const engine::Vec3 centre = own.transform().Position();
  for (const engine::Handle<engine::Rigidbody>& h : _boneRigidbodies) {
    engine::Rigidbody* bone = h.Get();
    if (!bone || bone->IsKinematic()) continue;
    bone->SetVelocity(linear + glm::cross(angular, bone->transform().Position() - centre));
    bone->SetAngularVelocity(angular);
  }
}

void VisitorBodyController::SetBoneCollidersEnabled(bool enabled) {
  for (const engine::Handle<engine::Collider>& h : _boneColliders)
    if (engine::Collider* c = h.Get()) c->SetEnabled(enabled);
}

void VisitorBodyController::AddForce(const engine::Vec3& force) {
  if (_atRest) {
    WakeFromRest();
    WatchUntilAtRest();
  }
  if (engine::Rigidbody* root = RootBone()) root->AddForce(force, engine::ForceMode::Impulse);
}

void VisitorBodyController::OnEnable() {
  // Shown again after being hidden mid-fall: the watch stopped with the object.
  if (!_restWatch.IsRunning()) WatchUntilAtRest();
}

bool VisitorBodyController::MayComeToRest() const {
  if (_bodyState != BodyStateType::Ragdoll || _atRest) return false;
  const auto* visitor = gameObject().GetComponent<Visitor>();
  return !visitor || !visitor->IsAlive();
}

void VisitorBodyController::WatchUntilAtRest() {
  _restWatch.Stop();
  if (!MayComeToRest() || !gameObject().ActiveInHierarchy()) return;
  _restWatch = engine::StartRoutine(*this, RestWhenStill());
}

float VisitorBodyController::RootHeight() const {
  const engine::Rigidbody* root = RootBone();
  return root ? root->transform().Position().y : transform().Position().y;
}

bool VisitorBodyController::LiesStill() const {
  for (const engine::Handle<engine::Rigidbody>& h : _boneRigidbodies) {
    const engine::Rigidbody* bone = h.Get();
    if (!bone || !bone->IsActiveAndEnabled() || bone->IsKinematic() || bone->IsSleeping())
      continue;
    if (glm::length(bone->Velocity()) >= kStillSpeed ||
        glm::length(bone->AngularVelocity()) >= kStillTurnSpeed)
      return false;
  }
  return true;
}

engine::Routine VisitorBodyController::RestWhenStill() {
  const float fellFrom = RootHeight();
  float stillFor = 0;
  float fallenFor = 0;
  while (MayComeToRest()) {
    co_await engine::WaitForSeconds(kRestCheckSeconds);
    if (!MayComeToRest()) co_return;
    stillFor = LiesStill() ? stillFor + kRestCheckSeconds : 0.0f;
    fallenFor += kRestCheckSeconds;
    // Compared with a little slack: the sum of quarters is exact, but a changed check
    // interval need not be.
    if (stillFor >= kRestAfterSeconds - 1e-4f || fallenFor >= kRestLatestSeconds - 1e-4f ||
        RootHeight() < fellFrom - kLostDepth) {
      LayToRest();
      co_return;
    }
  }
}

void VisitorBodyController::LayToRest() {
  const std::vector<VisitorBodyController*> inside = DeadLyingInside();
  _atRest = true;
  SetBonesSimulated(false);
  // Those lying still in it come to rest with it, where they lie, rather than being thrown
  // up out of its volumes; one still moving meets them as it would meet any rested body.
  for (VisitorBodyController* other : inside)
    if (other->MayComeToRest() && other->LiesStill()) other->LayToRest();
}

std::vector<VisitorBodyController*> VisitorBodyController::DeadLyingInside() const {
  std::vector<VisitorBodyController*> inside;
  if (_collisionGroup == 0) return inside;
  constexpr int kMost = 32;
  engine::Collider* found[kMost];
  engine::PhysicsWorld& physics = engine::Physics();
  for (const engine::Handle<engine::Collider>& h : _boneColliders) {
    const engine::Collider* c = h.Get();
    if (!c || !c->IsActiveAndEnabled() || c->IsTrigger()) continue;
    const engine::Transform& t = c->transform();
    const engine::Vec3 scale = glm::abs(t.LossyScale());
    int n = 0;
    if (const auto* box = dynamic_cast<const engine::BoxCollider*>(c))
      n = physics.OverlapBox(c->WorldCenter(), 0.5f * box->Size() * scale, t.Rotation(), found,
                             kMost);
    else if (const auto* sphere = dynamic_cast<const engine::SphereCollider*>(c))
      n = physics.OverlapSphere(c->WorldCenter(),
                                sphere->Radius() * std::max({scale.x, scale.y, scale.z}), found,
                                kMost);
    for (int i = 0; i < n; ++i) {
      const engine::Rigidbody* rb = found[i]->AttachedRigidbody();
      if (!rb || !rb->IsActiveAndEnabled() || rb->IsKinematic() || rb->CollisionGroup() == 0 ||
          rb->CollisionGroup() == _collisionGroup)
        continue;
      auto* other = rb->gameObject().GetComponentInParent<VisitorBodyController>();
      if (other && other != this && std::find(inside.begin(), inside.end(), other) == inside.end())
        inside.push_back(other);
    }
  }
  return inside;
}

void VisitorBodyController::WakeFromRest() {
  if (!_atRest) return;
  _atRest = false;
  SetBonesSimulated(true);
}

engine::Rigidbody* VisitorBodyController::FindHalfRoot(engine::GameObject& half) {
  engine::Rigidbody* body = half.GetComponentInChildren<engine::Rigidbody>(true);
  std::unordered_set<const engine::Rigidbody*> seen;
  while (body && seen.insert(body).second) {
    const auto* joint = body->gameObject().GetComponent<engine::CharacterJoint>();
    engine::Rigidbody* next = joint ? joint->ConnectedBody() : nullptr;
    if (!next) break;
    body = next;
  }
  return body;
}

void VisitorBodyController::PushHalvesApart(engine::GameObject* positive,
                                            engine::GameObject* negative,
                                            const engine::Vec3& normal) {
  if (negative)
    if (engine::Rigidbody* root = FindHalfRoot(*negative))
      root->AddForce(-kCutImpulse * normal, engine::ForceMode::Impulse);
  if (positive)
    if (engine::Rigidbody* root = FindHalfRoot(*positive))
      root->AddForce(kCutImpulse * normal, engine::ForceMode::Impulse);
}

void VisitorBodyController::Cut(engine::GameObject& cutter) {
  FindBodies();
  WakeFromRest();
  LetGoBones(/*holdRoot=*/false);
  _bodyState = BodyStateType::Ragdoll;
  _cutNormal = cutter.transform().Forward();
  WatchUntilAtRest();

  VisitorRenderer* visual = _visitorRenderer.Get();
  engine::MeshSlicer* slicer = visual ? visual->CharacterSlicer() : nullptr;
  if (!slicer) return;  // nothing to cut with: the body falls whole
  const engine::Vec3 point = transform().Position() + engine::Vec3(0, kCutHeight, 0);
  const engine::Vec3 normal = _cutNormal;
  const uint32_t group = _collisionGroup;
  // The halves come later; they outlive the visitor's own parts if need be, so the push
  // needs nothing of this controller.
  slicer->Slice(engine::SlicePlane::FromPointNormal(point, normal),
                [normal, group](const engine::SliceResult& halves) {
                  GroupHalf(halves.positive.Get(), group);
                  GroupHalf(halves.negative.Get(), group);
                  PushHalvesApart(halves.positive.Get(), halves.negative.Get(), normal);
                });
}

}  // namespace dusk
