/*
 * Feeds nav mesh sources through scene content and checks what the build makes of them. Scenes
 * come from JSON or are put together in code, the mesh is built from the sources in them, and
 * paths across the result show which geometry was taken. A source that cannot be used costs a
 * warning naming its object and is left out, while the rest still builds. A save and reload covers
 * the fields by their JSON names.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "engine/core/engine.h"
#include "engine/core/log.h"
#include "engine/nav/nav_mesh.h"
#include "engine/nav/nav_mesh_source.h"
#include "engine/resources/component_registry.h"
#include "engine/resources/template.h"
#include "nav_test_houses.h"

using namespace engine;
using json = nlohmann::json;

namespace {

const int kWalkable = NavAreas::Mask(NavAreas::kWalkable);

class NavSources : public ::testing::Test {
 protected:
  // The JSON names the component as "NavMeshSource", and this registration ties that name to the
  // type. It runs before each test on the one global registry, so it has to bear being repeated.
  void SetUp() override { RegisterNavComponents(ComponentRegistry::Global()); }
  Engine _engine;
  NavMesh _mesh;
  NavPath _path;
};

// The two-room house as a house scene authors it: a turned parent, sources on the children,
// and a few sources that cannot be used or are switched off.
const char* kTurnedHouse = R"([
  {"name": "House", "transform": {"position": [100, 0, 20], "rotation": [0, 90, 0]},
   "children": [
     {"name": "Floor", "transform": {"position": [5, -0.1, 3]},
      "components": [{"type": "NavMeshSource", "fields": {"size": [10, 0.2, 6]}}]},
     {"name": "Wall", "transform": {"position": [5, 1.25, 2]},
      "components": [{"type": "NavMeshSource",
                      "fields": {"area": "Not Walkable", "shape": "Box", "size": [1, 2.5, 4]}}]},
     {"name": "Lava", "transform": {"position": [5, 0, 1]},
      "components": [{"type": "NavMeshSource", "fields": {"area": "Lava", "size": [1, 1, 1]}}]},
     {"name": "Rug",
      "components": [{"type": "NavMeshSource",
                      "fields": {"shape": "Mesh", "vertices": [[0, 0, 0], [1, 0, 0], [0, 0, 1]],
                                 "triangles": [0, 2, 5]}}]},
     {"name": "Shortcut", "active": false, "transform": {"position": [5, 2.5, 2]},
      "components": [{"type": "NavMeshSource",
                      "fields": {"shape": "BoxTop", "size": [1, 0, 4]}}]}
   ]}
])";

TEST_F(NavSources, SceneContentBuildsInWorldSpaceLeavingOutWhatCannotBeUsed) {
  Scene& scene = _engine.CreateScene("House_Turned");
  ContentReport report;
  ASSERT_TRUE(LoadSceneContentJson(scene, json::parse(kTurnedHouse), "turned house", &report));
  Transform& house = scene.Find("House")->transform();

  LogCapture log;
  ASSERT_TRUE(_mesh.BuildForScene(scene));
  // One for Lava, whose area name is unknown, and one for Rug, whose last index is 5 with just 3
  // vertices. The inactive Shortcut is skipped without a warning.
  EXPECT_EQ(log.Count(LogLevel::Warning), 2);
  EXPECT_TRUE(log.Contains(LogLevel::Warning, "\"Lava\" in scene \"House_Turned\""));
  EXPECT_TRUE(log.Contains(LogLevel::Warning, "unknown area \"Lava\""));
  EXPECT_TRUE(log.Contains(LogLevel::Warning, "\"Rug\""));

  // Room to room in the house's own coordinates, round the wall's end; the inactive shortcut
  // over the wall plays no part.
  ASSERT_EQ(_mesh.CalculatePath(house.TransformPoint(Vec3(1, 0, 1)),
                                house.TransformPoint(Vec3(9, 0, 1)), kWalkable, _path),
            NavPathStatus::Complete);
  // Corners come back in world space. Taken back into the house's coordinates, the wall again
  // spans x 4.5 to 5.5 and z 0 to 4, so the plain-house check fits the turned one.
  std::vector<Vec3> local;
  for (const Vec3& corner : _path.corners) local.push_back(house.InverseTransformPoint(corner));
  EXPECT_GE(local.size(), 4u);
  EXPECT_FALSE(navtest::CutsThroughTheWall(local));
  EXPECT_NEAR(glm::distance(local.back(), Vec3(9, 0, 1)), 0.0f, 0.1f);
  // The same numbers read as world points lie about 100 m from the house, so a mesh built without
  // the parent's transform would be caught here.
  EXPECT_EQ(_mesh.CalculatePath(Vec3(1, 0, 1), Vec3(9, 0, 1), kWalkable, _path),
            NavPathStatus::Invalid);
}

TEST_F(NavSources, FieldsReadAndWriteByName) {
  Scene& scene = _engine.CreateScene("House_Saved");
  navtest::AddBox(scene, "Walkway", Vec3(0), Vec3(3, 0, 1.5f), "Walkway", NavSourceShape::BoxTop);
  json saved = SaveSceneJson(scene);
  // Both layouts are accepted: a bare array of objects or a document holding them under "objects".
  const json& objects = saved.is_array() ? saved : saved.at("objects");
  const json& fields = objects.at(0).at("components").at(0).at("fields");
  EXPECT_EQ(objects.at(0).at("components").at(0).at("type"), "NavMeshSource");
  EXPECT_EQ(fields.at("area"), "Walkway");
  EXPECT_EQ(fields.at("shape"), "BoxTop");
  EXPECT_EQ(fields.at("size"), json::parse("[3, 0, 1.5]"));

  Scene& again = _engine.CreateScene("House_Loaded");
  ASSERT_TRUE(LoadSceneContentJson(again, saved, "saved walkway"));
  auto* source = again.Find("Walkway")->GetComponent<NavMeshSource>();
  ASSERT_NE(source, nullptr);
  EXPECT_EQ(source->Area(), "Walkway");
  EXPECT_EQ(source->Shape(), NavSourceShape::BoxTop);
  EXPECT_EQ(source->Size(), Vec3(3, 0, 1.5f));
}

// A 10 x 10 m floor given as two triangles.
struct MeshFloor {
  const char* name;
  // Index triples into the four corners the test passes to SetMesh; their order decides which way
  // a triangle faces.
  std::vector<int> triangles;
  Vec3 scale;
  bool walkable;
};

class MeshFloors : public NavSources, public ::testing::WithParamInterface<MeshFloor> {};

TEST_P(MeshFloors, TrianglesFacingUpAreWalkedOn) {
  Scene& scene = _engine.CreateScene(GetParam().name);
  GameObject& obj = scene.CreateObject("Floor");
  obj.transform().SetLocalScale(GetParam().scale);
  auto& source = obj.AddComponent<NavMeshSource>();
  source.SetShape(NavSourceShape::Mesh);
  source.SetMesh({Vec3(0, 0, 0), Vec3(10, 0, 0), Vec3(10, 0, 10), Vec3(0, 0, 10)},
                 GetParam().triangles);
  LogCapture log;
  // {0, 3, 1} runs (0,0,0), (0,0,10), (10,0,0), whose normal (0,0,10) x (10,0,0) = (0,100,0)
  // points up. Scaling x by -1 turns that into (0,-100,0), so the build has to allow for mirroring
  // or the third case would lose its floor.
  EXPECT_EQ(_mesh.BuildForScene(scene), GetParam().walkable);
  // With x scaled by -1 the floor lies at x -10 to 0, so the end points are mirrored along with
  // it.
  const float x = GetParam().scale.x;
  EXPECT_EQ(_mesh.CalculatePath(Vec3(1 * x, 0, 1), Vec3(9 * x, 0, 9), kWalkable, _path),
            GetParam().walkable ? NavPathStatus::Complete : NavPathStatus::Invalid);
  EXPECT_EQ(log.Contains(LogLevel::Warning, "no walkable geometry"), !GetParam().walkable);
}

INSTANTIATE_TEST_SUITE_P(
    Windings, MeshFloors,
    ::testing::Values(MeshFloor{"FacingUp", {0, 3, 1, 1, 3, 2}, Vec3(1), true},
                      MeshFloor{"FacingDown", {0, 1, 3, 1, 2, 3}, Vec3(1), false},
                      MeshFloor{"FacingUpMirrored", {0, 3, 1, 1, 3, 2}, Vec3(-1, 1, 1), true}),
    [](const auto& tc) { return std::string(tc.param.name); });

TEST_F(NavSources, BadBoxesAndShapesAreNamed) {
  Scene& scene = _engine.CreateScene("House_Bad");
  navtest::AddFloor(scene, "Floor", 0, 10, 0, 10);
  navtest::AddBox(scene, "Inside Out", Vec3(0), Vec3(-1, 1, 1));
  GameObject& odd = scene.CreateObject("Odd");
  auto& shape = odd.AddComponent<NavMeshSource>();
  // Loading accepts shape 7; it is the build that refuses it, with a warning counted below.
  ASSERT_TRUE(LoadSceneContentJson(
      scene, json::parse(R"([{"name": "Numbered", "components": [{"type": "NavMeshSource",
                             "fields": {"shape": 7}}]}])"),
      "numbered"));
  shape.SetMesh({Vec3(0), Vec3(1, 0, 0)}, {0, 1});
  shape.SetShape(NavSourceShape::Mesh);

  LogCapture log;
  ASSERT_TRUE(_mesh.BuildForScene(scene));
  // One for each unusable source: the box of negative width, the mesh with too few points for a
  // triangle and the unknown shape. The good floor is still built.
  EXPECT_EQ(log.Count(LogLevel::Warning), 3);
  EXPECT_TRUE(log.Contains(LogLevel::Warning, "\"Inside Out\""));
  EXPECT_TRUE(log.Contains(LogLevel::Warning, "\"Odd\""));
  EXPECT_TRUE(log.Contains(LogLevel::Warning, "\"Numbered\""));
  EXPECT_EQ(_mesh.CalculatePath(Vec3(1, 0, 1), Vec3(9, 0, 9), kWalkable, _path),
            NavPathStatus::Complete);
}

}  // namespace
