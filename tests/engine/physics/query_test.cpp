/*
 * Exercises the world's ray and overlap queries. The tests place colliders, in some cases move or
 * change them, and query straight away, since a query must see the scene as it is now and not as
 * it was at the last step. Results go into storage the caller owns, bounded by a capacity, and
 * triggers are left out unless asked for. Row lays out the line of boxes that several ray tests
 * share, and QuadFloor makes the mesh for the two mesh tests.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <iterator>
#include <string>
#include <vector>

#include "engine/core/log.h"
#include "physics_fixture.h"

namespace physics_test {
namespace {

class Queries : public PhysicsFixture {
 protected:
  // Along +X from the origin: a trigger at x = 1, then solid boxes at x = 2 (Default),
  // x = 4 (Road) and x = 6 (Visitor), each one unit wide.
  void Row() {
    // Boxes are centred on their x and one unit wide, so a ray from the origin meets their near
    // faces at 0.5, 1.5, 3.5 and 5.5, the distances the cases expect.
    Box(Object("Trigger", {1, 0, 0}), {1, 1, 1}, true);
    Box(Object("Plain", {2, 0, 0}), {1, 1, 1});
    GameObject& road = Object("Road", {4, 0, 0});
    road.SetLayer(kLayerRoad);
    Box(road, {1, 1, 1});
    GameObject& visitor = Object("Visitor", {6, 0, 0});
    visitor.SetLayer(kLayerVisitor);
    Box(visitor, {1, 1, 1});
  }
};

struct RayCase {
  // Ends up in the gtest name, so it must be unique and made of letters and digits.
  const char* name;
  LayerMask mask;
  bool hitTriggers;
  float maxDistance;
  const char* expected;  // null for a miss
  float distance;
};

class RayMasks : public Queries, public ::testing::WithParamInterface<RayCase> {};

TEST_P(RayMasks, HitTheNearestColliderOnTheMaskedLayers) {
  const RayCase& c = GetParam();
  Row();
  RaycastHit hit;
  // The direction is 2 long, yet distances are in world units: Plain is met at 1.5, not at 0.75.
  // No step runs first, so the query itself has to pick up the new colliders.
  const bool got = world.Raycast({0, 0, 0}, {2, 0, 0}, c.maxDistance, c.mask, &hit, c.hitTriggers);
  // A miss leaves hit unfilled, so its collider must not be read.
  if (!c.expected) {
    EXPECT_FALSE(got);
    return;
  }
  ASSERT_TRUE(got);
  EXPECT_EQ(hit.collider->gameObject().Name(), c.expected);
  EXPECT_NEAR(hit.distance, c.distance, 1e-4f);
  EXPECT_NEAR(hit.point.x, c.distance, 1e-4f);
  EXPECT_NEAR(hit.normal.x, -1.0f, 1e-4f);
  EXPECT_EQ(hit.transform(), &hit.collider->transform());
}

// TooShort and JustLongEnough set the limit on either side of Plain's face at 1.5: 1.4 misses and
// 1.6 hits. Nothing also asks for triggers, which shows that the flag adds no hits to an empty
// mask.
INSTANTIATE_TEST_SUITE_P(
    Row, RayMasks,
    ::testing::Values(
        RayCase{"Everything", LayerMask::Everything(), false, 100, "Plain", 1.5f},
        RayCase{"EverythingWithTriggers", LayerMask::Everything(), true, 100, "Trigger", 0.5f},
        RayCase{"Road", LayerMask::GetMask({"Road"}), false, 100, "Road", 3.5f},
        RayCase{"Visitor", LayerMask::Of(kLayerVisitor), false, 100, "Visitor", 5.5f},
        RayCase{"RoadOrVisitor", LayerMask::GetMask({"Road", "Visitor"}), false, 100, "Road", 3.5f},
        RayCase{"Nothing", LayerMask::Nothing(), true, 100, nullptr, 0},
        RayCase{"TooShort", LayerMask::Everything(), false, 1.4f, nullptr, 0},
        RayCase{"JustLongEnough", LayerMask::Everything(), false, 1.6f, "Plain", 1.5f},
        // The largest float means "no limit" to callers; it must not lose the distance.
        RayCase{"Unbounded", LayerMask::GetMask({"Visitor"}), false, 3.4028235e38f, "Visitor",
                5.5f}),
    [](const auto& p) { return std::string(p.param.name); });

TEST_F(Queries, RaysThatCannotHitAnythingMissWithoutTouchingTheHit) {
  Row();
  RaycastHit hit;
  // 42 is a mark that a written hit would replace; it is read again after the five misses.
  hit.distance = 42;
  const float nan = std::nanf("");
  // In turn: no direction, an origin that is not a number, a negative length, a length that is not
  // a number, and a ray pointing away from the row.
  EXPECT_FALSE(world.Raycast({0, 0, 0}, {0, 0, 0}, 10, LayerMask::Everything(), &hit));
  EXPECT_FALSE(world.Raycast({nan, 0, 0}, {1, 0, 0}, 10, LayerMask::Everything(), &hit));
  EXPECT_FALSE(world.Raycast({0, 0, 0}, {1, 0, 0}, -1, LayerMask::Everything(), &hit));
  EXPECT_FALSE(world.Raycast({0, 0, 0}, {1, 0, 0}, nan, LayerMask::Everything(), &hit));
  EXPECT_FALSE(world.Raycast({0, 0, 0}, {-1, 0, 0}, 10, LayerMask::Everything(), &hit));
  EXPECT_EQ(hit.distance, 42);
  // Null is allowed when the caller wants just the yes or no.
  EXPECT_TRUE(world.Raycast({0, 0, 0}, {1, 0, 0}, 10, LayerMask::Everything(), nullptr));
}

TEST_F(Queries, SeeCollidersWhereTheirTransformsAreNowWithoutAStep) {
  GameObject& box = Object("Box", {0, 0, 5});
  Box(box, {1, 1, 1});
  GameObject& mover = Object("Mover", {0, 0, 8});
  Sphere(mover, 0.5f);
  // The mover has a kinematic body and the box has none, so both kinds are moved without a step.
  Body(mover, true, false);
  Steps(1);

  RaycastHit hit;
  ASSERT_TRUE(world.Raycast({0, 0, 0}, kForward, 100, LayerMask::Everything(), &hit));
  EXPECT_NEAR(hit.distance, 4.5f, 1e-4f);
  box.transform().SetPosition({0, 0, 10});
  ASSERT_TRUE(world.Raycast({0, 0, 0}, kForward, 100, LayerMask::Everything(), &hit));
  EXPECT_EQ(hit.collider->gameObject().Name(), "Mover");
  EXPECT_NEAR(hit.distance, 7.5f, 1e-4f);

  mover.transform().SetPosition({3, 0, 0});
  Collider* found[4] = {};
  ASSERT_EQ(world.OverlapSphere({3, 0, 0}, 0.1f, found, 4), 1);
  EXPECT_EQ(found[0]->gameObject().Name(), "Mover");
  EXPECT_EQ(world.OverlapSphere({0, 0, 8}, 0.1f, found, 4), 0);

  // A collider added just now is there for the very next query too.
  Sphere(Object("Late", {-3, 0, 0}), 0.5f);
  EXPECT_EQ(world.OverlapSphere({-3, 0, 0}, 0.1f, found, 4), 1);
}

// The world follows each transform its colliders sit on. Several on one object share it;
// colliders come and go, which reorders what the world follows, even between a move and the
// query that must see it; and a query that cannot hit a moved collider leaves it for the
// next query that can.
TEST_F(Queries, FollowCollidersThatShareObjectsComeAndGoOrWaitForAQueryThatCanHitThem) {
  GameObject& crate = Object("Crate", {0, 0, 5});
  BoxCollider& solid = Box(crate, {1, 1, 1});
  BoxCollider& sensor = Box(crate, {2, 2, 2}, true);
  SphereCollider& top = Sphere(crate, 0.25f);
  // Lifts the sphere clear of the crate's middle: it spans y 0.75 to 1.25, out of reach of the 0.1
  // probe at y = 0.
  top.SetCenter({0, 1, 0});
  std::vector<GameObject*> posts;
  for (int i = 0; i < 70; ++i) {
    posts.push_back(&Object("Post" + std::to_string(i), {static_cast<float>(i), 0, -20}));
    Box(*posts.back(), {0.5f, 0.5f, 0.5f});
  }
  GameObject& road = Object("Road", {0, 0, 30});
  road.SetLayer(kLayerRoad);
  Box(road, {1, 1, 1});
  Steps(1);

  // Gone from the middle of what the world follows, later ones take their places, and the
  // places they leave are taken by a newcomer.
  solid.SetEnabled(false);
  // The vector keeps the old pointer, so posts[3] must not be used after this.
  Destroy(*posts[3]);
  Steps(1);
  GameObject& late = Object("Late", {0, 0, 60});
  Box(late, {1, 1, 1});
  Steps(1);

  Collider* found[8] = {};
  // Gives the object when exactly one collider is there, and null for none or several. It fills
  // the shared found array, which is why found[0] can be read after a call.
  auto onlyAt = [&](const Vec3& at, bool triggers = false) -> const GameObject* {
    const int n = world.OverlapSphere(at, 0.1f, found, 8, LayerMask::Everything(), triggers);
    return n == 1 ? &found[0]->gameObject() : nullptr;
  };
  crate.transform().SetPosition({0, 0, -5});
  // Triggers are asked for, since with the solid box off the sensor is what could be left at the
  // old place.
  EXPECT_EQ(world.OverlapSphere({0, 0, 5}, 1.2f, found, 8, LayerMask::Everything(), true), 0)
      << "nothing left behind";
  ASSERT_EQ(world.OverlapSphere({0, 0, -5}, 0.1f, found, 8, LayerMask::Everything(), true), 1);
  EXPECT_EQ(found[0], &sensor);
  // The sensor reaches up to y = 1 and touches this probe too, but is left out because triggers
  // are off.
  EXPECT_EQ(onlyAt({0, 1, -5}), &crate) << "the sphere on top came along";
  EXPECT_EQ(found[0], &top);

  posts.back()->transform().SetPosition({0, 0, 40});
  road.transform().SetPosition({0, 0, 50});
  // Only the road's layer: the post moved too, and waits for a query that can hit it.
  EXPECT_EQ(world.OverlapSphere({0, 0, 50}, 0.1f, found, 8, LayerMask::Of(kLayerRoad)), 1);
  EXPECT_EQ(onlyAt({0, 0, 40}), posts.back());
  EXPECT_EQ(onlyAt({69, 0, -20}), nullptr);

  // Moved, and before any query another collider goes, so the moved one changes places.
  late.transform().SetPosition({0, 0, 70});
  posts[10]->GetComponent<BoxCollider>()->SetEnabled(false);
  EXPECT_EQ(onlyAt({0, 0, 70}), &late);
  EXPECT_EQ(onlyAt({0, 0, 60}), nullptr);
  EXPECT_EQ(onlyAt({0, 0, 50}), &road);
}

TEST_F(Queries, SeeLayerScaleAndTriggerChangesAtOnce) {
  GameObject& o = Object("Thing", {0, 0, 0});
  BoxCollider& box = Box(o, {1, 1, 1});
  GameObject& b = Object("Walker", {5, 0, 0});
  Sphere(b, 0.5f);
  Body(b, true, false);
  Steps(1);
  Collider* found[2];
  const LayerMask visitors = LayerMask::Of(kLayerVisitor);
  EXPECT_EQ(world.OverlapSphere({0, 0, 0}, 0.1f, found, 2, visitors), 0);
  o.SetLayer(kLayerVisitor);
  b.SetLayer(kLayerVisitor);
  EXPECT_EQ(world.OverlapSphere({0, 0, 0}, 0.1f, found, 2, visitors), 1);
  EXPECT_EQ(world.OverlapSphere({5, 0, 0}, 0.1f, found, 2, visitors), 1);
  EXPECT_EQ(world.OverlapSphere({0, 0, 0}, 0.1f, found, 2, LayerMask::Of(kLayerDefault)), 0);

  // Scaled up, the unit box reaches out to 1.5.
  EXPECT_EQ(world.OverlapSphere({1.4f, 0, 0}, 0.05f, found, 2), 0);
  o.transform().SetLocalScale({3, 3, 3});
  EXPECT_EQ(world.OverlapSphere({1.4f, 0, 0}, 0.05f, found, 2), 1);
  // Size and scale multiply: the box now reaches 0.5 * 3 / 2 = 0.75, and the probe begins at 1.35.
  box.SetSize({0.5f, 0.5f, 0.5f});
  EXPECT_EQ(world.OverlapSphere({1.4f, 0, 0}, 0.05f, found, 2), 0);

  box.SetIsTrigger(true);
  EXPECT_EQ(world.OverlapSphere({0, 0, 0}, 0.1f, found, 2), 0);
  EXPECT_EQ(world.OverlapSphere({0, 0, 0}, 0.1f, found, 2, LayerMask::Everything(), true), 1);
}

TEST_F(Queries, OverlapsFillTheCallersArrayUpToItsCapacityInCreationOrder) {
  for (int i = 0; i < 5; ++i) {
    // The five sit at x = 0 to 1.2, so a sphere of radius 2 at x = 0.6 touches them all.
    GameObject& v = Object("Visitor" + std::to_string(i), {0.3f * static_cast<float>(i), 0, 0});
    v.SetLayer(kLayerVisitor);
    Sphere(v, 0.5f);
  }
  Sphere(Object("Prop", {0, 0.5f, 0}), 0.5f);
  Sphere(Object("Aura", {0, 0, 0}), 3.0f, true);
  GameObject& far = Object("Far", {0, 0, 20});
  far.SetLayer(kLayerVisitor);
  Sphere(far, 0.5f);

  // Marks untouched slots. It points at no collider, so it may be compared but not followed.
  Collider* sentinel = reinterpret_cast<Collider*>(0x1);
  Collider* results[10];
  std::fill(std::begin(results), std::end(results), sentinel);
  const LayerMask visitors = LayerMask::GetMask({"Visitor"});

  ASSERT_EQ(world.OverlapSphere({0.6f, 0, 0}, 2.0f, results, 3, visitors), 3);
  // Visitor2 is centred nearest the probe, yet Visitor0 comes first: order follows creation, not
  // distance, and a full array keeps the earliest.
  EXPECT_EQ(results[0]->gameObject().Name(), "Visitor0");
  EXPECT_EQ(results[1]->gameObject().Name(), "Visitor1");
  EXPECT_EQ(results[2]->gameObject().Name(), "Visitor2");
  EXPECT_EQ(results[3], sentinel) << "nothing written past the capacity";

  EXPECT_EQ(world.OverlapSphere({0.6f, 0, 0}, 2.0f, results, 10, visitors), 5);
  // Prop joins the five visitors once the mask is open, and Aura makes seven when triggers count.
  // Far, 20 units away, stays out.
  EXPECT_EQ(world.OverlapSphere({0.6f, 0, 0}, 2.0f, results, 10), 6) << "triggers left out";
  EXPECT_EQ(world.OverlapSphere({0.6f, 0, 0}, 2.0f, results, 10, LayerMask::Everything(), true), 7);
  // No room, no array or a negative radius gives 0 rather than a failure.
  EXPECT_EQ(world.OverlapSphere({0.6f, 0, 0}, 2.0f, results, 0, visitors), 0);
  EXPECT_EQ(world.OverlapSphere({0.6f, 0, 0}, 2.0f, nullptr, 10, visitors), 0);
  EXPECT_EQ(world.OverlapSphere({0.6f, 0, 0}, -1.0f, results, 10, visitors), 0);
  EXPECT_EQ(world.OverlapSphere({50, 0, 0}, 2.0f, results, 10), 0);
}

TEST_F(Queries, OverlapBoxIsOrientedByItsRotation) {
  Sphere(Object("Diagonal", {3, 0, 3}), 0.2f);
  Sphere(Object("OnX", {4.2f, 0, 0}), 0.2f);
  Collider* results[4];
  // These are half extents: the box reaches 4.5 along X but 0.25 along Z, so OnX at 4.2 is in and
  // Diagonal at z = 3 is not.
  const Vec3 half{4.5f, 0.5f, 0.25f};  // a long thin box along its own X
  ASSERT_EQ(world.OverlapBox({0, 0, 0}, half, QuatIdentity(), results, 4), 1);
  EXPECT_EQ(results[0]->gameObject().Name(), "OnX");
  // Turned so that its length points at (1, 0, 1).
  ASSERT_EQ(world.OverlapBox({0, 0, 0}, half, QuatAngleAxis(-45, kUp), results, 4), 1);
  EXPECT_EQ(results[0]->gameObject().Name(), "Diagonal");
}

TEST_F(Queries, PartsOfOneBodyKeepTheirOwnLayersAndColliders) {
  GameObject& visitor = Object("Visitor", {0, 0, 0});
  Body(visitor, true, false);
  // The Rigidbody sits on the parent, which has no collider of its own; the two children supply
  // the shapes.
  GameObject& body = Object("Body", {0, 0, 0}, &visitor.transform());
  body.SetLayer(kLayerVisitor);
  Sphere(body, 0.5f);
  GameObject& bag = Object("Bag", {2, 0, 0}, &visitor.transform());
  Sphere(bag, 0.5f);
  Steps(1);

  Collider* results[4];
  const LayerMask visitors = LayerMask::Of(kLayerVisitor);
  // The bag belongs to the same body but is on the default layer, so the mask is judged by the
  // collider's own object and not by the body's.
  EXPECT_EQ(world.OverlapSphere({2, 0, 0}, 0.2f, results, 4, visitors), 0);
  ASSERT_EQ(world.OverlapSphere({2, 0, 0}, 0.2f, results, 4), 1);
  EXPECT_EQ(results[0]->gameObject().Name(), "Bag");
  ASSERT_EQ(world.OverlapSphere({0, 0, 0}, 0.2f, results, 4, visitors), 1);
  EXPECT_EQ(results[0]->gameObject().Name(), "Body");

  RaycastHit hit;
  ASSERT_TRUE(world.Raycast({-5, 0, 0}, kRight, 20, LayerMask::Everything(), &hit));
  EXPECT_EQ(hit.collider->gameObject().Name(), "Body");
  // The hit names the child's collider, while rigidbody() leads to the parent that moves it.
  EXPECT_EQ(hit.rigidbody(), visitor.GetComponent<Rigidbody>());
  ASSERT_TRUE(world.Raycast({5, 0, 0}, -kRight, 20, LayerMask::Everything(), &hit));
  EXPECT_EQ(hit.collider->gameObject().Name(), "Bag");
  EXPECT_FALSE(world.Raycast({5, 0, 0}, -kRight, 20, LayerMask::Of(kLayerRoad), &hit));

  // The whole body moves with its transform, parts included.
  visitor.transform().SetPosition({0, 0, 10});
  EXPECT_EQ(world.OverlapSphere({2, 0, 10}, 0.2f, results, 4), 1);
  EXPECT_EQ(world.OverlapSphere({2, 0, 0}, 0.2f, results, 4), 0);
}

TEST_F(Queries, RaycastAllListsEachColliderOnceNearestFirst) {
  Row();
  RaycastHit hits[8];
  ASSERT_EQ(world.RaycastAll({0, 0, 0}, kRight, 100, LayerMask::Everything(), hits, 8), 3);
  EXPECT_EQ(hits[0].collider->gameObject().Name(), "Plain");
  EXPECT_EQ(hits[1].collider->gameObject().Name(), "Road");
  EXPECT_EQ(hits[2].collider->gameObject().Name(), "Visitor");
  EXPECT_NEAR(hits[2].distance, 5.5f, 1e-4f);
  // Four colliders are in reach and there is room for two, so the nearest are kept and the far
  // ones dropped.
  ASSERT_EQ(world.RaycastAll({0, 0, 0}, kRight, 100, LayerMask::Everything(), hits, 2, true), 2);
  EXPECT_EQ(hits[0].collider->gameObject().Name(), "Trigger");
  EXPECT_EQ(hits[1].collider->gameObject().Name(), "Plain");
}

// Two triangles making the square -5..5 on the XZ plane at y = 0, plus one bad triangle.
void QuadFloor(MeshCollider& mesh, bool withBadTriangle) {
  std::vector<Vec3> v{{-5, 0, -5}, {5, 0, -5}, {5, 0, 5}, {-5, 0, 5}};
  std::vector<int> t{0, 1, 2, 0, 2, 3};
  // The mesh has vertices 0 to 3, so index 9 points past the end and spoils that one triangle.
  if (withBadTriangle) t.insert(t.end(), {0, 1, 9});
  mesh.SetMesh(std::move(v), std::move(t));
}

TEST_F(Queries, TheCoinDropRayFindsTheRoadMesh) {
  GameObject& road = Object("Road");
  road.SetLayer(kLayerRoad);
  QuadFloor(road.AddComponent<MeshCollider>(), false);
  const LayerMask roadMask = LayerMask::GetMask({"Road"});
  RaycastHit hit;
  // From half a unit above the candidate straight down, one unit long.
  ASSERT_TRUE(world.Raycast({2, 0.5f, -3}, -kUp, 1.0f, roadMask, &hit));
  EXPECT_NEAR(hit.point.y, 0.0f, 1e-4f);
  EXPECT_NEAR(std::fabs(hit.normal.y), 1.0f, 1e-4f);
  EXPECT_FALSE(world.Raycast({6, 0.5f, 0}, -kUp, 1.0f, roadMask, &hit)) << "beside the road";
  // From 1.6 a ray of length 1 ends at 0.6, short of the road.
  EXPECT_FALSE(world.Raycast({0, 1.6f, 0}, -kUp, 1.0f, roadMask, &hit)) << "too high above it";
  EXPECT_FALSE(world.Raycast({2, 0.5f, -3}, -kUp, 1.0f, LayerMask::Of(kLayerVisitor), &hit));
}

TEST_F(Queries, AMeshWithBadIndicesKeepsItsGoodTrianglesAndSaysSo) {
  LogCapture log;
  GameObject& floor = Object("Floor");
  MeshCollider& mesh = floor.AddComponent<MeshCollider>();
  QuadFloor(mesh, true);
  RaycastHit hit;
  EXPECT_TRUE(world.Raycast({0, 1, 0}, -kUp, 2, LayerMask::Everything(), &hit));
  EXPECT_TRUE(log.Contains(LogLevel::Warning, "left out 1 triangle"));

  // One vertex and two indices cannot make a triangle. SetMesh replaces the earlier mesh, so the
  // ray that just hit must now miss.
  mesh.SetMesh({{0, 0, 0}}, {0, 0});
  EXPECT_FALSE(world.Raycast({0, 1, 0}, -kUp, 2, LayerMask::Everything(), &hit));
  Steps(1);  // an empty shape steps and reports like any other
}

}  // namespace
}  // namespace physics_test
