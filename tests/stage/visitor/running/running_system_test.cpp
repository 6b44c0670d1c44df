// Visitors running their paths through the running system: entry and exit of the running
// state, speed, walkway pushes, the order of the running list and replays per wave.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "engine/core/log.h"
#include "engine/render/components.h"
#include "stage/visitor/running/moving_walk.h"
#include "stage/visitor/running/moving_walk_bonus.h"
#include "stage/visitor/running/path_provider.h"
#include "stage/visitor/visitor_fsm.h"
#include "stage/visitor/visitor_path_fixture.h"
#include "stage/visitor/visitor_states.h"
#include "stage/wave/exit_trigger.h"
#include "stage/wave/wave_manager.h"

namespace {

using dusk::Running;
using dusk::Visitor;
using dusk::VisitorRunningSystem;
using engine::Vec3;
using pathtest::Drawer;
using pathtest::Floor;
using pathtest::VisitorDef;
using pathtest::VisitorJson;

// One long room, 0..40 by 0..10; visitors run east along z = 5.
nlohmann::json Hall() { return nlohmann::json::array({Floor("Floor", 0, 40, 0, 10)}); }

const Vec3 kExit(38, 0, 5);

float Horizontal(const Vec3& v) { return std::hypot(v.x, v.z); }

class RunningSystemTest : public ::testing::Test {
 protected:
  void LoadHall(const std::vector<VisitorDef>& visitors, nlohmann::json extra = {}) {
    nlohmann::json content = Hall();
    content.push_back(Drawer("Route", Vec3(2, 0, 5), {Vec3(20, 0, 5)}));
    nlohmann::json wave = {{"name", "Wave"}, {"children", nlohmann::json::array()}};
    for (const VisitorDef& v : visitors) wave["children"].push_back(VisitorJson(v));
    content.push_back(wave);
    if (extra.is_array())
      for (const auto& e : extra) content.push_back(e);
    world.Load(content);
    world.StartRunningSystem();
  }
  static VisitorDef At(const std::string& name, const Vec3& position) {
    VisitorDef d;
    d.name = name;
    d.position = position;
    d.drawer = "Route";
    return d;
  }
  Visitor& Run(const std::string& name, const Vec3& pathOffset = Vec3(0, 0, 0)) {
    Visitor& v = world.Prepare("Wave/" + name, kExit);
    v.SetPathOffset(pathOffset);
    v.StartRunningImmediately();
    return v;
  }

  // Three runners on lanes east, too far apart to push each other, each in the named one of
  // three waves: one as authored, a turned one and a moved one. Each starts at the west end
  // of its lane in the world.
  std::vector<Visitor*> LoadLanes(const std::vector<std::string>& waves = {"Wave", "Turned",
                                                                           "Moved"}) {
    nlohmann::json content = Hall();
    for (int lane = 0; lane < 3; ++lane) {
      const float z = 2.0f + 3.0f * static_cast<float>(lane);
      content.push_back(Drawer("Lane" + std::to_string(lane), Vec3(2, 0, z), {Vec3(20, 0, z)}));
    }
    const auto runner = [](const char* name, int lane) {
      VisitorDef d = At(name, Vec3(0, 0, 0));
      d.drawer = "Lane" + std::to_string(lane);
      return nlohmann::json::array({VisitorJson(d)});
    };
    nlohmann::json wave = {{"name", "Wave"}, {"children", nlohmann::json::array()}};
    nlohmann::json turned = {{"name", "Turned"},
                             {"transform", {{"position", {7, 0, -3}}, {"rotation", {0, 90, 0}}}},
                             {"children", nlohmann::json::array()}};
    nlohmann::json moved = {{"name", "Moved"},
                            {"transform", {{"position", {-4, 2, 1}}, {"rotation", {0, -30, 0}}}},
                            {"children", nlohmann::json::array()}};
    const char* names[] = {"A", "B", "C"};
    for (int k = 0; k < 3; ++k) {
      const std::string& in = waves[static_cast<size_t>(k)];
      nlohmann::json& into = in == "Turned" ? turned : in == "Moved" ? moved : wave;
      into["children"].push_back(runner(names[k], k)[0]);
    }
    content.push_back(wave);
    content.push_back(turned);
    content.push_back(moved);
    world.Load(content);
    world.StartRunningSystem();
    std::vector<Visitor*> runners;
    for (int k = 0; k < 3; ++k) {
      const std::string path = waves[static_cast<size_t>(k)] + "/" + names[k];
      Visitor* v = world.FindVisitor(path);
      EXPECT_NE(v, nullptr) << path;
      if (!v) return {};
      v->transform().SetPosition(Vec3(2, 0, 2.0f + 3.0f * static_cast<float>(runners.size())));
      v->Initialize();
      v->SetExitPoint(kExit);
      v->StartRunningImmediately();
      runners.push_back(v);
    }
    return runners;
  }

  pathtest::PathWorld world;
};

TEST_F(RunningSystemTest, ARunnerJoinsTheListRunsItsPathAndLeavesAtTheEnd) {
  LoadHall({At("A", Vec3(2, 0, 5))});
  Visitor& a = Run("A");
  world.StepPhysics();
  ASSERT_TRUE(a.IsInRunningState());
  Running& running = *a.RunningState();
  EXPECT_EQ(VisitorRunningSystem::Runnings(), std::vector<Running*>{&running});
  const float total = running.TotalPathLength();
  EXPECT_NEAR(total, 36.0f, 0.3f);

  const Vec3 start = a.transform().Position();
  const float ranBefore = running.ElapsedDistance();
  world.StepPhysics(50);
  // Four units a second, along the path; the distance left counts down by what was run.
  EXPECT_NEAR(a.transform().Position().x - start.x, 4.0f, 0.01f);
  EXPECT_NEAR(running.ElapsedDistance() - ranBefore, 4.0f, 0.01f);
  EXPECT_NEAR(a.DistanceLeft(), total - running.ElapsedDistance(), 1e-4f);

  world.StepUntil([&] { return !a.IsInRunningState(); }, 600);
  EXPECT_FALSE(a.IsInRunningState());
  EXPECT_TRUE(VisitorRunningSystem::Runnings().empty());
  EXPECT_LT(Horizontal(a.transform().Position() - kExit), a.ArrivedDistance() + 0.1f);
}

// Waves may stand anywhere, turned any way: their visitors still run the path in the world,
// side by side with the visitors of a wave as authored.
TEST_F(RunningSystemTest, VisitorsInMovedAndTurnedWavesRunThePathInTheWorld) {
  const std::vector<Visitor*> runners = LoadLanes();
  ASSERT_EQ(runners.size(), 3u);
  world.StepPhysics(25);
  std::vector<Vec3> start;
  for (Visitor* v : runners) {
    ASSERT_TRUE(v->IsInRunningState()) << v->gameObject().Name();
    start.push_back(v->transform().Position());
  }
  world.StepPhysics(50);
  for (size_t k = 0; k < runners.size(); ++k) {
    const Visitor& v = *runners[k];
    const Vec3 now = v.transform().Position();
    // Four units a second, in the world, whatever the wave's pose.
    EXPECT_NEAR(Horizontal(now - start[k]), 4.0f, 0.01f) << v.gameObject().Name();
    EXPECT_NEAR(now.z, start[k].z, 0.01f) << v.gameObject().Name();
    // Facing the way it runs, whatever way its wave is turned.
    EXPECT_GT(glm::dot(v.transform().Forward(), glm::normalize(now - start[k])), 0.99f)
        << v.gameObject().Name();
  }
  world.StepUntil([&] { return !runners[1]->IsInRunningState(); }, 600);
  EXPECT_LT(Horizontal(runners[1]->transform().Position() - kExit),
            runners[1]->ArrivedDistance() + 0.1f);
}

// The system keeps what it worked out about the runners' waves from step to step while
// nobody joins or leaves; a wave that moves, or a runner put into another wave, between two
// steps must still be run from where it now is in the world.
TEST_F(RunningSystemTest, AWaveMovedOrARunnerMovedToAnotherWaveMidRunKeepsRunningInTheWorld) {
  // Two runners in one wave, so that once one of them is put into another, the two no
  // longer share a frame.
  const std::vector<Visitor*> runners = LoadLanes({"Wave", "Moved", "Moved"});
  ASSERT_EQ(runners.size(), 3u);
  world.StepPhysics(25);
  // Along the lanes, so that every runner stays on its line.
  world.Find("Turned")->transform().Translate(Vec3(3, 0, 0));
  runners[2]->transform().SetParent(&world.Find("Turned")->transform());
  runners[0]->transform().SetParent(&world.Find("Moved")->transform());
  std::vector<Vec3> start;
  for (Visitor* v : runners) {
    ASSERT_TRUE(v->IsInRunningState()) << v->gameObject().Name();
    start.push_back(v->transform().Position());
  }
  world.StepPhysics(50);
  for (size_t k = 0; k < runners.size(); ++k) {
    const Visitor& v = *runners[k];
    const Vec3 now = v.transform().Position();
    EXPECT_NEAR(Horizontal(now - start[k]), 4.0f, 0.01f) << v.gameObject().Name();
    EXPECT_NEAR(now.z, start[k].z, 0.01f) << v.gameObject().Name();
    EXPECT_GT(now.x, start[k].x) << v.gameObject().Name();
  }
}

TEST_F(RunningSystemTest, AVisitorWithNothingToRunLeavesAtOnceAndSaysWhy) {
  VisitorDef lost = At("Lost", Vec3(5, 0, 5));
  lost.drawer.clear();
  LoadHall({lost});
  engine::LogCapture log;
  Visitor* v = world.FindVisitor("Wave/Lost");
  ASSERT_NE(v, nullptr);
  v->Initialize();  // neither a drawer nor an exit point
  v->StartRunningImmediately();
  world.StepPhysics(3);
  ASSERT_NE(v->Fsm(), nullptr);
  EXPECT_NE(dynamic_cast<dusk::visitor_states::Exit*>(v->Fsm()->CurrentState()), nullptr);
  EXPECT_TRUE(VisitorRunningSystem::Runnings().empty());
  EXPECT_TRUE(log.Contains(engine::LogLevel::Error, "no path to run"));
}

TEST_F(RunningSystemTest, HalfTheSpeedMultiplierHalvesTheRun) {
  LoadHall({At("A", Vec3(2, 0, 5))});
  Visitor& a = Run("A");
  world.StepPhysics();
  a.SetSpeedMultiplier(0.5f);
  const Vec3 start = a.transform().Position();
  world.StepPhysics(50);
  EXPECT_NEAR(Horizontal(a.transform().Position() - start), 2.0f, 1e-3f);
  EXPECT_NEAR(glm::length(a.RunningState()->velocity), 2.0f, 1e-4f);
}

TEST_F(RunningSystemTest, TheRunningListFollowsTheSiblingOrderWhateverTheStartOrder) {
  LoadHall({At("A", Vec3(2, 0, 1)), At("B", Vec3(2, 0, 5)), At("C", Vec3(2, 0, 9))});
  for (const char* name : {"C", "A", "B"}) {
    Run(name);
    world.StepPhysics();
  }
  std::vector<std::string> order;
  for (const Running* r : VisitorRunningSystem::Runnings())
    order.push_back(r->GetVisitor().gameObject().Name());
  EXPECT_EQ(order, (std::vector<std::string>{"A", "B", "C"}));
}

TEST_F(RunningSystemTest, CloseRunnersMakeTheOneEarlierInTheListGiveWay) {
  // Side by side, 1 unit apart, both heading east (B on the route moved one unit to its
  // left): A, first in the list, is pushed away from B, sideways; B is never pushed.
  LoadHall({At("A", Vec3(2, 0, 5)), At("B", Vec3(2, 0, 6))});
  Visitor& a = Run("A");
  Visitor& b = Run("B", Vec3(1, 0, 0));
  world.StepPhysics(2);
  const Vec3 va = a.RunningState()->velocity;
  const Vec3 vb = b.RunningState()->velocity;
  EXPECT_NEAR(glm::length(vb), 4.0f, 1e-4f);
  EXPECT_LT(va.z, -1.5f);
}

TEST_F(RunningSystemTest, AWalkwayPushFadesToHalfInHalfASecondAndToNothingInOne) {
  LoadHall({At("A", Vec3(2, 0, 5))});
  Visitor& a = Run("A");
  world.StepPhysics();
  const Vec3 push(0, 0, 3);
  a.SetMovingWalkBonus(push);
  world.StepPhysics();
  const auto bonusOf = [&] {
    const Running& r = *a.RunningState();
    return r.velocity - r.Direction() * a.PanicSpeed() * a.SpeedMultiplier();
  };
  EXPECT_LT(glm::distance(bonusOf(), push), 1e-4f);

  a.DeactivateMovingWalkBonus();
  world.StepPhysics(25);
  EXPECT_NEAR(a.GetMovingWalkBonus().timer, 0.5f, 1e-4f);
  EXPECT_LT(glm::distance(bonusOf(), push * 0.5f), 1e-3f);
  world.StepPhysics(25);
  EXPECT_EQ(a.GetMovingWalkBonus().timer, 0.0f);
  EXPECT_LT(glm::length(bonusOf()), 1e-4f);

  // Entering a walkway again brings the whole push back.
  a.SetMovingWalkBonus(Vec3(1, 0, 0));
  world.StepPhysics();
  EXPECT_LT(glm::distance(bonusOf(), Vec3(1, 0, 0)), 1e-4f);
}

TEST_F(RunningSystemTest, AWalkwayPushesTheVisitorsOnItAlongItsForwardAxis) {
  // A walkway across the route at x 8..12, pushing north (its forward axis) at 1 unit a second.
  LoadHall({At("A", Vec3(2, 0, 5))}, nlohmann::json::array({pathtest::TriggerBox(
                                         "Walkway", Vec3(10, 0.5f, 5), Vec3(4, 1, 6), "MovingWalk",
                                         {{"bonusSpeed", 1.0f}, {"tiling", {2, 1}}})}));
  auto* walk = world.Find<dusk::MovingWalk>("Walkway");
  ASSERT_NE(walk, nullptr);
  Visitor& a = Run("A");
  const int steps = world.StepUntil([&] { return a.GetMovingWalkBonus().isActivated; }, 200);
  ASSERT_TRUE(a.GetMovingWalkBonus().isActivated) << "after " << steps << " steps";
  EXPECT_LT(glm::distance(a.GetMovingWalkBonus().movingWalkVector, Vec3(0, 0, 1)), 1e-5f);
  EXPECT_GT(a.transform().Position().x, 7.0f);
  world.StepUntil([&] { return !a.GetMovingWalkBonus().isActivated; }, 200);
  EXPECT_FALSE(a.GetMovingWalkBonus().isActivated);
  EXPECT_GT(a.transform().Position().x, 11.0f);
  EXPECT_GT(a.GetMovingWalkBonus().timer, 0.9f);
}

TEST_F(RunningSystemTest, AWalkwayScrollsItsTextureWithItsSpeed) {
  LoadHall({}, nlohmann::json::array({{{"name", "Belt"},
                                       {"transform", {{"scale", {5, 1, 20}}}},
                                       {"components",
                                        {{{"type", "MeshFilter"}, {"fields", {{"mesh", "Cube"}}}},
                                         {{"type", "MeshRenderer"}, {"id", "beltLook"}},
                                         {{"type", "MovingWalk"},
                                          {"fields",
                                           {{"bonusSpeed", 3.0f},
                                            {"tiling", {2, 4}},
                                            {"meshRenderer", {{"ref", "beltLook"}}}}}}}}}}));
  auto* walk = world.Find<dusk::MovingWalk>("Belt");
  auto* look = world.Find<engine::render::MeshRenderer>("Belt");
  ASSERT_NE(walk, nullptr);
  ASSERT_NE(look, nullptr);
  const engine::Vec2 scale(5 / 10.0f * 2, 20 / 10.0f * 4);
  EXPECT_EQ(walk->TextureScale(), scale);
  EXPECT_EQ(look->material.textureScale, scale);
  const double before = world.engine.Time().time;
  const float offsetBefore = walk->TextureOffset().y;
  world.engine.RunFrames(30);
  const double elapsed = world.engine.Time().time - before;
  EXPECT_NEAR(walk->TextureOffset().y - offsetBefore, elapsed * 3.0 * 0.5, 1e-4);
  // The belt's own material scrolls, along its length only.
  EXPECT_EQ(look->material.textureOffset, walk->TextureOffset());
  EXPECT_EQ(look->material.textureOffset.x, 0.0f);
  EXPECT_GT(look->material.textureOffset.y, 0.0f);
}

// A house with one wave of two visitors standing on the same spot, and an exit.
nlohmann::json WaveHouse() {
  nlohmann::json content = Hall();
  content.push_back(Drawer("Route", Vec3(2, 0, 5), {Vec3(20, 0, 5)}));
  VisitorDef a;
  a.name = "A";
  a.position = Vec3(2, 0, 5);
  a.drawer = "Route";
  VisitorDef b = a;
  b.name = "B";
  content.push_back(
      {{"name", "WaveManager"},
       {"components",
        {{{"type", "WaveManager"},
          {"fields", {{"waveData", {{{"wave", {{"ref", "wave1"}}}, {"monsterCountMax", 1}}}}}}}}},
       {"children",
        {{{"name", "Wave1"},
          {"id", "wave1"},
          {"active", false},
          {"components", {{{"type", "Wave"}}}},
          {"children", {VisitorJson(a), VisitorJson(b)}}}}}});
  content.push_back(
      {{"name", "Exit"},
       {"transform", {{"position", {38, 1, 5}}}},
       {"components",
        {{{"type", "ExitTrigger"},
          {"fields", {{"bottom", {{"ref", "bottom"}}}, {"halfExtents", {1, 1, 2}}}}}}},
       {"children",
        {{{"name", "Bottom"}, {"id", "bottom"}, {"transform", {{"position", {0, -1, 0}}}}}}}});
  return content;
}

TEST(RunningSystemWaves, EveryLoadedWaveReplaysTheSameTieBreaks) {
  pathtest::PathWorld world;
  world.Load(WaveHouse());
  auto* waves = world.scene->FindObjectOfType<dusk::WaveManager>(true);
  auto* exit = world.scene->FindObjectOfType<dusk::ExitTrigger>(true);
  ASSERT_NE(waves, nullptr);
  waves->Initialize(exit);
  world.StartRunningSystem(waves);

  const auto attempt = [&] {
    waves->LoadWave(1);
    waves->StartWave();
    std::vector<Vec3> positions;
    world.StepPhysics(30);
    for (dusk::IEnemy* e : waves->CurrentEnemies())
      positions.push_back(dynamic_cast<Visitor*>(e)->transform().Position());
    return positions;
  };
  const std::vector<Vec3> first = attempt();
  ASSERT_EQ(first.size(), 2u);
  // They were told apart: the first in the list stepped aside.
  EXPECT_GT(glm::distance(first[0], first[1]), 0.3f);
  // The first attempt moved the generator on; loading the wave again starts it over.
  EXPECT_EQ(attempt(), first);
}

}  // namespace
