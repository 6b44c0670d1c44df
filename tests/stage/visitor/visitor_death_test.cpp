// Dying in the way of the attack: looks, body states, the push of a Hit, screams; and the
// hit-point gauge and the blink that show damage while the visitor lives.
#include <gtest/gtest.h>

#include <cmath>

#include "engine/anim/animator.h"
#include "engine/anim/animator_system.h"
#include "engine/physics/character_joint.h"
#include "engine/render/camera.h"
#include "engine/render/components.h"
#include "stage/visitor/visitor_blink_on_hit.h"
#include "stage/visitor/visitor_hp_gauge.h"
#include "visitor_test_scene.h"

using namespace visitortest;
using dusk::BodyStateType;
using dusk::MonsterAttackType;
using dusk::VisitorBodyController;

namespace {

// Kills or wounds visitors and checks what can be seen of it: materials, bone bodies, thrown or
// hanging limbs, cut halves, the hit-point gauge and the blink. TakeAttack sets the body state,
// the materials and the sounds within the call, so these are read straight after it, while
// velocities and the cut halves need a Step or more. The gauge and the blink run over time and are
// checked after RunSeconds.
class VisitorDeath : public VisitorScene {
 protected:
  // Compares base colour and emission only; materials that differ in some other property still
  // count as the same look.
  static bool SameLook(const engine::render::Material& a, const engine::render::Material& b) {
    return a.baseColor == b.baseColor && a.emission == b.emission;
  }
  static std::vector<engine::render::MeshRenderer*> BodyRenderers(Visitor& v) {
    return v.Renderer()->gameObject().GetComponentsInChildren<engine::render::MeshRenderer>();
  }
};

// What one attack type does to the body. In the table the root is held exactly where the state is
// Passive. A row with neither rootHeld nor thrown set means a body that simply drops under
// gravity.
struct DeathCase {
  MonsterAttackType type;
  BodyStateType body;
  bool burnt;
  bool rootHeld;  // the root bone stays kinematic while the limbs hang
  bool thrown;    // pushed away from the attacker and up
};

TEST_F(VisitorDeath, TheBodyFallsTheWayOfTheKillingAttack) {
  const DeathCase cases[] = {
      {MonsterAttackType::Hit, BodyStateType::Ragdoll, false, false, true},
      {MonsterAttackType::Burn, BodyStateType::Ragdoll, true, false, false},
      {MonsterAttackType::Abduct, BodyStateType::Passive, false, true, false},
      {MonsterAttackType::Stab, BodyStateType::Passive, false, true, false},
      {MonsterAttackType::Cut, BodyStateType::Ragdoll, false, false, false},
  };
  for (const DeathCase& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.type));
    Visitor& v = MakeRunning();
    // Running on the spot with the animation held: the body starts from rest, so what it
    // does after the blow comes from the blow.
    v.SetSpeedMultiplier(0);
    Step(8);
    VisitorBodyController& body = *v.Body();
    ASSERT_EQ(body.BoneRigidbodies().size(), 6u);
    // While the visitor lives, its bones are kinematic and their colliders are off. Checking this
    // first shows that the changes found below come from the attack.
    for (const auto& bone : body.BoneRigidbodies()) {
      EXPECT_TRUE(bone->IsKinematic());
      EXPECT_FALSE(bone->gameObject().GetComponent<engine::Collider>()->Enabled());
    }
    // Three units away on the -x side, so a push away from the attacker points along +x with
    // nothing along z.
    Attacker(v.transform().Position() + Vec3(-3, 0, 0));
    _sounds.clear();

    ASSERT_TRUE(v.TakeAttack(Attack(100, c.type)));
    EXPECT_EQ(body.BodyState(), c.body);
    // Only the bones are let go; the visitor's main body stays kinematic in every case.
    EXPECT_TRUE(body.MainRigidbody()->IsKinematic());
    for (const auto& bone : body.BoneRigidbodies()) {
      const bool isRoot = bone.Get() == body.RootBone();
      const bool held = isRoot && c.rootHeld;
      EXPECT_EQ(bone->IsKinematic(), held) << bone->gameObject().Name();
      EXPECT_EQ(bone->UseGravity(), !held) << bone->gameObject().Name();
      EXPECT_TRUE(bone->gameObject().GetComponent<engine::Collider>()->Enabled());
    }
    const engine::render::Material& look =
        c.burnt ? v.DeadHandler()->BurntMaterial() : v.DeadHandler()->DeadMaterial();
    for (engine::render::MeshRenderer* r : BodyRenderers(v))
      EXPECT_TRUE(SameLook(r->material, look)) << r->gameObject().Name();
    // The hit sound and the scream.
    ASSERT_EQ(_sounds.size(), 2u);
    // The hit sound comes first and the scream second, and the scream may be any of 221 to 223.
    EXPECT_GE(_sounds[1], 221);
    EXPECT_LE(_sounds[1], 223);

    // Taken after the blow but before the physics step, so that a held root can be compared
    // exactly.
    const Vec3 rootBefore = body.RootBone()->transform().Position();
    Step();
    const Vec3 velocity = body.RootBone()->Velocity();
    if (c.thrown) {
      EXPECT_GT(velocity.x, 5.0f) << "away from the attacker on the -x side";
      EXPECT_GT(velocity.y, 0.0f);
      EXPECT_LT(std::fabs(velocity.z), 0.2f * velocity.x) << "along the line from the attacker";
    } else if (c.rootHeld) {
      EXPECT_EQ(body.RootBone()->transform().Position(), rootBefore);
    } else {
      EXPECT_NEAR(velocity.x, 0.0f, 0.3f) << "falls without a push";
      EXPECT_NEAR(velocity.z, 0.0f, 0.3f);
      EXPECT_LT(velocity.y, 0.0f);
    }
    v.Remove();
    Step();
  }
}

// Two world positions and the impulse HitImpulse must give for them. The horizontal part is 2000
// long at any distance, and the upward part is always 200.
struct ImpulseCase {
  Vec3 attacker;
  Vec3 visitor;
  Vec3 impulse;
};

// A run that draws nothing leaves a running visitor's limbs where they are; the blow that
// kills it lets them go from the pose its run had got to, as in a run that draws.
TEST_F(VisitorDeath, UnseenLimbsFallFromThePoseTheRunHadReached) {
  // Bone positions relative to the visitor, so that two different visitors can be compared.
  struct Run {
    std::vector<engine::Vec3> whileRunning;
    std::vector<engine::Vec3> atTheBlow;
  };
  const auto run = [this](bool drawn) {
    _engine.Service<engine::AnimatorSystem>().SetPoseWritesWanted(drawn);
    Visitor& v = MakeRunning();
    v.SetSpeedMultiplier(0);
    // Both runs use the same offset and hold the animation still, so they should reach the same
    // pose whether or not it is written to the bones.
    v.GetAnimator()->SetFloat(Visitor::kParamTimeOffset, 0.3f);
    Step(17);
    Run r;
    VisitorBodyController& body = *v.Body();
    const engine::Vec3 at = v.transform().Position();
    for (const auto& bone : body.BoneRigidbodies())
      r.whileRunning.push_back(bone->transform().Position() - at);
    // Burn frees the limbs without pushing them, and the positions are read before any further
    // step, so they show the pose alone and no movement.
    EXPECT_TRUE(v.TakeAttack(Attack(100, MonsterAttackType::Burn)));
    for (const auto& bone : body.BoneRigidbodies()) {
      EXPECT_TRUE(bone->Enabled());
      r.atTheBlow.push_back(bone->transform().Position() - at);
    }
    v.Remove();
    Step();
    return r;
  };
  const Run drawn = run(true);
  const Run unseen = run(false);
  ASSERT_EQ(drawn.atTheBlow.size(), unseen.atTheBlow.size());
  // Guards the comparison below: if the switch had no effect, both runs would pose their limbs and
  // the match at the blow would prove nothing.
  EXPECT_NE(drawn.whileRunning, unseen.whileRunning) << "unseen limbs are not posed";
  for (size_t b = 0; b < drawn.atTheBlow.size(); ++b)
    EXPECT_LT(glm::length(drawn.atTheBlow[b] - unseen.atTheBlow[b]), 1e-5f) << "bone " << b;
}

TEST_F(VisitorDeath, AHitThrowsTheBodyHorizontallyAwayFromTheAttacker) {
  // In the third case the offset is (3, 6, 4). Dropping the height leaves (3, 4) with length 5,
  // which scales to 1200 and 1600. In the last case no horizontal offset is left to give a
  // direction, so the result must be a plain lift and not a division by zero.
  for (const ImpulseCase& c : {
           ImpulseCase{{0, 0, 0}, {2, 0, 0}, {2000, 200, 0}},
           ImpulseCase{{0, 5, 0}, {0, 0, -3}, {0, 200, -2000}},  // height plays no part
           ImpulseCase{{1, 0, 1}, {4, 7, 5}, {1200, 200, 1600}},
           ImpulseCase{{1, 3, 1}, {1, 0, 1}, {0, 200, 0}},  // from straight above: a lift
       }) {
    const Vec3 got = dusk::VisitorDeadHandler::HitImpulse(c.attacker, c.visitor);
    EXPECT_NEAR(got.x, c.impulse.x, 0.5f);
    EXPECT_FLOAT_EQ(got.y, c.impulse.y);
    EXPECT_NEAR(got.z, c.impulse.z, 0.5f);
  }
}

TEST_F(VisitorDeath, AStabbedBodyHangsFromItsRootWhileTheLimbsFall) {
  Visitor& v = MakeRunning();
  ASSERT_TRUE(v.TakeAttack(Attack(100, MonsterAttackType::Stab)));
  VisitorBodyController& body = *v.Body();
  engine::Rigidbody* root = body.RootBone();
  engine::Transform* leg = v.Renderer()->transform().Find("Torso/LegL");
  ASSERT_NE(leg, nullptr);
  const Vec3 rootAt = root->transform().Position();
  Step(40);
  // Exact equality holds because the stabbed root is kinematic; gravity acts on the limbs alone.
  EXPECT_EQ(root->transform().Position(), rootAt);
  // Still hanging from its joint: the leg swings but stays at the hip.
  EXPECT_LT(glm::distance(leg->Position(), rootAt), 1.0f);
  EXPECT_TRUE(leg->gameObject().GetComponent<engine::CharacterJoint>()->IsConnected());
}

TEST_F(VisitorDeath, TheGaugeFollowsHitPointsAndRunning) {
  Visitor& v = MakeReady("Visitor_Basic", [](nlohmann::json& j) {
    ComponentFields(j, "VisitorHP")["hpMax"] = 4;
    // A pause of one physics step: the first Step below enters Panic and the second starts the
    // run.
    ComponentFields(j, "Visitor")["panicPauseTime"] = 0.02;
  });
  auto* gauge = v.gameObject().GetComponentInChildren<dusk::VisitorHPGauge>();
  ASSERT_NE(gauge, nullptr);
  EXPECT_FALSE(gauge->CanvasEnabled());
  // Before the run the gauge is hidden twice over, by a disabled canvas and by zero scale, though
  // its fill is already full.
  EXPECT_EQ(gauge->transform().LocalScale(), Vec3(0, 0, 0));
  EXPECT_FLOAT_EQ(gauge->FillAmount(), 1.0f);

  v.StartRunning();
  Step(2);
  ASSERT_TRUE(v.IsInRunningState());
  EXPECT_TRUE(gauge->CanvasEnabled());
  // Long enough for the gauge to finish growing; the same wait covers its shrinking further down.
  _engine.RunSeconds(0.4);
  EXPECT_NEAR(gauge->transform().LocalScale().x, 1.0f, 1e-4f);

  EXPECT_FALSE(v.TakeAttack(Attack(2)));
  EXPECT_FLOAT_EQ(gauge->FillAmount(), 0.5f);

  // 2 - 5 leaves -3 hit points, and the fill has to be clamped to 0 rather than follow them below
  // it.
  ASSERT_TRUE(v.TakeAttack(Attack(5)));
  EXPECT_FLOAT_EQ(gauge->FillAmount(), 0.0f) << "below zero hit points shows empty";
  Step();
  EXPECT_TRUE(gauge->CanvasEnabled()) << "it shrinks away before it goes";
  _engine.RunSeconds(0.4);
  EXPECT_FALSE(gauge->CanvasEnabled());
  EXPECT_NEAR(gauge->transform().LocalScale().x, 0.0f, 1e-4f);
}

TEST_F(VisitorDeath, TheGaugeFacesTheCameraHoweverTheVisitorTurns) {
  Visitor& v = MakeRunning([](nlohmann::json&) {});
  auto* gauge = v.gameObject().GetComponentInChildren<dusk::VisitorHPGauge>();
  ASSERT_NE(gauge, nullptr);
  engine::GameObject& eye = _engine.CreateObject("Eye");
  eye.transform().SetPosition({-8, 15, 0});
  eye.transform().SetLocalEulerAngles({55, 90, 0});  // the house's cameras look along +x
  eye.AddComponent<engine::render::Camera>();
  for (const float yaw : {0.0f, 137.0f, -60.0f}) {
    v.transform().SetLocalEulerAngles({0, yaw, 0});
    // The gauge hangs below the visitor and turns with it, so it needs an update after each turn
    // to face the camera again.
    Step();
    const Vec3 facing = gauge->transform().Forward();
    // The gauge takes the camera's own direction instead of pointing at its position. Matching
    // forward axes would still allow a roll about that axis, which the check of the right axis
    // rules out.
    EXPECT_NEAR(glm::dot(facing, eye.transform().Forward()), 1.0f, 1e-4f) << yaw;
    EXPECT_NEAR(glm::dot(gauge->transform().Right(), eye.transform().Right()), 1.0f, 1e-4f)
        << "it reads left to right on screen";
  }
}

TEST_F(VisitorDeath, ABlinkStartsOnEveryLossOfHitPointsOnly) {
  Visitor& v = MakeRunning([](nlohmann::json& j) { ComponentFields(j, "VisitorHP")["hpMax"] = 9; });
  auto* blink = v.gameObject().GetComponent<dusk::VisitorBlinkOnHit>();
  ASSERT_NE(blink, nullptr);
  engine::render::MeshRenderer* torso = v.Renderer()
                                            ->transform()
                                            .Find("Torso/TorsoMesh")
                                            ->gameObject()
                                            .GetComponent<engine::render::MeshRenderer>();
  // A copy taken before the first hit, as the blink changes the emission of this material.
  const engine::Color rest = torso->material.emission;

  EXPECT_FALSE(v.TakeAttack(Attack(1)));
  EXPECT_TRUE(blink->IsBlinking());
  // The curve starts at the blink colour and falls back to nothing.
  EXPECT_GT(torso->material.emission.r, 0.5f);
  _engine.RunSeconds(0.1);
  EXPECT_FALSE(v.TakeAttack(Attack(1)));
  EXPECT_GT(torso->material.emission.r, 0.5f) << "started over";
  // Counted from the second hit, which started the blink over; by now it must have run out and
  // given the resting emission back.
  _engine.RunSeconds(0.3);
  EXPECT_FALSE(blink->IsBlinking());
  EXPECT_NEAR(torso->material.emission.r, rest.r, 0.1f);

  // The two hits left 7, so this is a gain of two, and a gain must not start a blink.
  v.HP()->SetHP(9);  // a rise (a copy taking hit points, a reset)
  EXPECT_FALSE(blink->IsBlinking());
}

TEST_F(VisitorDeath, TheKillingBlinkLeavesTheDeadLookAlone) {
  Visitor& v = MakeRunning();
  ASSERT_TRUE(v.TakeAttack(Attack(100, MonsterAttackType::Burn)));
  // Well past the end of a blink. The killing blow is a loss of hit points too, and a blink that
  // put back the emission of the living look at its end would spoil the burnt material.
  _engine.RunSeconds(0.5);
  for (engine::render::MeshRenderer* r : BodyRenderers(v))
    EXPECT_TRUE(SameLook(r->material, v.DeadHandler()->BurntMaterial())) << r->gameObject().Name();
}

TEST_F(VisitorDeath, ACutSplitsTheBodyAndPushesTheHalvesApartAlongTheCut) {
  Visitor& v = MakeRunning();
  engine::GameObject& cutter = Attacker(v.transform().Position() + Vec3(0, 0, 2));
  cutter.transform().SetEulerAngles(Vec3(0, 90, 0));  // facing +x: the cut runs front to back
  // The cut's normal is the way the cutter faces, not the line from it to the visitor: it stands
  // off along z, yet the normal is +x.
  const Vec3 normal = cutter.transform().Forward();

  ASSERT_TRUE(v.TakeAttack(Attack(100, MonsterAttackType::Cut, 1, &cutter)));
  EXPECT_NEAR(glm::distance(v.Body()->CutNormal(), normal), 0.0f, 1e-5f);
  for (const auto& bone : v.Body()->BoneRigidbodies()) EXPECT_FALSE(bone->IsKinematic());

  // The halves come a frame or so later, beside the body they replace.
  std::vector<engine::GameObject*> halves;
  // Gives the halves up to five steps to appear and stops as soon as both are there; one half
  // alone does not count.
  for (int i = 0; i < 5 && halves.empty(); ++i) {
    Step();
    engine::Transform* positive = v.transform().Find("Body (+)");
    engine::Transform* negative = v.transform().Find("Body (-)");
    if (positive && negative) halves = {&positive->gameObject(), &negative->gameObject()};
  }
  ASSERT_EQ(halves.size(), 2u);
  EXPECT_FALSE(v.Renderer()->gameObject().ActiveSelf()) << "the whole body is hidden";

  // Each half's root body flies off to its own side of the cut.
  Step();
  engine::Rigidbody* positiveRoot = VisitorBodyController::FindHalfRoot(*halves[0]);
  engine::Rigidbody* negativeRoot = VisitorBodyController::FindHalfRoot(*halves[1]);
  ASSERT_NE(positiveRoot, nullptr);
  ASSERT_NE(negativeRoot, nullptr);
  // The (+) half moves along the normal and the (-) half against it, each faster than one unit a
  // second.
  EXPECT_GT(glm::dot(positiveRoot->Velocity(), normal), 1.0f);
  EXPECT_LT(glm::dot(negativeRoot->Velocity(), normal), -1.0f);
  // The halves meet each other as the whole body's limbs did, and no other body's.
  const uint32_t group = v.Body()->RootBone()->CollisionGroup();
  // The comparison below would also hold if every group were zero, so the body must have a real
  // group first.
  EXPECT_NE(group, 0u);
  for (engine::GameObject* half : halves)
    for (const engine::Rigidbody* rb : half->GetComponentsInChildren<engine::Rigidbody>(true))
      EXPECT_EQ(rb->CollisionGroup(), group) << rb->gameObject().Name();
}

// The child gives the search something to walk through that has no rigidbody. The result is then
// null, which whoever pushes the halves has to allow for.
TEST_F(VisitorDeath, AHalfWithoutBodiesIsLeftAlone) {
  engine::GameObject& empty = _engine.CreateObject("EmptyHalf");
  _engine.CreateObject("Piece", &empty.transform());
  EXPECT_EQ(VisitorBodyController::FindHalfRoot(empty), nullptr);
}

}  // namespace
