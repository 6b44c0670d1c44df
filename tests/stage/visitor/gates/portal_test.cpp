// Portals: visitors run into an entrance, come out at its exit and take the exit's paths in
// turn; what they ran before still counts in the distance they have left.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "engine/core/log.h"
#include "stage/visitor/gates/portal.h"
#include "stage/visitor/running/house_running_services.h"
#include "stage/visitor/running/path_provider.h"
#include "stage/visitor/visitor_path_fixture.h"
#include "stage/wave/exit_trigger.h"

namespace {

using dusk::PathProvider;
using dusk::PortalExit;
using dusk::Visitor;
using engine::Vec3;
using pathtest::Drawer;
using pathtest::Floor;
using pathtest::VisitorDef;
using pathtest::VisitorJson;

const Vec3 kPortalExit(30, 0, 5);

// A hall 0..40 by 0..10. The route runs east along z = 5 into a portal at x = 10, whose exit
// at x = 30 has two routes, one north-east and one south-east, to the exit at (38, 0, 5).
nlohmann::json PortalHouse(int visitors) {
  nlohmann::json content = nlohmann::json::array({Floor("Floor", 0, 40, 0, 10)});
  content.push_back(Drawer("Route", Vec3(2, 0, 5), {Vec3(20, 0, 5)}));
  content.push_back(Drawer("North", kPortalExit, {Vec3(33, 0, 8)}));
  content.push_back(Drawer("South", kPortalExit, {Vec3(33, 0, 2)}));
  content.push_back(
      {{"name", "PortalExit"},
       {"id", "portalExit"},
       {"transform", {{"position", pathtest::V(kPortalExit)}}},
       {"components",
        {{{"type", "PortalExit"},
          {"fields", {{"pathDrawers", {{{"ref", "North"}}, {{"ref", "South"}}}}}}}}}});
  content.push_back(pathtest::TriggerBox("PortalEntrance", Vec3(10, 0.5f, 5), Vec3(1, 1, 10),
                                         "PortalEntrance",
                                         {{"portalExit", {{"ref", "portalExit"}}}}));
  content.push_back(
      {{"name", "Exit"},
       {"transform", {{"position", {38, 1, 5}}}},
       {"components",
        {{{"type", "ExitTrigger"},
          {"fields", {{"bottom", {{"ref", "bottom"}}}, {"halfExtents", {1, 1, 5}}}}}}},
       {"children",
        {{{"name", "Bottom"}, {"id", "bottom"}, {"transform", {{"position", {0, -1, 0}}}}}}}});
  nlohmann::json wave = {{"name", "Wave"}, {"children", nlohmann::json::array()}};
  for (int i = 0; i < visitors; ++i) {
    VisitorDef d;
    d.name = "V" + std::to_string(i + 1);
    d.position = Vec3(2, 0, 5);
    d.drawer = "Route";
    wave["children"].push_back(VisitorJson(d));
  }
  content.push_back(wave);
  return content;
}

class PortalTest : public ::testing::Test {
 protected:
  void SetUp() override {
    world.Load(PortalHouse(3));
    exit = world.scene->FindObjectOfType<dusk::ExitTrigger>(true);
    portal = world.Find<PortalExit>("PortalExit");
    ASSERT_NE(portal, nullptr);
    services = std::make_unique<dusk::HouseRunningServices>(*world.scene, nullptr, exit);
  }
  void TearDown() override { services.reset(); }

  Visitor& Start(const std::string& name) {
    Visitor& v = world.Prepare("Wave/" + name, exit->BottomPoint());
    v.StartRunningImmediately();
    return v;
  }
  // Runs until `v` has passed the portal and runs again, on a path of the portal's exit.
  bool ThroughThePortal(Visitor& v) {
    const PathProvider* before = v.GetPathProvider().get();
    const auto through = [&] {
      const PathProvider* now = v.GetPathProvider().get();
      return now && now != before && v.IsInRunningState() &&
             v.RunningState()->Path() == v.GetPathProvider()->GetPath();
    };
    world.StepUntil(through, 400);
    return through();
  }

  pathtest::PathWorld world;
  dusk::ExitTrigger* exit = nullptr;
  PortalExit* portal = nullptr;
  std::unique_ptr<dusk::HouseRunningServices> services;
};

TEST_F(PortalTest, TheExitComputesItsPathsAtSceneStartEndingAtTheHouseExit) {
  ASSERT_EQ(portal->PathProviders().size(), 2u);
  for (const auto& provider : portal->PathProviders()) {
    EXPECT_TRUE(provider->IsComputed());
    const std::vector<Vec3>& path = provider->GetPath();
    ASSERT_GE(path.size(), 2u);
    EXPECT_LT(std::hypot(path.back().x - 38, path.back().z - 5), 0.05f);
  }
}

TEST_F(PortalTest, ConsecutiveVisitorsTakeTheExitsPathsInTurn) {
  std::vector<const PathProvider*> taken;
  for (const char* name : {"V1", "V2", "V3"}) {
    Visitor& v = Start(name);
    ASSERT_TRUE(ThroughThePortal(v)) << name;
    taken.push_back(v.GetPathProvider().get());
    EXPECT_LT(glm::distance(v.transform().Position(), kPortalExit), 0.5f) << name;
  }
  const auto& providers = portal->PathProviders();
  EXPECT_EQ(taken, (std::vector<const PathProvider*>{providers[0].get(), providers[1].get(),
                                                     providers[0].get()}));
}

TEST_F(PortalTest, TheDistanceLeftAfterAPortalCountsWhatWasRunBefore) {
  Visitor& v = Start("V1");
  ASSERT_TRUE(ThroughThePortal(v));
  const dusk::Running& running = *v.RunningState();
  // Started over at point 0 of the new path (where it stands, so it is reached at once).
  EXPECT_LE(running.currentPathIndex, 1);
  // The new path is measured from where the visitor came out; the distance run to the
  // portal (about 8 units) stays counted.
  const std::vector<Vec3>& path = v.GetPathProvider()->GetPath();
  float pathLength = glm::distance(v.transform().Position(), path.front());
  for (size_t i = 1; i < path.size(); ++i) pathLength += glm::distance(path[i - 1], path[i]);
  EXPECT_GT(running.ElapsedDistance(), 7.0f);
  EXPECT_NEAR(v.DistanceLeft(), running.TotalPathLength() - running.ElapsedDistance(), 1e-4f);
  EXPECT_NEAR(running.TotalPathLength(), pathLength, 0.1f);
  EXPECT_LT(v.DistanceLeft(), pathLength - 7.0f);

  // It runs the exit's path on to the house's exit (whose volume begins a unit short of it).
  world.StepUntil([&] { return !v.IsInRunningState(); }, 600);
  EXPECT_LT(std::hypot(v.transform().Position().x - 38, v.transform().Position().z - 5), 1.5f);
}

TEST(PortalExitAlone, WithoutTheHouseExitItStillHandsOutPathsAndSaysWhy) {
  pathtest::PathWorld world;
  world.Load(PortalHouse(0));
  auto* portal = world.Find<PortalExit>("PortalExit");
  ASSERT_NE(portal, nullptr);
  engine::LogCapture log;
  const std::shared_ptr<PathProvider> first = portal->GetPathProvider();
  const std::shared_ptr<PathProvider> second = portal->GetPathProvider();
  ASSERT_NE(first, nullptr);
  EXPECT_NE(first, second);
  EXPECT_EQ(portal->GetPathProvider(), first);
  EXPECT_TRUE(log.Contains(engine::LogLevel::Error, "exit point"));
}

}  // namespace
