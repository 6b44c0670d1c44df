#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "physics_fixture.h"

namespace physics_test {
namespace {

struct Pose {
  Vec3 position;
  Quat rotation;
};

struct RescaleRun {
  std::vector<Pose> poses;
  float riderStart = 0;  // the box riding on the growing one, before and after
  float riderEnd = 0;
  int joints = 0;
};

// A house's worst case for scaling: a ragdoll held by a shrinking mouth (its kinematic torso
// below the mouth, two jointed limbs hanging from it), a box that grows under another box
// riding on it, and a ragdoll that never scales lying beside them. Every pose after the run.
RescaleRun RunScaledScene(bool inPlace) {
  EngineConfig config;
  config.targetFrameRate = 50;
  Engine engine(std::move(config));
  engine.Service<PhysicsWorld>().SetRescalesInPlace(inPlace);
  auto make = [&](const std::string& name, const Vec3& p, Transform* parent = nullptr) -> GameObject& {
    GameObject& o = engine.CreateObject(name, parent);
    o.transform().SetPosition(p);
    return o;
  };
  std::vector<Rigidbody*> bodies;
  auto limb = [&](const std::string& name, const Vec3& p, Transform* parent, Rigidbody& torso) {
    GameObject& o = make(name, p, parent);
    o.AddComponent<BoxCollider>().SetSize({0.2f, 0.7f, 0.2f});
    bodies.push_back(&o.AddComponent<Rigidbody>());
    CharacterJoint& joint = o.AddComponent<CharacterJoint>();
    joint.SetConnectedBody(&torso);
    joint.SetAnchor({0, 0.35f, 0});
  };

  make("Floor", {0, -0.5f, 0}).AddComponent<BoxCollider>().SetSize({30, 1, 30});

  GameObject& mouth = make("Mouth", {0, 2.5f, 0});
  GameObject& held = make("Held", {0, 2.0f, 0}, &mouth.transform());
  BoxCollider& heldVolume = held.AddComponent<BoxCollider>();
  heldVolume.SetSize({0.5f, 0.6f, 0.3f});
  // Off the object's origin, so that its centre of mass moves as it shrinks and the limbs'
  // joints must be anchored again.
  heldVolume.SetCenter({0, 0.15f, 0});
  Rigidbody& heldTorso = held.AddComponent<Rigidbody>();
  heldTorso.SetIsKinematic(true);
  limb("HeldArm", {0.35f, 1.5f, 0}, &mouth.transform(), heldTorso);
  limb("HeldLeg", {-0.15f, 1.25f, 0.05f}, &mouth.transform(), heldTorso);

  GameObject& grower = make("Grower", {3, 0.25f, 0});
  grower.AddComponent<BoxCollider>().SetSize({1, 0.5f, 1});
  Rigidbody& growerBody = grower.AddComponent<Rigidbody>();
  growerBody.SetIsKinematic(true);
  GameObject& rider = make("Rider", {3, 0.75f, 0});
  rider.AddComponent<BoxCollider>().SetSize({0.4f, 0.4f, 0.4f});
  bodies.push_back(&rider.AddComponent<Rigidbody>());

  GameObject& lying = make("Lying", {-3, 0.3f, 0});
  lying.transform().SetRotation(QuatAngleAxis(90, {0, 0, 1}));
  lying.AddComponent<BoxCollider>().SetSize({0.5f, 0.6f, 0.3f});
  Rigidbody& lyingTorso = lying.AddComponent<Rigidbody>();
  bodies.push_back(&lyingTorso);
  limb("LyingLeg", {-2.4f, 0.3f, 0}, nullptr, lyingTorso);

  engine.RunFrames(25);  // the rider settles on the box
  RescaleRun run;
  run.riderStart = rider.transform().Position().y;
  for (int step = 0; step < 150; ++step) {
    const float t = static_cast<float>(step + 1) / 150.0f;
    mouth.transform().SetLocalScale(Vec3(1.0f - 0.6f * t));
    grower.transform().SetLocalScale({1, 1 + 2 * t, 1});
    engine.Frame();
  }
  run.riderEnd = rider.transform().Position().y;
  run.joints = engine.Service<PhysicsWorld>().JointCount();
  for (Rigidbody* rb : bodies)
    run.poses.push_back({rb->transform().Position(), rb->transform().Rotation()});
  return run;
}

TEST(PhysicsRescale, PartsRebuiltInPlaceEndAsAWholeResolveLeavesThem) {
  const RescaleRun inPlace = RunScaledScene(true);
  const RescaleRun whole = RunScaledScene(false);
  ASSERT_EQ(inPlace.poses.size(), whole.poses.size());
  for (size_t i = 0; i < inPlace.poses.size(); ++i)
    EXPECT_EQ(std::memcmp(&inPlace.poses[i], &whole.poses[i], sizeof(Pose)), 0) << "body " << i;
  EXPECT_EQ(inPlace.joints, whole.joints);
  EXPECT_EQ(inPlace.joints, 3) << "every limb still hangs from its torso";
  // The growing box's shape grew with it: the rider was lifted by the 0.5 m it gained.
  EXPECT_NEAR(inPlace.riderEnd - inPlace.riderStart, 0.5f, 0.05f);
}

}  // namespace
}  // namespace physics_test
