/*
 * Builds nav meshes from small houses of known dimensions and checks paths, point sampling and
 * raycasts against figures worked out from them. A test fills a scene with floors, boxes and
 * ramps, builds the mesh, and then queries it; a later build replaces what the mesh held. Expected
 * distances allow for the agent's radius, which keeps the mesh 0.3 m from walls and edges by
 * default, and for the coarseness of the voxel grid. Parameterised suites share this pattern and
 * vary climb and slope, allowed areas and costs, or the reason nothing is walkable.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "engine/core/engine.h"
#include "engine/core/log.h"
#include "engine/nav/nav_mesh.h"
#include "engine/nav/nav_mesh_service.h"
#include "engine/nav/nav_mesh_source.h"
#include "nav_test_houses.h"

using namespace engine;
using namespace navtest;

namespace {

const int kWalkableOnly = NavAreas::Mask(NavAreas::kWalkable);
// Masks hold one bit for each area: area 0 gives 1, and or-ing two masks allows both areas.
const int kWalkableAndWalkway =
    NavAreas::Mask(NavAreas::kWalkable) | NavAreas::Mask(NavAreas::kWalkway);

float Horizontal(const Vec3& a, const Vec3& b) {
  return glm::distance(Vec2(a.x, a.z), Vec2(b.x, b.z));
}

std::string Describe(const NavPath& path) {
  std::string s = ToString(path.status);
  for (const Vec3& c : path.corners) s += Format(" ({0}, {1}, {2})", c.x, c.y, c.z);
  return s;
}

class NavHouse : public ::testing::Test {
 protected:
  Scene& NewScene(const std::string& name) { return _engine.CreateScene(name); }
  Engine _engine;
  NavMesh _mesh;
  NavPath _path;
};

TEST_F(NavHouse, PathBetweenTwoRoomsGoesRoundTheWallThroughTheCorridor) {
  Scene& house = NewScene("House_TwoRooms");
  BuildTwoRooms(house);
  ASSERT_TRUE(_mesh.BuildForScene(house));

  const Vec3 from(1, 0, 1), to(9, 0, 1);
  ASSERT_EQ(_mesh.CalculatePath(from, to, kWalkableOnly, _path), NavPathStatus::Complete)
      << Describe(_path);
  // Start, a turn at each corner of the wall's end, and target. The count must hold before
  // corners[1] and corners[2] are read, hence ASSERT.
  ASSERT_EQ(_path.corners.size(), 4u) << Describe(_path);
  EXPECT_LT(Horizontal(_path.corners.front(), from), 0.05f);
  EXPECT_LT(Horizontal(_path.corners.back(), to), 0.05f);
  // The turns keep an agent radius (0.3 m, give or take a voxel) off the corners of the
  // wall's end.
  EXPECT_NEAR(Horizontal(_path.corners[1], Vec3(4.5f, 0, 4)), 0.38f, 0.1f) << Describe(_path);
  EXPECT_NEAR(Horizontal(_path.corners[2], Vec3(5.5f, 0, 4)), 0.38f, 0.1f) << Describe(_path);
  for (const Vec3& c : _path.corners) EXPECT_NEAR(c.y, 0.0f, 0.1f) << Describe(_path);
  EXPECT_FALSE(CutsThroughTheWall(_path.corners)) << Describe(_path);
  // With turns near (4.4, 4.3) and (5.6, 4.3) each outer leg is 3.4 by 3.3 m, about 4.74 m, and
  // 1.2 m lies between them: about 10.7 m in all.
  EXPECT_NEAR(_path.Length(), 2 * std::hypot(3.4f, 3.3f) + 1.2f, 0.3f);

  // The same leg in plain sight: a straight line of two corners.
  ASSERT_EQ(_mesh.CalculatePath(Vec3(1, 0, 1), Vec3(3, 0, 5), kWalkableOnly, _path),
            NavPathStatus::Complete);
  EXPECT_EQ(_path.corners.size(), 2u) << Describe(_path);
}

TEST_F(NavHouse, RampLeadsToTheUpperFloorAndEachStoreyKeepsItsOwnPoints) {
  Scene& house = NewScene("House_TwoStoreys");
  BuildTwoStoreys(house);
  ASSERT_TRUE(_mesh.BuildForScene(house));

  // Up the ramp: the path runs along the ramp (x 8 to 10) and climbs no steeper than it.
  ASSERT_EQ(_mesh.CalculatePath(Vec3(2, 0, -2), Vec3(2, 3, 8), kWalkableOnly, _path),
            NavPathStatus::Complete)
      << Describe(_path);
  EXPECT_NEAR(_path.corners.back().y, 3.0f, 0.1f);
  bool onRamp = false;
  for (size_t i = 1; i < _path.corners.size(); ++i) {
    const Vec3& a = _path.corners[i - 1];
    const Vec3& b = _path.corners[i];
    // Rise may be at most 0.55 of the run, plus 0.1 m of slack for height error, so a segment that
    // jumped straight up to the floor above would fail.
    EXPECT_LE(std::fabs(b.y - a.y), 0.55f * Horizontal(a, b) + 0.1f) << Describe(_path);
    // A segment with both ends beyond x 8 that climbs more than 2 of the 3 m must be the one on
    // the ramp.
    if (a.x > 8 && b.x > 8 && b.y - a.y > 2) onRamp = true;
  }
  EXPECT_TRUE(onRamp) << Describe(_path);

  // Under the upper floor the ground floor is walked straight across, at ground level.
  ASSERT_EQ(_mesh.CalculatePath(Vec3(2, 0, -2), Vec3(2, 0, 8), kWalkableOnly, _path),
            NavPathStatus::Complete)
      << Describe(_path);
  EXPECT_EQ(_path.corners.size(), 2u) << Describe(_path);
  for (const Vec3& c : _path.corners) EXPECT_NEAR(c.y, 0.0f, 0.1f);

  // Points over one another find their own storey.
  NavHit hit;
  // The reach of 0.5 m parts the storeys: from y 3.2 the upper floor is 0.2 m away and the ground
  // 3.2 m, while from y 0.2 the ground is 0.2 m away and the upper floor 2.8 m.
  ASSERT_TRUE(_mesh.SamplePosition(Vec3(2, 3.2f, 8), 0.5f, kWalkableOnly, hit));
  EXPECT_NEAR(hit.position.y, 3.0f, 0.1f);
  ASSERT_TRUE(_mesh.SamplePosition(Vec3(2, 0.2f, 8), 0.5f, kWalkableOnly, hit));
  EXPECT_NEAR(hit.position.y, 0.0f, 0.1f);
}

// A platform 4 m deep north of a 10 x 10 m floor, reached by a step or a ramp, or not at all.
struct ClimbCase {
  const char* name;
  float platformHeight;
  float rampRun;  // 0: no ramp, only the platform's edge
  NavPathStatus expected;
};

class Climbing : public NavHouse, public ::testing::WithParamInterface<ClimbCase> {};

TEST_P(Climbing, StepsAndSlopesWithinTheAgentLimitsAreWalked) {
  const ClimbCase& c = GetParam();
  Scene& house = NewScene(c.name);
  AddFloor(house, "Floor", 0, 10, 0, 10);
  // Centred at half its height, the box stands on y 0 with its top at platformHeight; it spans z
  // 10 to 14, edge to edge with the floor.
  AddBox(house, "Platform", Vec3(5, c.platformHeight / 2, 12), Vec3(10, c.platformHeight, 4));
  if (c.rampRun > 0)
    AddRamp(house, "Ramp", Vec3(5, 0, 10 - c.rampRun), Vec3(5, c.platformHeight, 10), 2);
  ASSERT_TRUE(_mesh.BuildForScene(house));

  const Vec3 target(5, c.platformHeight, 12.5f);
  EXPECT_EQ(_mesh.CalculatePath(Vec3(5, 0, 3), target, kWalkableOnly, _path), c.expected)
      << Describe(_path);
  ASSERT_FALSE(_path.corners.empty());
  if (c.expected == NavPathStatus::Complete) {
    EXPECT_LT(glm::distance(_path.corners.back(), target), 0.1f) << Describe(_path);
  } else {
    // Stopped below, as close to the platform as the floor goes.
    EXPECT_LT(_path.corners.back().y, 0.5f) << Describe(_path);
    // The floor ends at z 10 and the mesh about 0.3 m before it, so the nearest point is near z
    // 9.7.
    EXPECT_GT(_path.corners.back().z, 9.0f) << Describe(_path);
  }
}

// The cases lie on both sides of a 0.4 m climb and a 45 degree slope. A 1 m rise over 1.43 m is
// atan(1 / 1.43), 35 degrees, and over 0.70 m it is 55 degrees, which leaves the platform's 1 m
// edge too high to step up.
INSTANTIATE_TEST_SUITE_P(
    AgentClimb04Slope45, Climbing,
    ::testing::Values(ClimbCase{"LowStep", 0.3f, 0, NavPathStatus::Complete},
                      ClimbCase{"HighStep", 0.6f, 0, NavPathStatus::Partial},
                      ClimbCase{"GentleRamp", 1.0f, 4.0f, NavPathStatus::Complete},  // 14 degrees
                      ClimbCase{"RampAt35", 1.0f, 1.43f, NavPathStatus::Complete},
                      ClimbCase{"RampAt55", 1.0f, 0.70f, NavPathStatus::Partial},
                      ClimbCase{"SteepRamp", 1.0f, 0.5f, NavPathStatus::Partial}),  // 63 degrees
    [](const auto& tc) { return std::string(tc.param.name); });

TEST_F(NavHouse, PointsOffTheMeshGiveNoPathOrAPartialOne) {
  Scene& house = NewScene("House_Island");
  AddFloor(house, "Floor", 0, 10, 0, 10);
  // A block too high to climb; its top is walkable but cut off.
  AddBox(house, "Cupboard", Vec3(7, 0.75f, 5), Vec3(3, 1.5f, 3));
  ASSERT_TRUE(_mesh.BuildForScene(house));

  const Vec3 start(1, 0, 5);
  struct OffMesh {
    const char* what;
    Vec3 to;
  };
  for (const OffMesh& off :
       {OffMesh{"far outside", Vec3(50, 0, 50)}, OffMesh{"high above the floor", Vec3(2, 5, 5)},
        OffMesh{"below the floor", Vec3(2, -3, 5)}}) {
    EXPECT_EQ(_mesh.CalculatePath(start, off.to, kWalkableOnly, _path), NavPathStatus::Invalid)
        << off.what;
    // Invalid comes with no corners, unlike Partial, which leads as far as it can.
    EXPECT_TRUE(_path.corners.empty()) << off.what;
    // Whichever end is off the mesh.
    EXPECT_EQ(_mesh.CalculatePath(off.to, start, kWalkableOnly, _path), NavPathStatus::Invalid)
        << off.what;
  }

  // Just beside the floor counts as on it: the point is moved onto the mesh.
  ASSERT_EQ(_mesh.CalculatePath(start, Vec3(10.5f, 0, 2), kWalkableOnly, _path),
            NavPathStatus::Complete);
  EXPECT_NEAR(_path.corners.back().x, 9.7f, 0.15f);

  // On top of the cupboard, near its west side: reachable only up to its foot there.
  const Vec3 top(6, 1.5f, 5);
  // The cupboard spans x 5.5 to 8.5, and its 1.5 m height is beyond the climb limit. The path
  // therefore ends at its foot, at 5.5 - 0.3 = 5.2.
  ASSERT_EQ(_mesh.CalculatePath(start, top, kWalkableOnly, _path), NavPathStatus::Partial)
      << Describe(_path);
  const Vec3 foot = _path.corners.back();
  EXPECT_NEAR(foot.y, 0.0f, 0.1f);
  EXPECT_NEAR(foot.x, 5.2f, 0.15f) << Describe(_path);  // the cupboard's west side less a radius
  EXPECT_NEAR(foot.z, 5.0f, 0.15f) << Describe(_path);
  NavHit hit;
  // The top does have mesh, so the partial path above comes from the missing link and not from a
  // missing target.
  EXPECT_TRUE(_mesh.SamplePosition(top, 0.3f, kWalkableOnly, hit));
  EXPECT_NEAR(hit.position.y, 1.5f, 0.1f);
}

// A path the search could not finish, for want of search nodes or of room for its polygons,
// ends short of the target: it is partial, never complete, even though nothing failed.
TEST_F(NavHouse, PathsTheSearchCannotFinishArePartial) {
  struct Limits {
    const char* what;
    int searchNodes;
    int pathPolygons;
  };
  // One limit is starved at a time while the other stays ample: 4 nodes end the search early, and
  // room for 2 polygons cuts off the way it found.
  for (const Limits& limits :
       {Limits{"few search nodes", 4, 256}, Limits{"few path polygons", 2048, 2}}) {
    Scene& house = NewScene(std::string("House_Limits_") + limits.what);
    BuildTwoRooms(house);
    NavMeshSettings settings;
    // Small polygons, so the way round the wall crosses many of them.
    settings.maxEdgeLength = 1.0f;
    settings.maxSearchNodes = limits.searchNodes;
    settings.maxPathPolygons = limits.pathPolygons;
    ASSERT_TRUE(_mesh.BuildForScene(house, settings)) << limits.what;
    const Vec3 from(1, 0, 1), to(9, 0, 1);
    EXPECT_EQ(_mesh.CalculatePath(from, to, kWalkableOnly, _path), NavPathStatus::Partial)
        << limits.what << ": " << Describe(_path);
    ASSERT_FALSE(_path.corners.empty()) << limits.what;
    EXPECT_GT(Horizontal(_path.corners.back(), to), 0.5f) << limits.what << ": " << Describe(_path);
  }
  // With the default limits the same way is found whole.
  Scene& house = NewScene("House_NoLimits");
  BuildTwoRooms(house);
  NavMeshSettings settings;
  settings.maxEdgeLength = 1.0f;
  ASSERT_TRUE(_mesh.BuildForScene(house, settings));
  EXPECT_EQ(_mesh.CalculatePath(Vec3(1, 0, 1), Vec3(9, 0, 1), kWalkableOnly, _path),
            NavPathStatus::Complete);
  EXPECT_LT(Horizontal(_path.corners.back(), Vec3(9, 0, 1)), 0.05f);
}

struct MaskCase {
  const char* name;
  int areaMask;
  // Weight for distance walked on the walkway: at 20, 1 m there counts like 20 m of plain floor,
  // and at 1 both count alike.
  float walkwayCost;
  bool northCorridor;
};

class AreaMasks : public NavHouse, public ::testing::WithParamInterface<MaskCase> {};

TEST_P(AreaMasks, PathsKeepToTheAllowedAreasAndTheCheaperWay) {
  const MaskCase& c = GetParam();
  Scene& house = NewScene("House_TwoCorridors");
  BuildTwoCorridors(house);
  ASSERT_TRUE(_mesh.BuildForScene(house));
  _mesh.SetAreaCost(NavAreas::kWalkway, c.walkwayCost);

  ASSERT_EQ(_mesh.CalculatePath(Vec3(2, 0, 4), Vec3(8, 0, 4), c.areaMask, _path),
            NavPathStatus::Complete)
      << Describe(_path);
  // Seeds for the largest and smallest z on the path, each set at the far end so that the first
  // corner, at z 4, replaces it.
  float north = 0, south = 6;
  for (const Vec3& corner : _path.corners) {
    north = std::max(north, corner.z);
    south = std::min(south, corner.z);
  }
  if (c.northCorridor) {
    EXPECT_GT(north, 4.5f) << Describe(_path);
  } else {
    // The path starts at z 4, so a detour through the south keeps its largest z near 4 and must
    // dip below 1.5.
    EXPECT_LT(north, 4.5f) << Describe(_path);
    EXPECT_LT(south, 1.5f) << Describe(_path);
  }
}

INSTANTIATE_TEST_SUITE_P(
    WalkwayNorth, AreaMasks,
    ::testing::Values(MaskCase{"BothAreasTakeTheShortWay", kWalkableAndWalkway, 1, true},
                      MaskCase{"AllAreasTakeTheShortWay", NavAreas::kAllAreas, 1, true},
                      MaskCase{"WalkableOnlyGoesRound", kWalkableOnly, 1, false},
                      MaskCase{"CostlyWalkwayGoesRound", kWalkableAndWalkway, 20, false}),
    [](const auto& tc) { return std::string(tc.param.name); });

TEST_F(NavHouse, AreasAreFoundByNameAndReportedByQueries) {
  EXPECT_EQ(NavAreas::GetAreaFromName("Walkable"), 0);
  EXPECT_EQ(NavAreas::Mask(NavAreas::GetAreaFromName("Walkable")), 1);
  EXPECT_EQ(NavAreas::GetAreaFromName("Walkway"), NavAreas::kWalkway);
  // Names are matched by exact case, and an unknown one gives -1, whose mask is 0: a misspelt area
  // allows nothing rather than everything.
  EXPECT_EQ(NavAreas::GetAreaFromName("walkable"), -1);
  EXPECT_EQ(NavAreas::Mask(NavAreas::GetAreaFromName("Lava")), 0);
  EXPECT_EQ(NavAreas::GetAreaName(NavAreas::kPortal), "Portal");

  Scene& house = NewScene("House_TwoCorridors");
  BuildTwoCorridors(house);
  ASSERT_TRUE(_mesh.BuildForScene(house));
  NavHit hit;
  ASSERT_TRUE(_mesh.SamplePosition(Vec3(5, 0.3f, 5.25f), 0.5f, NavAreas::kAllAreas, hit));
  EXPECT_EQ(hit.area, NavAreas::kWalkway);
  ASSERT_TRUE(_mesh.SamplePosition(Vec3(2, 0.3f, 2), 0.5f, NavAreas::kAllAreas, hit));
  EXPECT_EQ(hit.area, NavAreas::kWalkable);
  EXPECT_NEAR(hit.distance, 0.3f, 0.1f);
  // The floor lies 0.3 m below the point, so a reach of 0.5 m finds it and 0.2 m does not.
  EXPECT_FALSE(_mesh.SamplePosition(Vec3(2, 0.3f, 2), 0.2f, NavAreas::kAllAreas, hit));

  // A start on no allowed area, or no area allowed at all: no path.
  EXPECT_EQ(_mesh.CalculatePath(Vec3(2, 0, 4), Vec3(5, 0, 5.25f),
                                NavAreas::Mask(NavAreas::kWalkway), _path),
            NavPathStatus::Invalid);
  EXPECT_EQ(_mesh.CalculatePath(Vec3(2, 0, 4), Vec3(8, 0, 4), 0, _path), NavPathStatus::Invalid);
  EXPECT_EQ(_mesh.CalculatePath(Vec3(2, 0, 4), Vec3(8, 0, 4),
                                NavAreas::Mask(NavAreas::GetAreaFromName("Lava")), _path),
            NavPathStatus::Invalid);

  // Costs below 1 would make the search settle for longer paths; they are refused.
  LogCapture log;
  _mesh.SetAreaCost(NavAreas::kWalkway, 0.5f);
  EXPECT_EQ(_mesh.GetAreaCost(NavAreas::kWalkway), 1.0f);
  EXPECT_EQ(log.Count(LogLevel::Warning), 1);
}

TEST_F(NavHouse, RaycastStopsAtTheWallAndPassesThroughTheCorridor) {
  Scene& house = NewScene("House_TwoRooms");
  BuildTwoRooms(house);
  ASSERT_TRUE(_mesh.BuildForScene(house));
  NavHit hit;
  // Raycast returns true when the way is blocked. The wall's west face is at x 4.5, so the ray
  // ends at 4.5 - 0.3 = 4.2, 3.2 m from its start at x 1.
  EXPECT_TRUE(_mesh.Raycast(Vec3(1, 0, 1), Vec3(9, 0, 1), kWalkableOnly, hit));
  EXPECT_TRUE(hit.hit);
  EXPECT_NEAR(hit.position.x, 4.2f, 0.15f);
  EXPECT_NEAR(hit.distance, 3.2f, 0.15f);

  // At z 5 the ray passes the wall, which ends at z 4, and position and distance then describe the
  // end point: 9 - 1 = 8 m.
  EXPECT_FALSE(_mesh.Raycast(Vec3(1, 0, 5), Vec3(9, 0, 5), kWalkableOnly, hit));
  EXPECT_FALSE(hit.hit);
  EXPECT_NEAR(hit.position.x, 9.0f, 0.01f);
  EXPECT_NEAR(hit.distance, 8.0f, 0.05f);

  // A start off the mesh counts as blocked at once: distance 0, and area -1 for no area.
  EXPECT_TRUE(_mesh.Raycast(Vec3(50, 0, 50), Vec3(9, 0, 5), kWalkableOnly, hit));
  EXPECT_EQ(hit.distance, 0.0f);
  EXPECT_EQ(hit.area, -1);
}

struct NothingWalkable {
  const char* scene;
  void (*build)(Scene&);
};

class NoWalkableGeometry : public NavHouse,
                           public ::testing::WithParamInterface<NothingWalkable> {};

TEST_P(NoWalkableGeometry, LogsOneWarningNamingTheSceneAndQueriesFail) {
  Scene& house = NewScene(GetParam().scene);
  GetParam().build(house);
  LogCapture log;
  EXPECT_FALSE(_mesh.BuildForScene(house));
  EXPECT_EQ(log.Count(LogLevel::Warning), 1);
  EXPECT_EQ(log.Count(LogLevel::Error), 0);
  EXPECT_TRUE(log.Contains(LogLevel::Warning, Format("\"{0}\"", GetParam().scene)));
  EXPECT_TRUE(log.Contains(LogLevel::Warning, "no walkable geometry"));
  EXPECT_FALSE(_mesh.HasMesh());
  EXPECT_EQ(_mesh.SceneName(), GetParam().scene);

  EXPECT_EQ(_mesh.CalculatePath(Vec3(1, 0, 1), Vec3(2, 0, 2), NavAreas::kAllAreas, _path),
            NavPathStatus::Invalid);
  EXPECT_TRUE(_path.corners.empty());
  NavHit hit;
  EXPECT_FALSE(_mesh.SamplePosition(Vec3(1, 0, 1), 5, NavAreas::kAllAreas, hit));
  // Without a mesh a ray reads as blocked, so a caller cannot mistake it for a clear line.
  EXPECT_TRUE(_mesh.Raycast(Vec3(1, 0, 1), Vec3(2, 0, 2), NavAreas::kAllAreas, hit));
}

// Each house is unwalkable for its own reason. The slide climbs 4 m over 2 m, 63 degrees against a
// limit of 45, and the plank is 0.4 m wide, less than the 2 * 0.3 m that the agent's radius takes
// off its sides.
INSTANTIATE_TEST_SUITE_P(
    Houses, NoWalkableGeometry,
    ::testing::Values(
        NothingWalkable{"House_Empty", [](Scene&) {}},
        NothingWalkable{"House_OnlyWalls",
                        [](Scene& s) {
                          AddBox(s, "Wall", Vec3(0), Vec3(5, 2.5f, 0.2f), "Not Walkable");
                          AddFloor(s, "Floor", 0, 5, 0, 5).SetArea("Not Walkable");
                        }},
        NothingWalkable{"House_TooSteep",
                        [](Scene& s) { AddRamp(s, "Slide", Vec3(0), Vec3(0, 4, 2), 3); }},
        NothingWalkable{"House_TooNarrow", [](Scene& s) { AddFloor(s, "Plank", 0, 0.4f, 0, 6); }},
        NothingWalkable{"House_AllSwitchedOff",
                        [](Scene& s) {
                          // The two ways of switching off are both covered: an inactive object
                          // here, a disabled component on the next line.
                          AddFloor(s, "Floor", 0, 5, 0, 5).gameObject().SetActive(false);
                          AddFloor(s, "Landing", 0, 5, 6, 9).SetEnabled(false);
                        }}),
    [](const auto& tc) { return std::string(tc.param.scene); });

TEST_F(NavHouse, BuildingForTheNextHouseReplacesTheMesh) {
  Scene& first = NewScene("House_01");
  BuildTwoRooms(first);
  ASSERT_TRUE(_mesh.BuildForScene(first));
  const uint64_t firstGeneration = _mesh.Generation();
  ASSERT_EQ(_mesh.CalculatePath(Vec3(1, 0, 1), Vec3(9, 0, 1), kWalkableOnly, _path),
            NavPathStatus::Complete);

  Scene& second = NewScene("House_02");
  // Same rooms moved 100 m along x, so points valid in one house lie far off the mesh of the
  // other.
  BuildTwoRooms(second, Vec3(100, 0, 0));
  ASSERT_TRUE(_mesh.BuildForScene(second));
  // The generation number changes with a rebuild, which lets whoever holds on to the mesh notice
  // it.
  EXPECT_NE(_mesh.Generation(), firstGeneration);
  EXPECT_EQ(_mesh.SceneName(), "House_02");
  EXPECT_EQ(_mesh.CalculatePath(Vec3(1, 0, 1), Vec3(9, 0, 1), kWalkableOnly, _path),
            NavPathStatus::Invalid);
  EXPECT_EQ(_mesh.CalculatePath(Vec3(101, 0, 1), Vec3(109, 0, 1), kWalkableOnly, _path),
            NavPathStatus::Complete);

  // A house without floors leaves no trace of the one before.
  Scene& third = NewScene("House_03");
  LogCapture log;
  EXPECT_FALSE(_mesh.BuildForScene(third));
  EXPECT_EQ(_mesh.CalculatePath(Vec3(101, 0, 1), Vec3(109, 0, 1), kWalkableOnly, _path),
            NavPathStatus::Invalid);

  // The engine-wide mesh behaves the same and keeps the settings it was given.
  NavMeshService& service = _engine.Service<NavMeshService>();
  // Set before the build, which reads it. Going from 0.3 to 0.5 m moves the turns out by 0.2 m,
  // from the 0.38 m expected with default settings to the 0.58 m below.
  service.Settings().agentRadius = 0.5f;
  ASSERT_TRUE(service.BuildForScene(first));
  EXPECT_EQ(service.Mesh().Settings().agentRadius, 0.5f);
  ASSERT_EQ(service.Mesh().CalculatePath(Vec3(1, 0, 1), Vec3(9, 0, 1), kWalkableOnly, _path),
            NavPathStatus::Complete);
  // Half a metre off the wall's end now.
  EXPECT_NEAR(Horizontal(_path.corners[1], Vec3(4.5f, 0, 4)), 0.58f, 0.1f) << Describe(_path);
}

TEST_F(NavHouse, BadSettingsAndBadGeometryAreRefusedWithAMessage) {
  std::vector<NavSourceGeometry> sources;
  sources.push_back(MakeBoxGeometry(Mat4(1.0f), Vec3(5, -0.1f, 5), Vec3(10, 0.2f, 10), false,
                                    NavAreas::kWalkable, "Floor"));
  NavSourceGeometry broken;
  broken.name = "Broken";
  broken.vertices = {Vec3(0), Vec3(1, 0, 0), Vec3(0, 0, 1)};
  // Index 7 points past the 3 vertices, so this source is dropped with a warning and the floor is
  // built without it.
  broken.triangles = {0, 2, 7};
  sources.push_back(broken);

  LogCapture log;
  ASSERT_TRUE(_mesh.Build(sources, {}, "House_Broken"));
  EXPECT_TRUE(log.Contains(LogLevel::Warning, "\"Broken\""));
  EXPECT_EQ(_mesh.CalculatePath(Vec3(1, 0, 1), Vec3(9, 0, 9), kWalkableOnly, _path),
            NavPathStatus::Complete);

  struct BadSettings {
    const char* what;
    // Spoils one field of otherwise default settings, so the refusal can be put down to that
    // field.
    void (*spoil)(NavMeshSettings&);
  };
  for (const BadSettings& bad :
       {BadSettings{"zero cells", [](NavMeshSettings& s) { s.cellSize = 0; }},
        BadSettings{"NaN radius", [](NavMeshSettings& s) { s.agentRadius = std::nanf(""); }},
        BadSettings{"vertical walls", [](NavMeshSettings& s) { s.agentMaxSlope = 90; }},
        BadSettings{"a grid too big", [](NavMeshSettings& s) { s.maxGridColumns = 100; }},
        // Fewer would leave the search no hash buckets: the first query would crash.
        BadSettings{"three search nodes", [](NavMeshSettings& s) { s.maxSearchNodes = 3; }}}) {
    NavMeshSettings settings;
    bad.spoil(settings);
    // The count of 1 below has to be this case's own error.
    log.Clear();
    EXPECT_FALSE(_mesh.Build(sources, settings, "House_Broken")) << bad.what;
    EXPECT_EQ(log.Count(LogLevel::Error), 1) << bad.what;
    EXPECT_TRUE(log.Contains(LogLevel::Error, "House_Broken")) << bad.what;
    // A good mesh from the first Build was still in _mesh when the loop began; a refused build
    // must drop it, not leave it to answer queries with stale geometry.
    EXPECT_FALSE(_mesh.HasMesh()) << bad.what;
  }
}

}  // namespace
