/*
 * Pins down how local poses combine into world poses through a parent chain, and how placing,
 * reparenting and reordering objects feed back into their local values. Each transform test that
 * needs a scene builds its own engine and reads results through the object's transform, so nothing
 * carries over between them. The remaining tests cover rotation conversion, seeded random numbers,
 * text formatting and log capture without an engine. The log test alone changes process-wide
 * settings, and it puts them back before it ends.
 */
#include <gtest/gtest.h>

#include <vector>

#include "engine/core/engine.h"

using namespace engine;

namespace {

// Compares each axis on its own, so a failure names the axis that is off. A NaN on any axis fails
// too, since no comparison with NaN holds.
void ExpectNear(const Vec3& a, const Vec3& b, float eps = 1e-4f) {
  EXPECT_NEAR(a.x, b.x, eps);
  EXPECT_NEAR(a.y, b.y, eps);
  EXPECT_NEAR(a.z, b.z, eps);
}

TEST(Transform, WorldPoseComposesThroughParents) {
  Engine e;
  GameObject& parent = e.CreateObject("P");
  parent.transform().SetLocalPosition({10, 0, 0});
  parent.transform().SetLocalEulerAngles({0, 90, 0});
  parent.transform().SetLocalScale({2, 2, 2});
  GameObject& child = e.CreateObject("C", &parent.transform());
  child.transform().SetLocalPosition({0, 0, 1});
  // Yaw 90 turns +Z into +X; scale 2 doubles the offset.
  ExpectNear(child.transform().Position(), {12, 0, 0});
  ExpectNear(child.transform().Forward(), {1, 0, 0});
  ExpectNear(child.transform().LossyScale(), {2, 2, 2});

  parent.transform().SetLocalPosition({0, 5, 0});  // children follow a moved parent
  ExpectNear(child.transform().Position(), {2, 5, 0});
  // Setting a world position solves for the local one: the offset from the parent is {0, 0, 4},
  // undoing the yaw turns +Z into -X, and halving for the scale gives {-2, 0, 0}.
  child.transform().SetPosition({0, 5, 4});
  ExpectNear(child.transform().LocalPosition(), {-2, 0, 0});
  ExpectNear(parent.transform().InverseTransformPoint({0, 5, 4}), {-2, 0, 0});
}

// A parent shrunk to nothing (a body shrinking away) cannot place a child anywhere: the
// child keeps its local position instead of taking NaN from the flattened parent.
TEST(Transform, PlacingUnderAParentScaledToNothingKeepsTheLocalPosition) {
  Engine e;
  GameObject& parent = e.CreateObject("P");
  parent.transform().SetLocalScale({0, 0, 0});
  GameObject& child = e.CreateObject("C", &parent.transform());
  child.transform().SetLocalPosition({0, 1, 0});
  child.transform().SetPosition({3, 4, 5});
  ExpectNear(child.transform().LocalPosition(), {0, 1, 0});
  // Restoring the scale shows that the refused placement left nothing behind: the child reappears
  // at its old offset.
  parent.transform().SetLocalScale({1, 1, 1});
  ExpectNear(child.transform().Position(), {0, 1, 0});
}

// The world matrix is composed by hand for speed; it must stay the very matrix the general
// product gives, bit for bit, so replays and stored poses never drift.
TEST(Transform, WorldMatrixIsExactlyTheProductOfTheLocalPoses) {
  Engine e;
  Transform* parent = nullptr;
  std::vector<Transform*> chain;
  // Uneven and negative scales under rotated parents make the chain shear and mirror, which a
  // shortcut that only combines rotations and scales would get wrong.
  const Vec3 positions[] = {{1.5f, -2, 0.25f}, {0, 3.1f, -7}, {-0.3f, 0.7f, 1e-3f}};
  const Vec3 angles[] = {{13, -170, 45}, {-89, 33, 0.5f}, {180, 90, -30}};
  const Vec3 scales[] = {{2, 0.5f, 1}, {1, 1, 1}, {-1, 3, 0.25f}};
  for (int i = 0; i < 3; ++i) {
    Transform& t = e.CreateObject("Part", parent).transform();
    t.SetLocalPosition(positions[i]);
    t.SetLocalEulerAngles(angles[i]);
    t.SetLocalScale(scales[i]);
    chain.push_back(&t);
    parent = &t;
  }
  Mat4 expected(1.0f);
  for (const Transform* t : chain) {
    // The local product is bracketed before it joins the parent's. Float multiplication is not
    // associative, so another grouping could differ in the last bits and fail the exact comparison
    // below.
    expected = expected * (glm::translate(Mat4(1.0f), t->LocalPosition()) *
                           glm::mat4_cast(t->LocalRotation()) *
                           glm::scale(Mat4(1.0f), t->LocalScale()));
    const Mat4& world = t->LocalToWorld();
    for (int c = 0; c < 4; ++c)
      for (int r = 0; r < 4; ++r) EXPECT_EQ(world[c][r], expected[c][r]) << c << "," << r;
  }
}

TEST(Transform, ReparentKeepsWorldPoseOrLocalPoseOnRequest) {
  Engine e;
  GameObject& a = e.CreateObject("A");
  a.transform().SetLocalPosition({1, 2, 3});
  GameObject& b = e.CreateObject("B");
  b.transform().SetLocalPosition({5, 0, 0});
  // By default the world position is kept, so the local one becomes {5, 0, 0} - {1, 2, 3} = {4,
  // -2, -3}. Passing false below keeps that local value instead, and it becomes the world position
  // at the root.
  b.transform().SetParent(&a.transform());
  ExpectNear(b.transform().Position(), {5, 0, 0});
  ExpectNear(b.transform().LocalPosition(), {4, -2, -3});
  b.transform().SetParent(nullptr, false);
  ExpectNear(b.transform().Position(), {4, -2, -3});
  // A cycle is refused.
  b.transform().SetParent(&a.transform());
  a.transform().SetParent(&b.transform());
  EXPECT_EQ(a.transform().Parent(), nullptr);
}

TEST(Transform, SiblingOrderIsKeptAndCanBeChanged) {
  Engine e;
  GameObject& p = e.CreateObject("P");
  GameObject& a = e.CreateObject("a", &p.transform());
  GameObject& b = e.CreateObject("b", &p.transform());
  GameObject& c = e.CreateObject("c", &p.transform());
  EXPECT_EQ(c.transform().GetSiblingIndex(), 2);
  c.transform().SetAsFirstSibling();
  EXPECT_EQ(p.transform().GetChild(0), &c.transform());
  EXPECT_EQ(a.transform().GetSiblingIndex(), 1);
  // An index past the end is clamped to the last place: c, a, b becomes c, b, a.
  a.transform().SetSiblingIndex(99);
  EXPECT_EQ(p.transform().GetChild(2), &a.transform());
  EXPECT_EQ(b.transform().GetSiblingIndex(), 1);
  EXPECT_EQ(p.transform().GetSiblingIndex(), 0);  // roots have an order too
}

TEST(Transform, EulerAnglesRoundTrip) {
  const Vec3 cases[] = {{0, 0, 0}, {30, 0, 0}, {0, 45, 0}, {0, 0, 60}, {10, 200, 30}, {80, 10, 350}};
  for (const Vec3& deg : cases) {
    Quat q = QuatFromEuler(deg);
    Quat back = QuatFromEuler(EulerFromQuat(q));
    // q and -q are the same rotation, so the dot product may be 1 or -1. Comparing rotations
    // rather than angles also allows a different triple that means the same turn.
    EXPECT_NEAR(std::fabs(glm::dot(q, back)), 1.0f, 1e-4f) << deg.x << " " << deg.y << " " << deg.z;
  }
  ExpectNear(QuatFromEuler({90, 0, 0}) * kForward, {0, -1, 0});  // pitch down looks at the floor
}

TEST(Transform, LookAtFacesTheTarget) {
  Engine e;
  GameObject& a = e.CreateObject("A");
  a.transform().SetPosition({1, 0, 1});
  a.transform().LookAt({1, 0, 5});
  ExpectNear(a.transform().Forward(), {0, 0, 1});
  a.transform().LookAt({-3, 0, 1});
  ExpectNear(a.transform().Forward(), {-1, 0, 0});
}

TEST(Random, SameSeedSameSequenceAndRangesHold) {
  RandomGenerator a(19636), b(19636), c(7);
  bool differs = false;
  for (int i = 0; i < 1000; ++i) {
    int x = a.Range(3, 9);
    EXPECT_EQ(x, b.Range(3, 9));
    EXPECT_GE(x, 3);
    EXPECT_LT(x, 9);
    if (x != c.Range(3, 9)) differs = true;
    float f = a.Value01();
    // Drawn only to keep b in step with a; skipping it would make the next Range calls disagree.
    b.Value01();
    EXPECT_GE(f, 0.0f);
    EXPECT_LT(f, 1.0f);
  }
  EXPECT_TRUE(differs);
  EXPECT_EQ(a.Range(5, 5), 5);  // empty range gives its start
  EXPECT_LE(glm::length(a.InsideUnitSphere()), 1.0f);
  EXPECT_NEAR(glm::length(a.OnUnitSphere()), 1.0f, 1e-5f);
}

TEST(Format, PlaceholdersAndBraces) {
  struct Case {
    std::string pattern;
    std::string expected;
  };
  // With arguments 3 and 7, an index beyond them or a name that is not a number is left as
  // written, and doubled braces become single ones.
  const Case cases[] = {
      {"{0}/{1}", "3/7"},
      {"{1} before {0}", "7 before 3"},
      {"{0}{0}", "33"},
      {"{{literal}}", "{literal}"},
      {"{5} stays", "{5} stays"},
      {"{x} stays", "{x} stays"},
  };
  for (const Case& c : cases) EXPECT_EQ(Format(c.pattern, 3, 7), c.expected) << c.pattern;
  EXPECT_EQ(Format("DB of type {0} was already registered!", "DeckTable"),
            "DB of type DeckTable was already registered!");
}

TEST(Log, CaptureSeesLinesBelowTheMinimumLevel) {
  LogLevel old = Log::MinimumLevel();
  Log::SetMinimumLevel(LogLevel::Error);
  Log::SetStderrEnabled(false);
  {
    // The capture gets the warning although the minimum is Error, so a test can check quiet lines
    // without printing them.
    LogCapture cap;
    Log::Warning("quiet");
    Log::Error("loud");
    EXPECT_TRUE(cap.Contains(LogLevel::Warning, "quiet"));
    EXPECT_EQ(cap.Count(LogLevel::Error), 1);
  }
  Log::SetStderrEnabled(true);
  Log::SetMinimumLevel(old);
}

}  // namespace
