/*
 * Drives rigid bodies through a small physics world and checks where they end up, how fast they
 * move and which body a collider belongs to. Each test builds its scene with the fixture's
 * helpers, advances it with Steps, then reads transforms and velocities back; one step lasts 0.02
 * s, and most expected numbers follow from that. The parameterised suites run one scenario over a
 * table of force modes, collision groups or world contents. Objects in the air usually have
 * gravity switched off so that a single push or velocity can be measured alone.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "engine/core/log.h"
#include "physics_fixture.h"

namespace physics_test {
namespace {

using Bodies = PhysicsFixture;

TEST_F(Bodies, ADynamicBoxFallsOntoTheFloorAndComesToRest) {
  Floor();
  GameObject& crate = Object("Crate", {0, 3, 0});
  Box(crate, {1, 1, 1});
  Rigidbody& rb = Body(crate);
  // Ten steps are 0.2 s of falling, about 9.81 * 0.2 = 1.96 m/s and 0.2 m, so the crate is still
  // well above the floor.
  Steps(10);
  EXPECT_LT(crate.transform().Position().y, 3.0f);
  EXPECT_LT(rb.Velocity().y, -1.0f);

  Steps(140);  // three seconds in all
  EXPECT_NEAR(crate.transform().Position().y, 0.5f, 0.03f);
  EXPECT_NEAR(crate.transform().Position().x, 0.0f, 0.01f);
  EXPECT_LT(glm::length(rb.Velocity()), 0.05f);
  EXPECT_GT(std::fabs(glm::dot(crate.transform().Up(), kUp)), 0.999f) << "lands flat";
  // Sleep is checked later than rest, because a body has to stay still for a while before it is
  // put to sleep.
  Steps(150);
  EXPECT_TRUE(rb.IsSleeping());
  EXPECT_NEAR(crate.transform().Position().y, 0.5f, 0.03f);
}

// A monster's selection box stands around it for taps to find; a body falling into it
// (a dead visitor dropped at the monster's feet) must land on the floor, not be thrown out.
TEST_F(Bodies, ABodyFallsThroughAPickVolumeThatRaysStillFind) {
  // The volume spans y from 0 to 1.5 and x from -1 to 1, so the crate starts inside it. If the two
  // collided, the overlap would be resolved by shoving the crate out, which the x check would
  // show.
  Floor();
  GameObject& picker = Object("SelectionTarget", {0, 0.75f, 0});
  picker.SetLayer(kLayerMonsterSelector);
  Box(picker, {2, 1.5f, 2});
  GameObject& crate = Object("Crate", {0.3f, 1.0f, 0});
  Box(crate, {0.4f, 0.4f, 0.4f});
  Rigidbody& rb = Body(crate);
  Steps(100);
  EXPECT_NEAR(crate.transform().Position().y, 0.2f, 0.03f);
  EXPECT_NEAR(crate.transform().Position().x, 0.3f, 0.02f) << "not pushed out sideways";
  EXPECT_LT(glm::length(rb.Velocity()), 0.05f);

  RaycastHit hit;
  // At y = 1.2 the ray passes over the landed crate, whose top is at 0.4, but still below the
  // volume's top at 1.5.
  ASSERT_TRUE(world.Raycast({-3, 1.2f, 0}, {1, 0, 0}, 10, LayerMask::Of(kLayerMonsterSelector),
                            &hit));
  EXPECT_EQ(&hit.collider->gameObject(), &picker);
}

TEST_F(Bodies, ABallRestsOnAMeshFloor) {
  GameObject& floor = Object("Road");
  // Two triangles share the diagonal x = z, and the ball drops at (1, 1), right on that seam, so
  // the contact has to hold where the triangles meet.
  floor.AddComponent<MeshCollider>().SetMesh({{-5, 0, -5}, {5, 0, -5}, {5, 0, 5}, {-5, 0, 5}},
                                             {0, 1, 2, 0, 2, 3});
  GameObject& ball = Object("Ball", {1, 2, 1});
  Sphere(ball, 0.25f);
  Body(ball);
  Steps(150);
  EXPECT_NEAR(ball.transform().Position().y, 0.25f, 0.03f);
}

// One row of the force table: a push applied once to a body at rest, and the velocity it must
// give.
struct ForceCase {
  // Becomes the suffix of the generated test's name, so it must be unique in the table and hold
  // only letters, digits or underscores.
  const char* name;
  ForceMode mode;
  Vec3 push;
  float mass;
  Vec3 velocity;  // after one step
};

class Forces : public PhysicsFixture, public ::testing::WithParamInterface<ForceCase> {};

TEST_P(Forces, ChangeTheVelocityAsTheirModeSays) {
  const ForceCase& c = GetParam();
  GameObject& o = Object("Body", {0, 10, 0});
  Sphere(o, 0.5f);
  // Gravity is off here and angular drag is cleared below, so the push is the only thing meant to
  // change the motion.
  Rigidbody& rb = Body(o, false, false);
  rb.SetMass(c.mass);
  rb.SetAngularDrag(0);
  Steps(1);
  rb.AddForce(c.push, c.mode);
  Steps(1);
  EXPECT_NEAR(rb.Velocity().x, c.velocity.x, 1e-4f);
  EXPECT_NEAR(rb.Velocity().y, c.velocity.y, 1e-4f);
  // Semi-implicit steps: the new velocity moves the body over the same step.
  EXPECT_NEAR(o.transform().Position().x, c.velocity.x * 0.02f, 1e-4f);
  // No push is added before this step. A force that carried over would take the Force row from 1
  // to 2 m/s. The impulse modes have nothing to carry over and are not checked again.
  Steps(1);
  if (c.mode == ForceMode::Force || c.mode == ForceMode::Acceleration) {
    EXPECT_NEAR(rb.Velocity().x, c.velocity.x, 1e-4f) << "a force lasts one step only";
  }
}

// Impulse divides by mass (10 / 2 = 5) and VelocityChange ignores it. Force divides by mass and
// acts for one step (100 / 2 * 0.02 = 1), while Acceleration only takes the step (50 * 0.02 = 1).
// HeavyImpulse repeats the division on two axes with another mass.
INSTANTIATE_TEST_SUITE_P(
    Modes, Forces,
    ::testing::Values(ForceCase{"Impulse", ForceMode::Impulse, {10, 0, 0}, 2, {5, 0, 0}},
                      ForceCase{
                          "VelocityChange", ForceMode::VelocityChange, {3, 0, 0}, 2, {3, 0, 0}},
                      ForceCase{"Force", ForceMode::Force, {100, 0, 0}, 2, {1, 0, 0}},
                      ForceCase{"Acceleration", ForceMode::Acceleration, {50, 0, 0}, 2, {1, 0, 0}},
                      ForceCase{"HeavyImpulse", ForceMode::Impulse, {10, 20, 0}, 10, {1, 2, 0}}),
    [](const auto& p) { return std::string(p.param.name); });

TEST_F(Bodies, AnImpulseRightAfterCreationActs) {
  // The chest's fragments are pushed in the same call that turns them loose.
  GameObject& o = Object("Fragment", {0, 10, 0});
  Box(o, {0.2f, 0.2f, 0.2f});
  Rigidbody& rb = Body(o, false, false);
  // No step has run yet, so the push must reach the velocity at once rather than wait for the
  // body's first step. With the default mass of 1 it gives 4 m/s, and the step then adds 4 * 0.02
  // = 0.08 m.
  rb.AddForce({0, 4, 0}, ForceMode::Impulse);
  EXPECT_NEAR(rb.Velocity().y, 4.0f, 1e-5f);
  Steps(1);
  EXPECT_NEAR(o.transform().Position().y, 10.08f, 1e-4f);
}

class KinematicMoves : public PhysicsFixture, public ::testing::WithParamInterface<bool> {};

// With or without anything dynamic in the world, whose presence changes how a step runs.
TEST_P(KinematicMoves, FollowTheirTransformReportTheirSpeedAndIgnoreForces) {
  // The crate stands 20 m away, so it changes what the world contains without ever touching the
  // visitor.
  if (GetParam()) {
    Floor();
    Box(Object("Crate", {20, 0.5f, 0}), {1, 1, 1});
    Body(*engine.ActiveScene().Find("Crate"));
  }
  GameObject& o = Object("Visitor", {0, 1, 0});
  Sphere(o, 0.5f);
  Rigidbody& rb = o.AddComponent<Rigidbody>();
  rb.SetIsKinematic(true);
  rb.SetUseGravity(false);
  Steps(1);
  // Neither the impulse nor the set velocity may count while the body is kinematic. The x speed of
  // 5 would match the carried speed anyway, so it is the y checks that show both were ignored.
  rb.AddForce({0, 1000, 0}, ForceMode::Impulse);
  rb.SetVelocity({5, 5, 5});
  // Moving 0.1 m per 0.02 s step makes the reported speed 5 m/s.
  for (int i = 1; i <= 5; ++i) {
    o.transform().SetPosition({0.1f * static_cast<float>(i), 1, 0});
    Steps(1);
  }
  EXPECT_NEAR(o.transform().Position().x, 0.5f, 1e-6f);
  EXPECT_NEAR(o.transform().Position().y, 1.0f, 1e-6f);
  EXPECT_NEAR(rb.Velocity().x, 5.0f, 1e-3f) << "the speed it was moved at";
  EXPECT_NEAR(rb.Velocity().y, 0.0f, 1e-3f);
  // Only the rotation changes in this step, so the angular speed is 9 degrees in radians over 0.02
  // s, about 7.85 rad/s, and the linear speed drops to zero.
  o.transform().SetRotation(QuatAngleAxis(9, kUp));
  Steps(1);
  EXPECT_NEAR(rb.AngularVelocity().y, 9 * kDeg2Rad / 0.02f, 1e-2f);
  EXPECT_NEAR(rb.Velocity().x, 0.0f, 1e-3f);

  // Let go, it keeps the speed it was carried at.
  o.transform().SetPosition({0.7f, 1, 0});
  // The step from x = 0.5 to 0.7 sets a carried speed of 0.2 / 0.02 = 10 m/s. Once released, one
  // more step at that speed brings the body to 0.9.
  Steps(1);
  rb.SetIsKinematic(false);
  EXPECT_NEAR(rb.Velocity().x, 10.0f, 1e-3f);
  Steps(1);
  EXPECT_NEAR(o.transform().Position().x, 0.9f, 1e-3f);
}

INSTANTIATE_TEST_SUITE_P(Worlds, KinematicMoves, ::testing::Bool(), [](const auto& p) {
  return p.param ? "WithDynamicBodies" : "KinematicOnly";
});

TEST_F(Bodies, CollidersParentedUnderABodyMoveWithIt) {
  // A seized visitor's bag travels with the hand that took it.
  GameObject& hand = Object("Hand", {0, 5, 0});
  Box(hand, {0.5f, 0.5f, 0.5f});
  Rigidbody& rb = Body(hand, false, false);
  GameObject& bag = Object("Bag", {3, 5, 0});
  Sphere(bag, 0.2f);
  Steps(1);
  // Reparenting keeps the bag's world position, so it stays 3 m to the side and then travels 2 m/s
  // * 0.2 s = 0.4 m along z with the hand.
  bag.transform().SetParent(&hand.transform());
  rb.SetVelocity({0, 0, 2});
  Steps(10);
  EXPECT_NEAR(bag.transform().Position().z, 0.4f, 1e-3f);
  ASSERT_NE(bag.GetComponent<SphereCollider>(), nullptr);
  EXPECT_EQ(bag.GetComponent<SphereCollider>()->AttachedRigidbody(), &rb);
  Collider* found[2];
  // The probe is only 0.05 m wide and sits at the bag's new place, so it finds the collider only
  // if the physics shape moved along with the transform.
  ASSERT_EQ(world.OverlapSphere({3, 5, 0.4f}, 0.05f, found, 2), 1);
  EXPECT_EQ(found[0]->gameObject().Name(), "Bag");

  // Detached, the bag must stop at once while the hand goes on to 0.8. It has no body of its own,
  // so it inherits no speed.
  bag.transform().SetParent(nullptr);
  Steps(10);
  EXPECT_NEAR(bag.transform().Position().z, 0.4f, 1e-3f) << "left behind";
  EXPECT_EQ(bag.GetComponent<SphereCollider>()->AttachedRigidbody(), nullptr);
  EXPECT_NEAR(hand.transform().Position().z, 0.8f, 1e-3f);
}

// The bag hangs from a strap with no components of its own. Moving the strap moves the bag
// in and out of the hand's body, seen even in a step where other colliders come and go; a
// new object made under the hand changes nothing.
TEST_F(Bodies, ACollidersPlaceFollowsItsAncestorsWhateverElseChanges) {
  GameObject& hand = Object("Hand", {0, 5, 0});
  Box(hand, {0.5f, 0.5f, 0.5f});
  Rigidbody& rb = Body(hand, false, false);
  GameObject& strap = Object("Strap", {3, 5, 0});
  GameObject& bag = Object("Bag", {3, 5, 0}, &strap.transform());
  SphereCollider& bagVolume = Sphere(bag, 0.2f);
  Steps(1);
  ASSERT_EQ(bagVolume.AttachedRigidbody(), nullptr);

  // The bag's own parent stays the strap; only an ancestor further up changes, and the bag's
  // collider must still be found to belong to the hand's body.
  strap.transform().SetParent(&hand.transform());
  Sphere(Object("Pebble", {-5, 0, 0}), 0.1f);
  Steps(1);
  EXPECT_EQ(bagVolume.AttachedRigidbody(), &rb);

  Object("Glove", {0, 5, 0}, &hand.transform());
  Sphere(Object("Stone", {-6, 0, 0}), 0.1f);
  Steps(1);
  EXPECT_EQ(bagVolume.AttachedRigidbody(), &rb);
  rb.SetVelocity({0, 0, 2});
  Steps(10);
  EXPECT_NEAR(bag.transform().Position().z, 0.4f, 1e-3f) << "carried";

  // Detaching the strap after the hand has moved must leave the bag where it was carried, at z =
  // 0.4, through ten more steps of the hand's motion.
  strap.transform().SetParent(nullptr);
  Sphere(Object("Rock", {-7, 0, 0}), 0.1f);
  Steps(10);
  EXPECT_EQ(bagVolume.AttachedRigidbody(), nullptr);
  EXPECT_NEAR(bag.transform().Position().z, 0.4f, 1e-3f) << "left behind";
}

TEST_F(Bodies, AKinematicMoverPushesADynamicBodyAside) {
  Floor();
  GameObject& crate = Object("Crate", {0, 0.5f, 0});
  Box(crate, {1, 1, 1});
  Body(crate);
  GameObject& pusher = Object("Pusher", {-2, 0.5f, 0});
  Box(pusher, {1, 1, 1});
  Body(pusher, true, false);
  Steps(5);
  // The pusher moves 0.05 m a step, 2.5 m in all, and meets the crate's near face at x = -0.5
  // after about 20 steps. With its front ending at 1.0, a crate 1 m wide has its centre near 1.5
  // or beyond; 1.4 leaves room for slight overlap.
  for (int i = 0; i < 50; ++i) {
    pusher.transform().Translate({0.05f, 0, 0});
    Steps(1);
  }
  // The pusher's front face went from x = -1.5 to x = 1.0; the crate stays ahead of it.
  EXPECT_GT(crate.transform().Position().x, 1.4f);
}

// A crate dropped onto another: bodies of two different groups pass through each other;
// a group of zero, or the same group, meets the other as any two bodies do.
struct GroupCase {
  const char* name;
  uint32_t lower;
  uint32_t upper;
  // True when the upper crate should fall through the lower one, so that both end at floor height.
  bool passes;
};
class CollisionGroups : public PhysicsFixture, public ::testing::WithParamInterface<GroupCase> {};

TEST_P(CollisionGroups, DecideWhetherTwoBodiesMeet) {
  Floor();
  GameObject& lower = Object("Lower", {0, 0.5f, 0});
  Box(lower, {1, 1, 1});
  Body(lower).SetCollisionGroup(GetParam().lower);
  // Its underside starts at 1.5, half a metre above the lower crate's top, so the groups are set
  // before the two first touch.
  GameObject& upper = Object("Upper", {0, 2, 0});
  Box(upper, {1, 1, 1});
  Body(upper).SetCollisionGroup(GetParam().upper);
  Steps(100);
  // Through the lower crate it lands on the floor beside it, in the same place.
  const float expected = GetParam().passes ? 0.5f : 1.5f;
  EXPECT_NEAR(upper.transform().Position().y, expected, 0.05f);
  EXPECT_NEAR(lower.transform().Position().y, 0.5f, 0.05f) << "both stand on the floor";
}

INSTANTIATE_TEST_SUITE_P(Bodies, CollisionGroups,
                         ::testing::Values(GroupCase{"Ungrouped", 0, 0, false},
                                           GroupCase{"OneGrouped", 0, 7, false},
                                           GroupCase{"SameGroup", 7, 7, false},
                                           GroupCase{"OtherGroups", 7, 8, true}),
                         [](const auto& p) { return std::string(p.param.name); });

// Regrouped while the two already touch: the pair the broadphase keeps is asked again.
TEST_F(Bodies, ABodyRegroupedInTheWorldFallsThroughWhatItRestedOn) {
  Floor();
  GameObject& lower = Object("Lower", {0, 0.5f, 0});
  Box(lower, {1, 1, 1});
  Body(lower).SetCollisionGroup(1);
  GameObject& upper = Object("Upper", {0, 1.5f, 0});
  Box(upper, {1, 1, 1});
  Rigidbody& rb = Body(upper);
  rb.SetCollisionGroup(1);
  Steps(30);
  // Without this resting contact the regrouping below would prove nothing, so the test stops here
  // if it is missing.
  ASSERT_NEAR(upper.transform().Position().y, 1.5f, 0.05f);
  rb.SetCollisionGroup(2);
  // A resting body may be asleep, and a sleeping body is not moved, so it is woken to let the
  // missing support take effect.
  rb.WakeUp();
  Steps(100);
  EXPECT_NEAR(upper.transform().Position().y, 0.5f, 0.05f);
}

TEST_F(Bodies, GravityCanBeSwitchedOffPerBodyAndTurnedForTheWorld) {
  GameObject& floating = Object("Floating", {0, 5, 0});
  Sphere(floating, 0.5f);
  Rigidbody& a = Body(floating, false, false);
  GameObject& falling = Object("Falling", {3, 5, 0});
  Sphere(falling, 0.5f);
  Body(falling);
  Steps(50);
  EXPECT_FLOAT_EQ(floating.transform().Position().y, 5.0f);
  // One second of free fall from rest: 9.81 * t^2 / 2, near enough for discrete steps.
  EXPECT_NEAR(falling.transform().Position().y, 5.0f - 4.905f, 0.15f);

  // The floating body gets its gravity back only after the world's has been turned, so it should
  // drift along x while its height stays exactly 5.
  world.SetGravity({9.81f, 0, 0});
  EXPECT_EQ(world.Gravity(), Vec3(9.81f, 0, 0));
  a.SetUseGravity(true);
  Steps(10);
  EXPECT_GT(floating.transform().Position().x, 0.05f);
  EXPECT_FLOAT_EQ(floating.transform().Position().y, 5.0f);
}

TEST_F(Bodies, SwitchingKinematicAndDynamicAtRunTime) {
  // A visitor's bones: carried by the animation, then let go as a ragdoll.
  Floor();
  GameObject& bone = Object("Bone", {0, 2, 0});
  Box(bone, {0.3f, 0.3f, 0.3f});
  Rigidbody& rb = Body(bone, true, false);
  Steps(20);
  EXPECT_FLOAT_EQ(bone.transform().Position().y, 2.0f);
  rb.SetIsKinematic(false);
  rb.SetUseGravity(true);
  // The sideways push shows that the released bone takes forces again. Falling 1.85 m takes about
  // 0.6 s, enough to carry it past z = 0.3 at 1 m/s before it lands.
  rb.AddForce({0, 0, 1}, ForceMode::VelocityChange);
  Steps(100);
  EXPECT_NEAR(bone.transform().Position().y, 0.15f, 0.03f);
  EXPECT_GT(bone.transform().Position().z, 0.3f);
  // Gravity is left switched on, so the bone holding its height at 3 shows that kinematic bodies
  // do not fall.
  rb.SetIsKinematic(true);
  bone.transform().SetPosition({0, 3, 0});
  Steps(10);
  EXPECT_FLOAT_EQ(bone.transform().Position().y, 3.0f);
  EXPECT_FALSE(rb.IsSleeping());
}

TEST_F(Bodies, MovingADynamicBodyByHandPutsItThereAndKeepsItsVelocity) {
  GameObject& o = Object("Coin", {0, 0, 0});
  Sphere(o, 0.1f);
  Rigidbody& rb = Body(o, false, false);
  rb.SetVelocity({1, 0, 0});
  Steps(1);
  // This overwrites the 0.02 m already travelled, so the next step starts again from x = 0 and
  // ends at 0.02. The 5 m jump must not be read as motion, which would be 250 m/s.
  o.transform().SetPosition({0, 0, 5});
  Steps(1);
  EXPECT_NEAR(o.transform().Position().z, 5.0f, 1e-5f);
  EXPECT_NEAR(o.transform().Position().x, 0.02f, 1e-5f);
  EXPECT_NEAR(rb.Velocity().x, 1.0f, 1e-5f);
}

TEST_F(Bodies, AnExplosionPushesAwayFromItsCentreFallingOffWithDistance) {
  GameObject& near = Object("Near", {2, 0, 0});
  Sphere(near, 0.2f);
  Rigidbody& a = Body(near, false, false);
  GameObject& far = Object("Far", {0, 0, 5});
  Sphere(far, 0.2f);
  Rigidbody& b = Body(far, false, false);
  // The push falls off linearly: at 2 m of a 4 m radius it is 10 * (1 - 2 / 4) = 5, and the mass
  // is 1. The far body, at 5 m, gets nothing.
  a.AddExplosionForce(10, {0, 0, 0}, 4, 0, ForceMode::Impulse);
  b.AddExplosionForce(10, {0, 0, 0}, 4, 0, ForceMode::Impulse);
  EXPECT_NEAR(a.Velocity().x, 5.0f, 1e-4f);  // halfway out: half the push
  EXPECT_NEAR(a.Velocity().y, 0.0f, 1e-4f);
  EXPECT_EQ(b.Velocity(), Vec3(0, 0, 0)) << "outside the radius";

  // Cleared so that the next push is measured alone. The modifier of 2 may only tilt the push
  // upwards; its strength stays 10.
  a.SetVelocity({0, 0, 0});
  a.AddExplosionForce(10, {0, 0, 0}, 0, 2, ForceMode::Impulse);
  EXPECT_GT(a.Velocity().y, 1.0f) << "the upwards modifier lifts";
  EXPECT_NEAR(glm::length(a.Velocity()), 10.0f, 1e-3f) << "no fall-off without a radius";
}

TEST_F(Bodies, DragSlowsAsOneOverOnePlusDragTimesTheStep) {
  GameObject& o = Object("Body");
  Sphere(o, 0.5f);
  Rigidbody& rb = Body(o, false, false);
  rb.SetDrag(1);
  rb.SetVelocity({10, 0, 0});
  // Each step divides the speed by 1 + 1 * 0.02, leaving about 3.715 m/s after one second. True
  // exponential decay would leave 3.679, which the tolerance tells apart.
  Steps(50);
  EXPECT_NEAR(rb.Velocity().x, 10.0f * std::pow(1.0f / 1.02f, 50.0f), 1e-2f);
}

TEST_F(Bodies, FrozenAxesStayPut) {
  GameObject& o = Object("Body", {0, 5, 0});
  Box(o, {1, 1, 1});
  Rigidbody& rb = Body(o);
  // Gravity stays on and a spin is added, so both freezes have something to hold back. The free x
  // axis still covers 2 m/s * 0.5 s = 1 m.
  rb.SetConstraints(kFreezePositionY | kFreezeRotation);
  rb.AddForce({2, 0, 0}, ForceMode::VelocityChange);
  rb.AddTorque({0, 5, 0}, ForceMode::VelocityChange);
  Steps(25);
  EXPECT_FLOAT_EQ(o.transform().Position().y, 5.0f);
  EXPECT_NEAR(o.transform().Position().x, 1.0f, 1e-3f);
  EXPECT_GT(glm::dot(o.transform().Rotation(), QuatIdentity()), 0.99999f);
}

TEST_F(Bodies, CollidersOfADisabledBodyTurnStatic) {
  GameObject& o = Object("Body", {0, 5, 0});
  Box(o, {1, 1, 1});
  Rigidbody& rb = Body(o);
  Steps(5);
  const float y = o.transform().Position().y;
  // Disabled in mid-fall, so the body has both a height to hold and a speed to resume later.
  rb.SetEnabled(false);
  Steps(10);
  EXPECT_FLOAT_EQ(o.transform().Position().y, y);
  Collider* found[2];
  ASSERT_EQ(world.OverlapSphere({0, y, 0}, 0.1f, found, 2), 1) << "still there as a static box";
  EXPECT_EQ(found[0]->AttachedRigidbody(), nullptr);
  rb.SetEnabled(true);
  Steps(5);
  EXPECT_LT(o.transform().Position().y, y) << "falls again, with the speed it had";
}

TEST_F(Bodies, BadValuesAreRefusedWithAMessage) {
  LogCapture log;
  GameObject& o = Object("Body");
  Sphere(o, 0.5f);
  Rigidbody& rb = Body(o, false, false);
  rb.SetMass(-3);
  EXPECT_EQ(rb.Mass(), 1.0f);
  rb.AddForce({std::nanf(""), 0, 0}, ForceMode::Impulse);
  rb.SetVelocity({INFINITY, 0, 0});
  Steps(2);
  EXPECT_EQ(rb.Velocity(), Vec3(0, 0, 0));
  // One warning each for the mass, the force and the velocity. Counted before the odd box is made,
  // since that logs a warning of its own.
  EXPECT_EQ(log.Count(LogLevel::Warning), 3);

  // A negative or missing size is taken by its magnitude, and said so.
  GameObject& box = Object("Odd", {10, 0, 0});
  Box(box, {-2, 2, 2});
  Collider* found[2];
  // With its width taken as 2 the box reaches from x = 9 to 11, so a probe at 10.9 lies just
  // inside.
  EXPECT_EQ(world.OverlapSphere({10.9f, 0, 0}, 0.05f, found, 2), 1);
  EXPECT_TRUE(log.Contains(LogLevel::Warning, "\"Odd\": sizes must be finite"));
}

TEST_F(Bodies, ASecondRigidbodyOnOneObjectIsIgnored) {
  LogCapture log;
  GameObject& o = Object("Body", {0, 5, 0});
  Sphere(o, 0.5f);
  // The first body is kinematic and the second would fall, so the unchanged height tells which of
  // them is in force.
  Body(o, true, false);
  Body(o);
  Steps(10);
  EXPECT_FLOAT_EQ(o.transform().Position().y, 5.0f);
  EXPECT_EQ(world.BodyCount(), 1);
  EXPECT_TRUE(log.Contains(LogLevel::Warning, "already has one"));
}

}  // namespace
}  // namespace physics_test
