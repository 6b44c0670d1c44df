/*
 * Checks how a visitor's path is made from authored points: thinned, routed over the navigation
 * mesh, ended at the exit and, for copies, shifted sideways. The fixture loads two rooms and a
 * drawer holding the points, and each test puts its own provider on that drawer. A provider keeps
 * the first path it computes, so a test that wants another path makes another provider. Thinning
 * and shifting are static functions over plain lists and are tested without a world.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "engine/core/log.h"
#include "engine/nav/nav_mesh.h"
#include "stage/visitor/running/path_drawer.h"
#include "stage/visitor/running/path_provider.h"
#include "stage/visitor/visitor_path_fixture.h"

namespace {

using dusk::PathDrawer;
using dusk::PathProvider;
using engine::Vec3;
using pathtest::Drawer;
using pathtest::Floor;
using pathtest::Wall;

// Two rooms, 0..20 by 0..10, split by a wall at x = 10 that leaves a gap at the north end
// (z from 7 to 10); an island floor at x 30..34 that nothing connects to.
nlohmann::json TwoRooms() {
  // The wall is centred at (10, 3.5) and is 1 by 7 units, so it fills x from 9.5 to 10.5 and z
  // from 0 to 7. CutsThroughWall repeats these bounds and must change with them.
  return nlohmann::json::array({Floor("Floor", 0, 20, 0, 10), Floor("Island", 30, 34, 0, 4),
                                Wall("Wall", Vec3(10, 1.25f, 3.5f), Vec3(1, 2.5f, 7))});
}

// Start and exit are both at z = 2 on opposite sides of the wall, so the straight line between
// them is blocked and a valid route has to go up through the gap.
const Vec3 kStart(2, 0, 2);
const Vec3 kExit(18, 0, 2);

// Leaves height out, so a difference in y between the mesh and an authored point does not count.
float HorizontalDistance(const Vec3& a, const Vec3& b) { return std::hypot(a.x - b.x, a.z - b.z); }

// Whether walking straight from corner to corner would cross the wall.
bool CutsThroughWall(const std::vector<Vec3>& path) {
  for (size_t i = 1; i < path.size(); ++i)
    for (float f = 0; f <= 1.0f; f += 0.01f) {
      // Each leg is sampled in steps of a hundredth. Even a leg of 16 units, from start to exit,
      // is looked at every 0.16 units, well below the wall's thickness of 1.
      const Vec3 p = glm::mix(path[i - 1], path[i], f);
      if (p.x > 9.5f && p.x < 10.5f && p.z < 7.0f) return true;
    }
  return false;
}

// Looks at the corners only; a leg that passes close to the point between two corners is not
// noticed.
bool PassesNear(const std::vector<Vec3>& path, const Vec3& point, float within) {
  for (const Vec3& p : path)
    if (HorizontalDistance(p, point) < within) return true;
  return false;
}

class PathProviderTest : public ::testing::Test {
 protected:
  // The drawer's own position is the start of the route; the points are what follows it.
  void Load(const std::vector<Vec3>& points, const Vec3& start = kStart) {
    nlohmann::json content = TwoRooms();
    content.push_back(Drawer("Route", start, points));
    world.Load(content);
    drawer = world.Find<PathDrawer>("Route");
    ASSERT_NE(drawer, nullptr);
  }
  // The points are replaced after the provider is made, which works because the provider reads the
  // drawer only when the path is first asked for. The result is a copy, as the provider ends with
  // this call.
  std::vector<Vec3> PathOf(const std::vector<Vec3>& points, const Vec3& exit = kExit) {
    PathProvider provider(drawer);
    drawer->OverridePath(points);
    provider.SetExitPoint(exit);
    return provider.GetPath();
  }

  pathtest::PathWorld world;
  PathDrawer* drawer = nullptr;
};

// How many points go in, and the indices of those that should come out.
struct ThinCase {
  int count;
  std::vector<int> kept;
};

TEST(PathThinning, KeepsTheFirstEveryThirdAndTheLastPoint) {
  // With 5 points, 0 and 3 are kept by the rule of three and 4 because it is last. With 7, point 6
  // is both and still appears once.
  const std::vector<ThinCase> cases = {
      {0, {}},
      {1, {0}},
      {2, {0, 1}},
      {3, {0, 2}},
      {4, {0, 3}},
      {5, {0, 3, 4}},
      {7, {0, 3, 6}},
      {11, {0, 3, 6, 9, 10}},
      {12, {0, 3, 6, 9, 11}},
  };
  for (const ThinCase& c : cases) {
    std::vector<Vec3> points;
    // Each point carries its index as x, so the survivors can be read back as indices.
    for (int i = 0; i < c.count; ++i) points.emplace_back(static_cast<float>(i), 0, 0);
    std::vector<int> kept;
    for (const Vec3& p : PathProvider::Thin(points)) kept.push_back(static_cast<int>(p.x));
    EXPECT_EQ(kept, c.kept) << c.count << " points";
  }
}

TEST_F(PathProviderTest, RunsFromTheDrawerAroundTheWallToTheExit) {
  Load({Vec3(5, 0, 8), Vec3(15, 0, 8)});
  PathProvider provider(drawer);
  provider.SetExitPoint(kExit);
  const std::vector<Vec3>& path = provider.GetPath();
  // A start and an exit alone would be the blocked straight line, so at least one corner has to
  // lie between them.
  ASSERT_GE(path.size(), 3u);
  EXPECT_LT(HorizontalDistance(path.front(), kStart), 0.05f);
  EXPECT_LT(HorizontalDistance(path.back(), kExit), 0.05f);
  EXPECT_FALSE(CutsThroughWall(path));
  for (size_t i = 1; i < path.size(); ++i) EXPECT_NE(path[i], path[i - 1]) << "corner " << i;
}

TEST_F(PathProviderTest, LeavesOutPointsTheMeshCannotReach) {
  Load({});
  // The path without the bad point is the measure: the whole lists are compared, so a skipped
  // point may not leave even a detour behind.
  const std::vector<Vec3> direct = PathOf({Vec3(15, 0, 8)});
  ASSERT_FALSE(direct.empty());
  struct Case {
    const char* what;
    Vec3 unreachable;
  };
  const std::vector<Case> cases = {{"far off the floor", Vec3(50, 0, 5)},
                                   {"high above the floor", Vec3(5, 8, 5)},
                                   {"on a floor nothing connects to", Vec3(32, 0, 2)}};
  for (const Case& c : cases) {
    // Two authored points survive thinning as they are: the unreachable one and the next.
    const std::vector<Vec3> path = PathOf({c.unreachable, Vec3(15, 0, 8)});
    EXPECT_EQ(path, direct) << c.what;
    EXPECT_FALSE(PassesNear(path, c.unreachable, 1.5f)) << c.what;
  }
}

TEST_F(PathProviderTest, EndsAtTheLastReachablePointWhenTheExitCannotBeReached) {
  Load({});
  // The exit is on the island, out of reach from the rooms, so the path stops at the authored
  // point.
  const std::vector<Vec3> path = PathOf({Vec3(15, 0, 8)}, Vec3(32, 0, 2));
  ASSERT_FALSE(path.empty());
  EXPECT_LT(HorizontalDistance(path.back(), Vec3(15, 0, 8)), 0.05f);
}

TEST_F(PathProviderTest, ComputesOnceAndEachProviderReadsTheDrawerForItself) {
  Load({Vec3(5, 0, 8), Vec3(15, 0, 8)});
  PathProvider first(drawer);
  first.SetExitPoint(kExit);
  // A copy and not a reference, so that the comparison below would show a change in the provider's
  // own list.
  const std::vector<Vec3> before = first.GetPath();
  drawer->OverridePath({Vec3(4, 0, 4)});
  EXPECT_EQ(first.GetPath(), before);

  // Made after the drawer was changed, with a different exit, so it has nothing in common with the
  // first provider's result.
  PathProvider second(drawer);
  second.SetExitPoint(Vec3(6, 0, 6));
  const std::vector<Vec3>& other = second.GetPath();
  ASSERT_FALSE(other.empty());
  EXPECT_LT(HorizontalDistance(other.back(), Vec3(6, 0, 6)), 0.05f);
  EXPECT_NE(other, before);
}

TEST_F(PathProviderTest, WithoutANavigationMeshRunsTheAuthoredPointsStraightAndSaysSo) {
  Load({Vec3(5, 0, 8)});
  engine::NavMesh empty;
  engine::LogCapture log;
  PathProvider provider(drawer);
  provider.SetExitPoint(kExit);
  // The empty mesh is passed in place of the world's. Nothing is moved onto a floor then, so the
  // points can be compared exactly: drawer, authored point, exit.
  const std::vector<Vec3> path = provider.GetPath(empty);
  EXPECT_EQ(path, (std::vector<Vec3>{kStart, Vec3(5, 0, 8), kExit}));
  EXPECT_TRUE(log.Contains(engine::LogLevel::Error, "no navigation mesh"));
}

TEST_F(PathProviderTest, WithoutAnExitPointEndsAtTheLastAuthoredPointAndSaysSo) {
  Load({Vec3(15, 0, 8)});
  engine::LogCapture log;
  // SetExitPoint is left out on purpose; the path is still usable, and the error is how the
  // omission shows.
  PathProvider provider(drawer);
  const std::vector<Vec3>& path = provider.GetPath();
  ASSERT_FALSE(path.empty());
  EXPECT_LT(HorizontalDistance(path.back(), Vec3(15, 0, 8)), 0.05f);
  EXPECT_TRUE(log.Contains(engine::LogLevel::Error, "exit point"));
}

TEST(PathOffset, MovesEveryPointSidewaysRelativeToTheWayOfTravel) {
  // North along +z, then east along +x.
  const std::vector<Vec3> path = {Vec3(0, 0, 0), Vec3(0, 0, 5), Vec3(5, 0, 5)};
  struct Case {
    Vec3 offset;
    std::vector<Vec3> expected;
  };
  // At the corner the way of travel is halfway between north and east, so one unit to its left is
  // 0.707 west and 0.707 north. The corner moves by exactly the offset's length, not out to where
  // the shifted legs would meet. The first and last points use their only leg.
  const float d = std::sqrt(0.5f);
  const std::vector<Case> cases = {
      // One unit to the left of the way of travel: west while going north, north going east.
      {Vec3(1, 0, 0), {Vec3(-1, 0, 0), Vec3(-d, 0, 5 + d), Vec3(5, 0, 6)}},
      {Vec3(-1, 0, 0), {Vec3(1, 0, 0), Vec3(d, 0, 5 - d), Vec3(5, 0, 4)}},
      {Vec3(2, 0, 0), {Vec3(-2, 0, 0), Vec3(-2 * d, 0, 5 + 2 * d), Vec3(5, 0, 7)}},
      // Forward turns nothing: the points move back along the way they came.
      {Vec3(0, 0, 1), {Vec3(0, 0, -1), Vec3(-d, 0, 5 - d), Vec3(4, 0, 5)}},
  };
  for (const Case& c : cases) {
    const std::vector<Vec3> moved = PathProvider::Offset(path, c.offset);
    ASSERT_EQ(moved.size(), c.expected.size());
    for (size_t i = 0; i < moved.size(); ++i)
      EXPECT_LT(glm::distance(moved[i], c.expected[i]), 1e-5f)
          << "offset " << c.offset.x << "," << c.offset.z << " point " << i;
  }
  EXPECT_EQ(PathProvider::Offset(path, Vec3(0, 0, 0)), path);
  // A lone point has no way of travel to stand beside.
  EXPECT_EQ(PathProvider::Offset({Vec3(3, 0, 3)}, Vec3(1, 0, 0)), std::vector<Vec3>{Vec3(3, 0, 3)});
}

TEST_F(PathProviderTest, AnOffsetPathIsANewListBesideTheComputedOne) {
  Load({Vec3(5, 0, 8), Vec3(15, 0, 8)});
  PathProvider provider(drawer);
  provider.SetExitPoint(kExit);
  const std::vector<Vec3> path = provider.GetPath();
  const std::vector<Vec3> beside = provider.GetPathWithOffset(Vec3(-1, 0, 0));
  // The provider's own path is shared by those who read it, so asking for a shifted one must leave
  // it as it was.
  EXPECT_EQ(provider.GetPath(), path);
  ASSERT_EQ(beside.size(), path.size());
  // Stops before the last point, which is not shifted and is checked on its own below.
  for (size_t i = 0; i + 1 < path.size(); ++i)
    EXPECT_NEAR(HorizontalDistance(beside[i], path[i]), 1.0f, 1e-4f) << i;
  // It ends where the path does, in the exit: beside it, it could end outside the exit.
  EXPECT_EQ(beside.back(), path.back());
}

}  // namespace
