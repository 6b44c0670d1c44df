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
  const Vec3 anchorOnTorso = torso.transform().InverseTransformPoint({0, 2.5f, 0});
  Steps(1);
  ASSERT_TRUE(leg.GetComponent<CharacterJoint>()->IsConnected());

  // Thrown, as a visitor hit from the side is.
  leg.GetComponent<Rigidbody>()->AddForce({6, 2, 3}, ForceMode::Impulse);
  torsoBody.AddForce({-5, 0, 0}, ForceMode::Impulse);
  float worstGap = 0;
  for (int i = 0; i < 250; ++i) {
    Steps(1);
    const Vec3 a = leg.transform().TransformPoint({0, 0.45f, 0});
    const Vec3 b = torso.transform().TransformPoint(anchorOnTorso);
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

  Destroy(torso);
  Steps(1);
  EXPECT_FALSE(leg.GetComponent<CharacterJoint>()->IsConnected());
  EXPECT_EQ(leg.GetComponent<CharacterJoint>()->ConnectedBody(), nullptr);
  Steps(150);
  EXPECT_LT(leg.transform().Position().y, 0.5f);
  EXPECT_EQ(world.JointCount(), 0);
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
  Body(o, false, false);
  Steps(1);
  EXPECT_TRUE(j.IsConnected());
}

}  // namespace
}  // namespace physics_test
