// The test house's floor plan with real visitors: each of its routes leads a visitor from
// the west room to the exit, one over the walkway in the corridor, one through the portal
// and one through the multiplier gate.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "engine/nav/nav_mesh_service.h"
#include "engine/physics/physics_world.h"
#include "engine/resources/template.h"
#include "stage/testing/test_visitor_killer.h"
#include "stage/visitor/running/house_running_services.h"
#include "stage/visitor/running/moving_walk_bonus.h"
#include "stage/visitor/running/path_drawer.h"
#include "stage/visitor/running/path_provider.h"
#include "stage/visitor/visitor_hp.h"
#include "stage/visitor/visitor_path_fixture.h"
#include "stage/visitor/visitor_renderer.h"
#include "stage/visitor/visitor_spawn.h"
#include "stage/wave/exit_trigger.h"
#include "stage/wave/wave_manager.h"

namespace {

using dusk::Visitor;
using engine::Vec3;

class TestHouseRoutes : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(engine::LoadSceneContent(*world.scene, "House_Test", &world.report))
        << (world.report.errors.empty() ? "" : world.report.errors.front());
    world.engine.Service<engine::NavMeshService>().BuildForScene(*world.scene);
    ASSERT_TRUE(world.engine.Service<engine::NavMeshService>().Mesh().HasMesh());
    waves = world.scene->FindObjectOfType<dusk::WaveManager>(true);
    exit = world.scene->FindObjectOfType<dusk::ExitTrigger>(true);
    ASSERT_NE(waves, nullptr);
    ASSERT_NE(exit, nullptr);
    // As the house's root does: the waves' spawns become visitors before the waves are read.
    spawned = dusk::SpawnVisitors(*world.scene);
    // The monsters' stand-ins would kill every visitor that these routes lead through them.
    std::vector<dusk::TestVisitorKiller*> killers;
    world.scene->FindObjectsOfType(killers, true);
    for (dusk::TestVisitorKiller* killer : killers) killer->gameObject().SetActive(false);
    waves->Initialize(exit);
    // The visitors of wave 1 stay where they stand; the wave is there to count the copies.
    waves->LoadWave(1);
    services = std::make_unique<dusk::HouseRunningServices>(*world.scene, waves, exit);
  }
  void TearDown() override { services.reset(); }

  // A visitor made from the basic template at the start of `route`, running it.
  Visitor& Send(const std::string& route) {
    auto* drawer = world.Find<dusk::PathDrawer>("HouseRoot/Paths/" + route);
    EXPECT_NE(drawer, nullptr) << route;
    std::shared_ptr<const engine::Template> basic =
        engine::Templates::Load("Visitors/Visitor_Basic");
    EXPECT_NE(basic, nullptr);
    const Vec3 at = drawer->transform().Position();
    const engine::Quat facing = engine::QuatIdentity();
    engine::GameObject* object =
        engine::InstantiateTemplate(*basic, *world.scene, nullptr, &at, &facing, nullptr);
    Visitor* visitor = object->GetComponent<Visitor>();
    visitor->Initialize();
    auto provider = std::make_shared<dusk::PathProvider>(drawer);
    provider->SetExitPoint(exit->BottomPoint());
    visitor->SetPathProvider(provider);
    visitor->StartRunning();
    return *visitor;
  }

  std::vector<Visitor*> RootVisitors() const {
    std::vector<Visitor*> out;
    for (engine::Transform* t : world.scene->RootObjects())
      if (auto* v = t->gameObject().GetComponent<Visitor>()) out.push_back(v);
    return out;
  }

  bool OutThroughTheExit(const Visitor& v) const {
    return !v.IsInRunningState() && v.Fsm() &&
           exit->Contains(v.transform().Position() + Vec3(0, 0.5f, 0));
  }

  pathtest::PathWorld world;
  int spawned = 0;
  dusk::WaveManager* waves = nullptr;
  dusk::ExitTrigger* exit = nullptr;
  std::unique_ptr<dusk::HouseRunningServices> services;
};

TEST_F(TestHouseRoutes, TheWavesHoldVisitorsMadeFromTheirTemplatesInTheSpawnsPlaces) {
  EXPECT_EQ(spawned, 9);
  struct Expected {
    const char* path;
    const char* drawer;
    bool boss;
  };
  const Expected expected[] = {
      {"Wave1/Visitor1_1", "GateEastRoute", false}, {"Wave1/Visitor1_2", "CorridorRoute", false},
      {"Wave2/Visitor2_1", "CorridorRoute", false}, {"Wave2/Visitor2_2", "CorridorRoute", false},
      {"Wave2/Visitor2_3", "CorridorRoute", false}, {"Wave2/Splitter2_4", "CorridorRoute", false},
      {"Wave3/Boss3_1", "CorridorRoute", true},
      {"Wave3/Visitor3_2", "PortalRoute", false},   {"Wave3/Visitor3_3", "CorridorRoute", false}};
  for (const Expected& e : expected) {
    Visitor* v = world.FindVisitor(std::string("HouseRoot/WaveManager/") + e.path);
    ASSERT_NE(v, nullptr) << e.path;
    ASSERT_NE(v->GetPathDrawer(), nullptr) << e.path;
    EXPECT_EQ(v->GetPathDrawer()->gameObject().Name(), e.drawer) << e.path;
    EXPECT_EQ(v->IsBoss(), e.boss) << e.path;
    EXPECT_TRUE(v->gameObject().CompareTag("Visitor")) << e.path;
    EXPECT_NE(v->gameObject().GetComponentInChildren<dusk::VisitorRenderer>(true), nullptr)
        << "the template's body came along: " << e.path;
  }
  // The splitter brought its hidden children with it.
  Visitor* splitter = world.FindVisitor("HouseRoot/WaveManager/Wave2/Splitter2_4");
  ASSERT_NE(splitter, nullptr);
  EXPECT_EQ(splitter->EnemyCount(), 3);
  // Where the spawn stood, among its siblings, as the spawn was authored.
  Visitor* first = world.FindVisitor("HouseRoot/WaveManager/Wave2/Visitor2_1");
  EXPECT_EQ(first->transform().GetSiblingIndex(), 0);
  EXPECT_EQ(first->transform().Position(), Vec3(0, 0, 2));
  EXPECT_EQ(waves->GetBossWave(), 3);
  // The loaded copy of wave 1 plays the visitors, not the spawns.
  EXPECT_EQ(waves->CurrentEnemies().size(), 2u);
  world.engine.Frame();
  std::vector<dusk::VisitorSpawn*> left;
  world.scene->FindObjectsOfType(left, true);
  EXPECT_TRUE(left.empty());
}

// Split children land, and bodies fall, on the house's road: every point of every route lies
// on it, and so does the ground around the routes where the tosses land.
TEST_F(TestHouseRoutes, EveryRouteRunsOnTheRoad) {
  std::vector<dusk::PathDrawer*> drawers;
  world.scene->FindObjectsOfType(drawers, true);
  ASSERT_FALSE(drawers.empty());
  const engine::LayerMask road = engine::LayerMask::Of(engine::kLayerRoad);
  const auto onRoad = [&](const Vec3& p) {
    return engine::Physics().Raycast(p + Vec3(0, 0.5f, 0), Vec3(0, -1, 0), 1.0f, road, nullptr);
  };
  for (dusk::PathDrawer* drawer : drawers) {
    dusk::PathProvider provider(drawer);
    provider.SetExitPoint(exit->BottomPoint());
    for (const Vec3& p : provider.GetPath())
      EXPECT_TRUE(onRoad(p)) << drawer->gameObject().Name() << " at " << p.x << ", " << p.z;
  }
  // Beyond the walls there is nothing to stand on.
  EXPECT_FALSE(onRoad(Vec3(6, 0, 3)));
  EXPECT_FALSE(onRoad(Vec3(-5, 0, 0)));
}

TEST_F(TestHouseRoutes, TheCorridorRouteRidesTheWalkwayToTheExit) {
  Visitor& v = Send("CorridorRoute");
  bool pushed = false;
  world.StepUntil(
      [&] {
        pushed = pushed || v.GetMovingWalkBonus().isActivated;
        return OutThroughTheExit(v);
      },
      1500);
  EXPECT_TRUE(pushed);
  EXPECT_TRUE(OutThroughTheExit(v));
}

TEST_F(TestHouseRoutes, ThePortalRouteComesOutInTheEastRoomAndRunsOnToTheExit) {
  Visitor& v = Send("PortalRoute");
  int teleports = 0;
  auto subscription = v.OnTeleport().Subscribe([&](auto) { ++teleports; });
  world.StepUntil([&] { return OutThroughTheExit(v); }, 1500);
  subscription.Dispose();
  EXPECT_EQ(teleports, 1);
  EXPECT_TRUE(OutThroughTheExit(v));
}

TEST_F(TestHouseRoutes, TheGateRouteDoublesTheVisitorAndBothGetOut) {
  const size_t enemiesBefore = waves->CurrentEnemies().size();
  Visitor& v = Send("GateRoute");
  world.StepUntil([&] { return OutThroughTheExit(v); }, 1500);
  EXPECT_TRUE(OutThroughTheExit(v));
  const std::vector<Visitor*> all = RootVisitors();
  ASSERT_EQ(all.size(), 2u) << "the visitor and its copy";
  EXPECT_EQ(waves->CurrentEnemies().size(), enemiesBefore + 1);
  world.StepUntil([&] { return OutThroughTheExit(*all[1]); }, 600);
  EXPECT_TRUE(OutThroughTheExit(*all[1]));
}

}  // namespace
