/*
 * Checks that a crowd steers its agents over a nav mesh and refuses work it cannot do. Each test
 * builds a two-room house, makes a mesh from it and hands that mesh to the crowd, which keeps
 * depending on it. Agents must be added before they get a target, and Update then moves them step
 * by step.
 */
#include <gtest/gtest.h>

#include <vector>

#include "engine/core/engine.h"
#include "engine/nav/crowd_baseline.h"
#include "engine/nav/nav_mesh.h"
#include "nav_test_houses.h"

using namespace engine;

namespace {

TEST(CrowdBaseline, AgentsWalkRoundTheWallToTheirTarget) {
  Engine engine;
  Scene& house = engine.CreateScene("House_TwoRooms");
  navtest::BuildTwoRooms(house);
  NavMesh mesh;
  ASSERT_TRUE(mesh.BuildForScene(house));

  nav::CrowdBaseline crowd(mesh, 8);
  ASSERT_TRUE(crowd.Ready());
  std::vector<int> agents;
  for (int i = 0; i < 8; ++i) {
    // Two rows of four in the first room; i = 5 starts at (1.8, 0, 2).
    const int agent = crowd.AddAgent(Vec3(1 + (i % 4) * 0.8f, 0, 1 + (i / 4) * 1.0f), 3.0f);
    ASSERT_GE(agent, 0);
    ASSERT_TRUE(crowd.SetTarget(agent, Vec3(8, 0, 2)));
    agents.push_back(agent);
  }
  EXPECT_EQ(crowd.AddAgent(Vec3(0), 3.0f), -1);  // full
  EXPECT_EQ(crowd.AgentCount(), 8);

  // 1000 steps of 0.02 s make 20 s of simulated time for the walk round the wall.
  for (int step = 0; step < 1000; ++step) ASSERT_TRUE(crowd.Update(0.02f));
  for (int agent : agents) {
    const Vec3 p = crowd.AgentPosition(agent);
    EXPECT_GT(p.x, 5.5f) << "agent " << agent << " at " << p.x << ", " << p.z;
    EXPECT_LT(glm::distance(p, Vec3(8, 0, 2)), 2.0f) << "agent " << agent;
  }

  // A crowd cannot outlive the mesh it walks on.
  ASSERT_TRUE(mesh.BuildForScene(house));
  EXPECT_FALSE(crowd.Ready());
  EXPECT_FALSE(crowd.Update(0.02f));
  EXPECT_EQ(crowd.AddAgent(Vec3(1, 0, 1), 3.0f), -1);
}

TEST(CrowdBaseline, TakesNoAgentsOffTheMeshOrWithoutOne) {
  Engine engine;
  Scene& house = engine.CreateScene("House_TwoRooms");
  navtest::BuildTwoRooms(house);
  NavMesh mesh;
  ASSERT_TRUE(mesh.BuildForScene(house));
  nav::CrowdBaseline crowd(mesh, 4);
  EXPECT_EQ(crowd.AddAgent(Vec3(50, 0, 50), 3.0f), -1);
  const int agent = crowd.AddAgent(Vec3(1, 0, 1), 3.0f);
  ASSERT_GE(agent, 0);
  EXPECT_FALSE(crowd.SetTarget(agent, Vec3(50, 0, 50)));
  // No agent was given this id, so it is refused even though the target is on the mesh.
  EXPECT_FALSE(crowd.SetTarget(agent + 1, Vec3(8, 0, 2)));

  NavMesh empty;
  nav::CrowdBaseline none(empty, 4);
  EXPECT_FALSE(none.Ready());
  EXPECT_EQ(none.AddAgent(Vec3(1, 0, 1), 3.0f), -1);
  EXPECT_FALSE(none.Update(0.02f));
}

}  // namespace
