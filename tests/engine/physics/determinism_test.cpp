/*
 * Builds one busy physics scene twice, each time in an engine of its own, and demands identical
 * results from both runs. RunScene drops a pile and a jointed pair of boxes, walks a kinematic
 * body through a trigger, pushes at fixed steps, and hands back final poses and trigger lines for
 * the test to compare.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "physics_fixture.h"

namespace physics_test {
namespace {

// Compared byte by byte, so a field that leaves padding could make equal poses look different.
struct Pose {
  Vec3 position;
  Quat rotation;
};

// Walks a kinematic visitor through the gate and back, as the running system would.
class Walker final : public Component {
 public:
  // The position is computed from the fixed time, not added up, so it depends on nothing but the
  // clock. It swings between x = -4 and 4 and passes the gate at x = 0 about every 3.14 s.
  void FixedUpdate() override {
    const double t = gameObject().GetEngine().Time().fixedTime;
    transform().SetPosition({static_cast<float>(4.0 * std::sin(t)), 0.5f, -3});
  }
};

// One run: a pile of crates and balls dropped on a floor, a ragdoll, a walker through a
// trigger, and pushes at fixed steps. Returns every dynamic pose after 500 steps plus the
// trigger reports.
std::pair<std::vector<Pose>, std::vector<std::string>> RunScene() {
  EngineConfig config;
  config.targetFrameRate = 50;
  Engine engine(std::move(config));
  auto make = [&](const std::string& name, const Vec3& p) -> GameObject& {
    GameObject& o = engine.CreateObject(name);
    o.transform().SetPosition(p);
    return o;
  };
  GameObject& floor = make("Floor", {0, -0.5f, 0});
  floor.AddComponent<BoxCollider>().SetSize({30, 1, 30});
  std::vector<Rigidbody*> bodies;
  for (int i = 0; i < 24; ++i) {
    // Heights rise by 0.7 while x and z cycle through small offsets, so the pieces land on one
    // another. Piece 23 starts at (0.9, 17.1, 0.4).
    GameObject& o = make("Piece" + std::to_string(i),
                         {0.3f * static_cast<float>(i % 4), 1.0f + 0.7f * static_cast<float>(i),
                          0.2f * static_cast<float>(i % 3)});
    o.transform().SetRotation(QuatAngleAxis(17.0f * static_cast<float>(i), {0.3f, 1, 0.2f}));
    if (i % 2)
      o.AddComponent<SphereCollider>().SetRadius(0.3f);
    else
      o.AddComponent<BoxCollider>().SetSize({0.5f, 0.4f, 0.6f});
    bodies.push_back(&o.AddComponent<Rigidbody>());
  }
  GameObject& torso = make("Torso", {3, 3, 0});
  torso.AddComponent<BoxCollider>().SetSize({0.6f, 0.8f, 0.3f});
  bodies.push_back(&torso.AddComponent<Rigidbody>());
  GameObject& leg = make("Leg", {3, 2.05f, 0});
  leg.AddComponent<BoxCollider>().SetSize({0.25f, 0.8f, 0.25f});
  bodies.push_back(&leg.AddComponent<Rigidbody>());
  CharacterJoint& joint = leg.AddComponent<CharacterJoint>();
  joint.SetConnectedBody(torso.GetComponent<Rigidbody>());
  // In the leg's own space: 2.05 + 0.45 puts the joint at y = 2.5, in the gap between the leg's
  // top at 2.45 and the torso's bottom at 2.6.
  joint.SetAnchor({0, 0.45f, 0});

  GameObject& gate = make("Gate", {0, 0.5f, -3});
  gate.AddComponent<BoxCollider>().SetIsTrigger(true);
  auto& gateLog = gate.AddComponent<TriggerLog>();
  GameObject& walker = make("Walker", {0, 0.5f, -3});
  walker.AddComponent<CapsuleCollider>();
  walker.AddComponent<Rigidbody>().SetIsKinematic(true);
  walker.AddComponent<Walker>();

  for (int step = 0; step < 500; ++step) {
    // Pushes are tied to the step count, so both runs get them at the same moment.
    if (step == 100) bodies[3]->AddForce({40, 10, 0}, ForceMode::Impulse);
    if (step == 250) torso.GetComponent<Rigidbody>()->AddExplosionForce(300, {3, 0, 0}, 5, 1);
    engine.Frame();
  }
  std::vector<Pose> poses;
  for (Rigidbody* rb : bodies)
    poses.push_back({rb->transform().Position(), rb->transform().Rotation()});
  // The lines are copied out here, before the engine that owns the gate is destroyed.
  return {poses, gateLog.lines};
}

TEST(PhysicsReplay, TheSameInputsGiveTheSamePosesBitForBit) {
  auto [first, firstReports] = RunScene();
  auto [second, secondReports] = RunScene();
  ASSERT_EQ(first.size(), second.size());
  for (size_t i = 0; i < first.size(); ++i) {
    // Stricter than comparing floats: even 0.0 and -0.0 would count as different.
    EXPECT_EQ(std::memcmp(&first[i], &second[i], sizeof(Pose)), 0) << "body " << i;
  }
  EXPECT_EQ(firstReports, secondReports);
  EXPECT_GE(firstReports.size(), 4u) << "the walker crossed the gate";
  // The run did something: the pile fell.
  EXPECT_LT(first[23].position.y, 5.0f);
}

}  // namespace
}  // namespace physics_test
