/*
 * Checks how a CharacterJoint ties a limb to another body, or to the world when it is given none.
 * Leg builds the limb; the tests then push it, carry it or cut it loose, stepping the engine 0.02
 * s at a time. What they measure comes from the transforms: how far the two sides of the anchor
 * part, or how far the limb turns. A step runs before a push or a question to IsConnected, which
 * gives the joint a frame to connect.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "engine/core/log.h"
#include "physics_fixture.h"

namespace physics_test {
namespace {

class Joints : public PhysicsFixture {
 protected:
  // A leg hanging below its anchor at (0, 2.5, 0), the anchor half a unit above its centre.
  GameObject& Leg(Rigidbody* hangsFrom) {
    // The anchor puts the hip at 2.05 + 0.45 = 2.5, which is 0.05 above the top of the 0.8 tall
    // box. Tests that measure the gap repeat the 0.45 and must change with it.
    GameObject& leg = Object("Leg", {0, 2.05f, 0});
    Box(leg, {0.25f, 0.8f, 0.25f});
    Body(leg).SetMass(2);
    CharacterJoint& j = leg.AddComponent<CharacterJoint>();
    j.SetConnectedBody(hangsFrom);
    j.SetAnchor({0, 0.45f, 0});
    j.SetAxis({0, 1, 0});
    j.SetSwingAxis({1, 0, 0});
    return leg;
  }
  // Rounding can push the dot product of two unit vectors just past 1, where acos gives NaN, hence
  // the clamp.
  static float AngleFromUp(const Transform& t) {
    return std::acos(std::clamp(glm::dot(t.Up(), kUp), -1.0f, 1.0f)) * kRad2Deg;
  }
};

TEST_F(Joints, ATwoBodyRagdollStaysInOnePieceThroughAFall) {
  Floor();
  GameObject& torso = Object("Torso", {0, 3, 0});
  Box(torso, {0.6f, 0.8f, 0.3f});
  Rigidbody& torsoBody = Body(torso);
  torsoBody.SetMass(5);
  GameObject& leg = Leg(&torsoBody);
  // Taken before anything moves, this is the hip in the torso's own space, 2.5 - 3 = -0.5 on Y, so
  // it can be followed as the torso tumbles.
  const Vec3 anchorOnTorso = torso.transform().InverseTransformPoint({0, 2.5f, 0});
  Steps(1);
  ASSERT_TRUE(leg.GetComponent<CharacterJoint>()->IsConnected());

  // Thrown, as a visitor hit from the side is.
  leg.GetComponent<Rigidbody>()->AddForce({6, 2, 3}, ForceMode::Impulse);
  // The leg gets 6 / 2 = 3 units/s along X and the torso 5 / 5 = 1 the other way, so the joint is
  // pulled apart from the start.
  torsoBody.AddForce({-5, 0, 0}, ForceMode::Impulse);
  float worstGap = 0;
  for (int i = 0; i < 250; ++i) {
    Steps(1);
    const Vec3 a = leg.transform().TransformPoint({0, 0.45f, 0});
    const Vec3 b = torso.transform().TransformPoint(anchorOnTorso);
    // Kept as the worst of 250 steps, 5 s, so a joint that opens briefly and closes again still
    // fails.
    worstGap = std::max(worstGap, glm::length(a - b));
  }
  EXPECT_LT(worstGap, 0.05f);
  EXPECT_GT(leg.transform().Position().y, 0.0f);
  EXPECT_GT(torso.transform().Position().y, 0.0f);
  EXPECT_LT(torso.transform().Position().y, 1.0f) << "it fell";
  EXPECT_EQ(world.JointCount(), 1);
}

TEST_F(Joints, ALimbHangingFromTheWorldSwingsWithinItsCone) {
  GameObject& leg = Leg(nullptr);
  // Limits are in degrees, and the 33 below leaves 3 of them for overshoot.
  leg.GetComponent<CharacterJoint>()->SetSwingLimits(30, 30);
  Steps(1);
  leg.GetComponent<Rigidbody>()->AddForce({8, 0, 0}, ForceMode::Impulse);
  float widest = 0;
  float drift = 0;
  for (int i = 0; i < 200; ++i) {
    Steps(1);
    widest = std::max(widest, AngleFromUp(leg.transform()));
    drift = std::max(drift,
                     glm::length(leg.transform().TransformPoint({0, 0.45f, 0}) - Vec3(0, 2.5f, 0)));
  }
  EXPECT_GT(widest, 20.0f) << "the push swung it";
  EXPECT_LT(widest, 33.0f) << "but not past the cone";
  EXPECT_LT(drift, 0.03f);
}

// An uneven twist range: pushed either way about its axis, the limb turns as far as that
// side's limit allows and never past either limit.
TEST_F(Joints, ALimbTwistsWithinAnUnevenRange) {
  for (const float torque : {0.1f, -0.1f}) {
    SCOPED_TRACE(torque);
    GameObject& leg = Leg(nullptr);
    CharacterJoint& j = *leg.GetComponent<CharacterJoint>();
    j.SetSwingLimits(0, 0);
    j.SetTwistLimits(-80, 30);
    Steps(1);
    leg.GetComponent<Rigidbody>()->AddTorque({0, torque, 0}, ForceMode::Impulse);
    float lowest = 0;
    float highest = 0;
    for (int i = 0; i < 150; ++i) {
      Steps(1);
      const Vec3 right = leg.transform().Right();
      // A turn of a about Y takes right to (cos a, 0, -sin a). At 30 degrees that is (0.87, 0,
      // -0.5), and atan2(0.5, 0.87) gives 30 back with its sign.
      const float turn = std::atan2(-right.z, right.x) * kRad2Deg;
      lowest = std::min(lowest, turn);
      highest = std::max(highest, turn);
    }
    if (torque > 0) {
      EXPECT_GT(highest, 20.0f) << "the push turned it up to its high limit";
    } else {
      EXPECT_LT(lowest, -50.0f) << "the push turned it far towards its low limit";
    }
    EXPECT_LT(highest, 33.0f);
    EXPECT_GT(lowest, -83.0f);
    EXPECT_LT(AngleFromUp(leg.transform()), 2.0f) << "the swing stays held";
    // The next pass hangs a new leg at the same spot, so the old one has to be gone by then.
    Destroy(leg);
    Steps(1);
  }
}

TEST_F(Joints, ZeroLimitsHoldTheLimbRigid) {
  GameObject& leg = Leg(nullptr);
  CharacterJoint& j = *leg.GetComponent<CharacterJoint>();
  j.SetSwingLimits(0, 0);
  j.SetTwistLimits(0, 0);
  Steps(1);
  leg.GetComponent<Rigidbody>()->AddForce({4, 0, 0}, ForceMode::Impulse);
  leg.GetComponent<Rigidbody>()->AddTorque({0, 3, 0}, ForceMode::Impulse);
  Steps(100);
  EXPECT_LT(AngleFromUp(leg.transform()), 1.0f);
  // The dot with identity is the cosine of half the turn, so 0.9999 allows about 1.6 degrees,
  // whichever axis the turn is about.
  EXPECT_GT(glm::dot(leg.transform().Rotation(), QuatIdentity()), 0.9999f);
}

TEST_F(Joints, LosingTheConnectedBodyLetsTheLimbFall) {
  Floor();
  GameObject& torso = Object("Torso", {0, 3, 0});
  Box(torso, {0.6f, 0.8f, 0.3f});
  Rigidbody& torsoBody = Body(torso, true, false);  // held up, as a passive root bone
  GameObject& leg = Leg(&torsoBody);
  Steps(30);
  EXPECT_NEAR(leg.transform().Position().y, 2.05f, 0.02f) << "hangs from the held torso";

  // Losing the body is not the same as having none from the start: the joint lets go instead of
  // holding on to the world.
  Destroy(torso);
  Steps(1);
  EXPECT_FALSE(leg.GetComponent<CharacterJoint>()->IsConnected());
  EXPECT_EQ(leg.GetComponent<CharacterJoint>()->ConnectedBody(), nullptr);
  Steps(150);
  // The leg's centre rests at 0.4 if it stands and 0.125 if it lies flat, so under 0.5 means it
  // came down to the floor.
  EXPECT_LT(leg.transform().Position().y, 0.5f);
  EXPECT_EQ(world.JointCount(), 0);
}

// A living visitor's bones: kinematic, their colliders off, carried along by the animation.
// They wait outside the simulation, yet report the speed they are carried at, keep their
// joints ready and fall with that speed, in one piece, once let go.
TEST_F(Joints, CarriedBonesWithoutVolumesFallWithTheirSpeedWhenLetGo) {
  Floor();
  GameObject& ball = Object("Ball", {5, 3, 0});  // something for the solver to move meanwhile
  Sphere(ball, 0.2f);
  Body(ball);
  GameObject& torso = Object("Torso", {0, 3, 0});
  BoxCollider& torsoBox = Box(torso, {0.6f, 0.8f, 0.3f});
  torsoBox.SetEnabled(false);
  Rigidbody& torsoBody = Body(torso, true, false);
  GameObject& leg = Leg(&torsoBody);
  Rigidbody& legBody = *leg.GetComponent<Rigidbody>();
  legBody.SetIsKinematic(true);
  legBody.SetUseGravity(false);
  leg.GetComponent<BoxCollider>()->SetEnabled(false);
  for (int i = 1; i <= 10; ++i) {
    // 0.04 units in a 0.02 s step is 2 units/s, the speed expected below. The leg is no child of
    // the torso, so it has to be moved by the same amount itself.
    torso.transform().SetPosition({0.04f * static_cast<float>(i), 3, 0});
    leg.transform().SetPosition({0.04f * static_cast<float>(i), 2.05f, 0});
    Steps(1);
  }
  EXPECT_NEAR(torsoBody.Velocity().x, 2.0f, 1e-3f);
  EXPECT_NEAR(legBody.Velocity().x, 2.0f, 1e-3f);
  EXPECT_TRUE(leg.GetComponent<CharacterJoint>()->IsConnected());

  for (Rigidbody* rb : {&torsoBody, &legBody}) {
    rb->SetIsKinematic(false);
    rb->SetUseGravity(true);
  }
  torsoBox.SetEnabled(true);
  leg.GetComponent<BoxCollider>()->SetEnabled(true);
  Steps(1);
  EXPECT_NEAR(torsoBody.Velocity().x, 2.0f, 0.1f) << "keeps the speed it was carried at";
  const Vec3 anchorOnTorso = torso.transform().InverseTransformPoint(
      leg.transform().TransformPoint({0, 0.45f, 0}));
  Steps(100);
  const Vec3 a = leg.transform().TransformPoint({0, 0.45f, 0});
  const Vec3 b = torso.transform().TransformPoint(anchorOnTorso);
  EXPECT_LT(glm::length(a - b), 0.05f);
  // The bones were let go at x = 0.4, so passing 0.6 takes speed they kept.
  EXPECT_GT(torso.transform().Position().x, 0.6f);
  EXPECT_LT(torso.transform().Position().y, 1.0f) << "it fell";
}

// A limb hangs from a held body whether or not that body has a volume of its own.
TEST_F(Joints, ALimbHangsFromAHeldBodyWithOrWithoutItsVolume) {
  for (const bool volume : {true, false}) {
    SCOPED_TRACE(volume ? "with a volume" : "without one");
    GameObject& torso = Object("Torso", {0, 3, 0});
    if (volume) Box(torso, {0.6f, 0.8f, 0.3f});
    Rigidbody& torsoBody = Body(torso, true, false);
    GameObject& leg = Leg(&torsoBody);
    Steps(30);
    EXPECT_NEAR(leg.transform().Position().y, 2.05f, 0.02f);
    // Carried away, the limb follows at the hip.
    for (int i = 1; i <= 25; ++i) {
      // 25 steps of 0.04 take the torso to x = 1, so the hip should end at (1, 2.5, 0).
      torso.transform().SetPosition({0.04f * static_cast<float>(i), 3, 0});
      Steps(1);
    }
    EXPECT_LT(glm::length(leg.transform().TransformPoint({0, 0.45f, 0}) - Vec3(1, 2.5f, 0)),
              0.05f);
    Destroy(leg);
    Destroy(torso);
    Steps(1);
  }
}

TEST_F(Joints, AJointWithoutItsOwnBodyHoldsNothingAndSaysSo) {
  LogCapture log;
  GameObject& o = Object("Loose");
  CharacterJoint& j = o.AddComponent<CharacterJoint>();
  Steps(2);
  EXPECT_FALSE(j.IsConnected());
  EXPECT_TRUE(log.Contains(LogLevel::Warning, "needs an enabled Rigidbody"));
  // Adding the body later connects it.
  Sphere(o, 0.2f);
  // The joint is tried again after a failed start, so a body added late needs no further call on
  // the joint.
  Body(o, false, false);
  Steps(1);
  EXPECT_TRUE(j.IsConnected());
}

}  // namespace
}  // namespace physics_test
