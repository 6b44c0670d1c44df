// The dead are laid to rest once their fallen bodies lie still, or a few seconds after they
// fell if they never do: their bones leave the
// simulation where they lie, their volumes stay for others to fall onto, and any later push
// brings them back.
#include <gtest/gtest.h>

#include "engine/physics/character_joint.h"
#include "engine/physics/physics.h"
#include "visitor_test_scene.h"

using namespace visitortest;
using dusk::MonsterAttackType;
using dusk::VisitorBodyController;

namespace {

class VisitorRest : public VisitorScene {
 protected:
  // Steps until the body is at rest, at most `limit` steps; how many it took (limit if never).
  int StepsUntilAtRest(VisitorBodyController& body, int limit) {
    for (int i = 0; i < limit; ++i) {
      if (body.IsAtRest()) return i;
      Step();
    }
    return limit;
  }
  static std::vector<Vec3> BonePositions(VisitorBodyController& body) {
    std::vector<Vec3> at;
    for (const auto& bone : body.BoneRigidbodies()) at.push_back(bone->transform().Position());
    return at;
  }
};

struct RestCase {
  const char* what;
  bool kill;
  MonsterAttackType attack;  // when killed
  bool comesToRest;
};

TEST_F(VisitorRest, OnlyTheFallenDeadAreLaidToRest) {
  const RestCase cases[] = {
      {"burnt, falls where it stood", true, MonsterAttackType::Burn, true},
      {"hit and thrown", true, MonsterAttackType::Hit, true},
      // Held by its root (carried or stabbed): whatever holds it may still move it.
      {"stabbed, hanging from its root", true, MonsterAttackType::Abduct, false},
      // A stabbed survivor runs on limp; its body is still its own.
      {"alive and limp", false, MonsterAttackType::Hit, false},
  };
  for (const RestCase& c : cases) {
    SCOPED_TRACE(c.what);
    Visitor& v = MakeRunning();
    v.SetSpeedMultiplier(0);
    VisitorBodyController& body = *v.Body();
    if (c.kill)
      ASSERT_TRUE(v.TakeAttack(Attack(100, c.attack)));
    else
      body.SetRagdoll();
    Step(10);
    EXPECT_FALSE(body.IsAtRest()) << "still falling";
    // Thirty seconds: a thrown body may roll and rock a long while before it lies still,
    // and how long depends on the finest details of how it fell.
    constexpr int kLimit = 1500;
    const int took = StepsUntilAtRest(body, kLimit);
    EXPECT_EQ(took < kLimit, c.comesToRest) << took << " steps";
    v.Remove();
    Step();
  }
}

TEST_F(VisitorRest, ABodyAtRestKeepsItsPoseAndVolumesAndWakesForAPush) {
  Visitor& v = MakeRunning();
  v.SetSpeedMultiplier(0);
  VisitorBodyController& body = *v.Body();
  ASSERT_TRUE(v.TakeAttack(Attack(100, MonsterAttackType::Burn)));
  ASSERT_LT(StepsUntilAtRest(body, 400), 400);

  const std::vector<Vec3> lying = BonePositions(body);
  for (const auto& bone : body.BoneRigidbodies()) {
    EXPECT_FALSE(bone->Enabled()) << bone->gameObject().Name() << " left the simulation";
    EXPECT_TRUE(bone->gameObject().GetComponent<engine::Collider>()->Enabled());
  }
  Step(50);
  EXPECT_EQ(BonePositions(body), lying);
  // What falls next lands on the body: its volumes are still there.
  const Vec3 torso = body.RootBone()->transform().Position();
  engine::RaycastHit hit;
  ASSERT_TRUE(engine::Physics().Raycast(torso + Vec3(0, 3, 0), Vec3(0, -1, 0), 5,
                                        engine::LayerMask::Everything(), &hit));
  EXPECT_NE(hit.collider->gameObject().Name(), "Floor");

  // A push brings it back, joints and all, and it settles once more.
  body.AddForce(Vec3(0, 1500, 0));
  EXPECT_FALSE(body.IsAtRest());
  Step(5);
  EXPECT_GT(body.RootBone()->transform().Position().y, torso.y + 0.1f);
  for (const auto& bone : body.BoneRigidbodies()) {
    EXPECT_TRUE(bone->Enabled());
    if (const auto* joint = bone->gameObject().GetComponent<engine::CharacterJoint>()) {
      EXPECT_TRUE(joint->IsConnected()) << bone->gameObject().Name();
    }
  }
  EXPECT_LT(StepsUntilAtRest(body, 400), 400);
}

// Two burnt where they stood together: each falls through the other, not onto it, and
// each keeps its own limbs apart.
TEST_F(VisitorRest, TwoDeadFallingTogetherFallThroughEachOther) {
  Visitor& first = MakeRunning();
  Visitor& second = MakeRunning();
  for (Visitor* v : {&first, &second}) {
    v->SetSpeedMultiplier(0);
    v->transform().SetPosition(Vec3(0, 0, 0));
  }
  ASSERT_TRUE(first.TakeAttack(Attack(100, MonsterAttackType::Burn)));
  ASSERT_TRUE(second.TakeAttack(Attack(100, MonsterAttackType::Burn)));
  VisitorBodyController& a = *first.Body();
  VisitorBodyController& b = *second.Body();
  for (VisitorBodyController* body : {&a, &b}) {
    const uint32_t group = body->RootBone()->CollisionGroup();
    EXPECT_NE(group, 0u);
    for (const auto& bone : body->BoneRigidbodies()) EXPECT_EQ(bone->CollisionGroup(), group);
  }
  EXPECT_NE(a.RootBone()->CollisionGroup(), b.RootBone()->CollisionGroup());
  ASSERT_LT(StepsUntilAtRest(a, 400), 400);
  ASSERT_LT(StepsUntilAtRest(b, 400), 400);
  // Both lie on the floor: neither torso rests on the other.
  const float ya = a.RootBone()->transform().Position().y;
  const float yb = b.RootBone()->transform().Position().y;
  EXPECT_NEAR(ya, yb, 0.1f);
  EXPECT_LT(std::max(ya, yb), 0.6f);
}

TEST_F(VisitorRest, ABodyThatNeverLiesStillIsLaidToRestAFewSecondsAfterItFell) {
  Visitor& v = MakeRunning();
  v.SetSpeedMultiplier(0);
  VisitorBodyController& body = *v.Body();
  ASSERT_TRUE(v.TakeAttack(Attack(100, MonsterAttackType::Burn)));
  // Kept sliding along the floor, as a body in a pile is by those falling onto it.
  const float step = _engine.Time().fixedDeltaTime;
  const int latest = static_cast<int>(VisitorBodyController::kRestLatestSeconds / step);
  const int check = static_cast<int>(VisitorBodyController::kRestCheckSeconds / step);
  int steps = 0;
  while (!body.IsAtRest() && steps < 2 * latest) {
    body.RootBone()->SetVelocity(Vec3(1, body.RootBone()->Velocity().y, 0));
    Step();
    ++steps;
  }
  EXPECT_TRUE(body.IsAtRest());
  EXPECT_GE(steps, latest - check) << "it never lay still";
  EXPECT_LE(steps, latest + 2 * check);
  for (const auto& bone : body.BoneRigidbodies()) EXPECT_FALSE(bone->Enabled());
}

TEST_F(VisitorRest, ABodyThatFallsOutOfTheHouseIsLaidToRestBelowIt) {
  Visitor& v = MakeRunning();
  v.SetSpeedMultiplier(0);
  VisitorBodyController& body = *v.Body();
  ASSERT_TRUE(v.TakeAttack(Attack(100, MonsterAttackType::Burn)));
  // Nothing under it any more: it would fall for ever.
  _engine.ActiveScene().Find("Floor")->SetActive(false);
  ASSERT_LT(StepsUntilAtRest(body, 300), 300);
  EXPECT_LT(body.RootBone()->transform().Position().y, -VisitorBodyController::kLostDepth + 1);
}

}  // namespace
