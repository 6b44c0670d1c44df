// The passes of a running step over plain arrays: the grid separation against the plain
// pairwise rule, the seeded tie-breaker, arrival by passing a point.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "engine/core/random.h"
#include "stage/visitor/running/running_crowd.h"
#include "stage/visitor/running/visitor_running_system.h"

namespace {

using dusk::RunningCrowd;
using engine::Vec3;

constexpr float kStep = 0.02f;

// A crowd in `crowd`'s arrays: `count` visitors scattered over a square `side` units wide,
// each running one of `paths` (which must outlive the crowd).
void Scatter(RunningCrowd& crowd, size_t count, float side, uint64_t seed,
             const std::vector<std::vector<Vec3>>& paths) {
  engine::RandomGenerator random(seed);
  RunningCrowd::Arrays& a = crowd.Data();
  a.Resize(count);
  for (size_t k = 0; k < count; ++k) {
    a.position[k] = Vec3(random.Range(0.0f, side), 0, random.Range(0.0f, side));
    a.rotation[k] = engine::QuatIdentity();
    a.speed[k] = random.Range(2.0f, 4.0f);
    a.bonus[k] = k % 7 == 0 ? Vec3(0.5f, 0, 0) : Vec3(0, 0, 0);
    const std::vector<Vec3>& path = paths[k % paths.size()];
    a.path[k] = path.data();
    a.pathCount[k] = static_cast<int32_t>(path.size());
    a.pathIndex[k] = 0;
    a.arrivedDistance[k] = 0.5f;
  }
}

bool SameBits(const std::vector<Vec3>& a, const std::vector<Vec3>& b) {
  return a.size() == b.size() && std::memcmp(a.data(), b.data(), a.size() * sizeof(Vec3)) == 0;
}

TEST(RunningCrowd, GridSeparationGivesThePairwiseResultsBitForBitOver500Steps) {
  // Everyone squeezes through the same two points, so the crowd bunches up, and a few stand
  // on exactly the same spot at the start, so the tie-breaker is drawn as well.
  const std::vector<std::vector<Vec3>> paths = {
      {Vec3(20, 0, 20), Vec3(20, 0, 60), Vec3(-10, 0, 60)},
      {Vec3(22, 0, 18), Vec3(20, 0, 60), Vec3(50, 0, 60)},
      {Vec3(20, 0, 20), Vec3(40, 0, 40)},
  };
  struct Case {
    size_t count;
    float side;
    bool straggler;  // one visitor far away, so the grid cannot be laid out densely
  };
  // A spread crowd, a dense one, one heaped so tightly that its close pairs outgrow their
  // budget, and one with a straggler.
  for (const Case c : {Case{300, 40.0f, false}, Case{150, 8.0f, false}, Case{400, 4.0f, false},
                       Case{300, 40.0f, true}}) {
    RunningCrowd grid(dusk::VisitorRunningSystem::SEED);
    RunningCrowd pairwise(dusk::VisitorRunningSystem::SEED);
    grid.SetSeparation(RunningCrowd::Separation::Grid);
    pairwise.SetSeparation(RunningCrowd::Separation::Pairwise);
    Scatter(grid, c.count, c.side, 7, paths);
    Scatter(pairwise, c.count, c.side, 7, paths);
    for (size_t k = 1; k < c.count; k += 25) {
      for (RunningCrowd* crowd : {&grid, &pairwise}) {
        RunningCrowd::Arrays& a = crowd->Data();
        a.position[k] = a.position[k - 1];
        a.speed[k] = a.speed[k - 1];
        a.bonus[k] = a.bonus[k - 1];
        a.path[k] = a.path[k - 1];
        a.pathCount[k] = a.pathCount[k - 1];
      }
    }
    if (c.straggler) {
      grid.Data().position[5] = Vec3(1e4f, 0, 1e4f);
      pairwise.Data().position[5] = Vec3(1e4f, 0, 1e4f);
    }

    uint64_t gridPairs = 0;
    for (int step = 0; step < 500; ++step) {
      grid.Step(kStep);
      pairwise.Step(kStep);
      gridPairs += grid.PairsVisited();
      ASSERT_TRUE(SameBits(grid.Data().velocity, pairwise.Data().velocity))
          << c.count << " visitors, step " << step;
      ASSERT_TRUE(SameBits(grid.Data().position, pairwise.Data().position))
          << c.count << " visitors, step " << step;
      ASSERT_EQ(grid.Data().pathIndex, pairwise.Data().pathIndex) << "step " << step;
    }
    // The same draws were made in the same order, and there were some.
    engine::RandomGenerator afterGrid = grid.Random();
    engine::RandomGenerator unused(dusk::VisitorRunningSystem::SEED);
    EXPECT_EQ(afterGrid.NextU32(), pairwise.Random().NextU32());
    EXPECT_NE(grid.Random().NextU32(), unused.NextU32());
    // And the grid did leave most pairs alone.
    const uint64_t allPairs = 500ull * c.count * (c.count - 1) / 2;
    if (c.side > 10) {
      EXPECT_LT(gridPairs, allPairs / 4);
    }
    SCOPED_TRACE(c.count);
  }
}

// Two visitors on exactly the same spot, heading the same way.
RunningCrowd TwoOnOneSpot(uint64_t seed, const std::vector<Vec3>& path) {
  RunningCrowd crowd(seed);
  RunningCrowd::Arrays& a = crowd.Data();
  a.Resize(2);
  for (size_t k = 0; k < 2; ++k) {
    a.position[k] = Vec3(0, 0, 0);
    a.rotation[k] = engine::QuatIdentity();
    a.speed[k] = 4;
    a.bonus[k] = Vec3(0, 0, 0);
    a.path[k] = path.data();
    a.pathCount[k] = static_cast<int32_t>(path.size());
    a.pathIndex[k] = 0;
    a.arrivedDistance[k] = 0.5f;
  }
  return crowd;
}

TEST(RunningCrowd, VisitorsOnTheSameSpotAreToldApartTheSameWayEveryReplay) {
  const std::vector<Vec3> path = {Vec3(0, 0, 10)};
  RunningCrowd crowd = TwoOnOneSpot(dusk::VisitorRunningSystem::SEED, path);
  crowd.Step(kStep);
  const RunningCrowd::Arrays first = crowd.Data();
  // The one earlier in the list gave way, sideways and back, by the push speed; the other
  // ran on untouched.
  EXPECT_EQ(first.velocity[1], Vec3(0, 0, 4));
  const Vec3 push = first.velocity[0] - Vec3(0, 0, 4);
  EXPECT_NEAR(glm::length(push), RunningCrowd::kPushSpeed, 1e-5f);
  EXPECT_EQ(push.y, 0);
  EXPECT_LT(push.x, 0);
  EXPECT_LT(push.z, 0);

  // Restarting the generator replays the very same separation.
  RunningCrowd replay = TwoOnOneSpot(12345, path);
  replay.Reseed(dusk::VisitorRunningSystem::SEED);
  replay.Step(kStep);
  EXPECT_EQ(replay.Data().velocity, first.velocity);
  EXPECT_EQ(replay.Data().position, first.position);

  // Another seed draws another direction.
  RunningCrowd other = TwoOnOneSpot(99, path);
  other.Step(kStep);
  EXPECT_NE(other.Data().velocity[0], first.velocity[0]);
}

TEST(RunningCrowd, APointPassedCountsAsReachedWhateverTheDistance) {
  // Heading for point 1 at z = 5 from z = 6: the visitor is past it, 1 unit away.
  const std::vector<Vec3> path = {Vec3(0, 0, 0), Vec3(0, 0, 5), Vec3(0, 0, 20)};
  struct Case {
    const char* what;
    Vec3 position;
    int32_t expectedIndex;
  };
  const std::vector<Case> cases = {
      {"past the point", Vec3(0, 0, 6), 2},
      {"short of it", Vec3(0, 0, 3), 1},
      {"within reach of it", Vec3(0, 0, 4.6f), 2},
  };
  for (const Case& c : cases) {
    RunningCrowd crowd(1);
    RunningCrowd::Arrays& a = crowd.Data();
    a.Resize(1);
    a.position[0] = c.position;
    a.speed[0] = 4;
    a.bonus[0] = Vec3(0, 0, 0);
    a.path[0] = path.data();
    a.pathCount[0] = 3;
    a.pathIndex[0] = 1;
    a.arrivedDistance[0] = 0.5f;
    crowd.Step(kStep);
    EXPECT_EQ(a.pathIndex[0], c.expectedIndex) << c.what;
    EXPECT_FALSE(a.finished[0]) << c.what;
  }
}

TEST(RunningCrowd, TurnsAtMost180DegreesASecondTowardsItsPoint) {
  const std::vector<Vec3> path = {Vec3(10, 0, 0)};  // due east, a quarter turn away
  RunningCrowd crowd(1);
  RunningCrowd::Arrays& a = crowd.Data();
  a.Resize(1);
  a.position[0] = Vec3(0, 0, 0);
  a.rotation[0] = engine::QuatIdentity();
  a.speed[0] = 0;
  a.bonus[0] = Vec3(0, 0, 0);
  a.path[0] = path.data();
  a.pathCount[0] = 1;
  a.pathIndex[0] = 0;
  a.arrivedDistance[0] = 0.5f;
  crowd.Step(kStep);
  EXPECT_NEAR(engine::EulerFromQuat(a.rotation[0]).y, 3.6f, 1e-3f);
  for (int i = 0; i < 30; ++i) crowd.Step(kStep);
  EXPECT_NEAR(engine::EulerFromQuat(a.rotation[0]).y, 90.0f, 1e-3f);
}

TEST(RunningCrowd, TurningManyVisitorsAtOnceGivesTheRotationsOfTurningEachAlone) {
  // Each visitor heads for a point in its own direction from its own facing, far enough from
  // the others that nobody pushes. The crowd turns them several at a time; a crowd of one
  // turns its visitor on its own.
  struct Case {
    Vec3 towards;  // from the visitor to its point
    engine::Quat facing;
  };
  const engine::Quat identity = engine::QuatIdentity();
  const engine::Quat halfTurn = engine::QuatFromEuler(Vec3(0, 180, 0));
  const std::vector<Case> cases = {
      {Vec3(0, 0, 5), identity},                                   // already facing it
      {Vec3(3, 0, 4), identity},                                   // a small turn, snapped
      {Vec3(5, 0, 0), identity},                                   // a quarter turn, mid-turn
      {Vec3(-5, 0, 0.1f), identity},                               // the other side
      {Vec3(0.01f, 0, -5), identity},                              // almost straight back
      {Vec3(0, 0, -5), halfTurn},                                  // facing back already
      {Vec3(4, 2, 3), identity},                                   // up a slope
      {Vec3(-4, -1, -3), engine::QuatFromEuler(Vec3(10, 40, 0))},  // down one, tilted
      {Vec3(0, 5, 0), identity},                                   // straight up
      {Vec3(0, 0, 0), engine::QuatFromEuler(Vec3(0, 70, 0))},      // standing on its point
      {Vec3(5, 0, 1), -engine::QuatFromEuler(Vec3(0, 60, 0))},     // the other sign
      {Vec3(-2, 0, 5), engine::QuatFromEuler(Vec3(0, -100, 0))},
      {Vec3(1, 0, -5), engine::QuatFromEuler(Vec3(0, 120, 0))},
  };
  std::vector<std::vector<Vec3>> paths;
  for (size_t k = 0; k < cases.size(); ++k) {
    const Vec3 start(100.0f * static_cast<float>(k), 0, 0);
    paths.push_back({start + cases[k].towards});
  }
  const auto place = [&](RunningCrowd::Arrays& a, size_t at, size_t k) {
    a.position[at] = Vec3(100.0f * static_cast<float>(k), 0, 0);
    a.rotation[at] = cases[k].facing;
    a.speed[at] = 3;
    a.bonus[at] = Vec3(0, 0, 0);
    a.path[at] = paths[k].data();
    a.pathCount[at] = 1;
    a.pathIndex[at] = 0;
    a.arrivedDistance[at] = 0.01f;
  };
  RunningCrowd together(dusk::VisitorRunningSystem::SEED);
  together.Data().Resize(cases.size());
  for (size_t k = 0; k < cases.size(); ++k) place(together.Data(), k, k);
  together.Step(kStep);
  for (size_t k = 0; k < cases.size(); ++k) {
    RunningCrowd alone(dusk::VisitorRunningSystem::SEED);
    alone.Data().Resize(1);
    place(alone.Data(), 0, k);
    alone.Step(kStep);
    const engine::Quat expected = alone.Data().rotation[0];
    const engine::Quat actual = together.Data().rotation[k];
    EXPECT_EQ(std::memcmp(&expected, &actual, sizeof(engine::Quat)), 0)
        << "case " << k << ": " << actual.x << " " << actual.y << " " << actual.z << " " << actual.w
        << " instead of " << expected.x << " " << expected.y << " " << expected.z << " "
        << expected.w;
  }
  // The cases do turn: the quarter turn is part way, the one facing its point unchanged.
  EXPECT_GT(glm::dot(together.Data().rotation[2], identity), 0.99f);
  EXPECT_LT(glm::dot(together.Data().rotation[2], identity), 1.0f - 1e-6f);
  EXPECT_EQ(together.Data().rotation[0], identity);
  EXPECT_EQ(together.Data().rotation[9], cases[9].facing);
}

}  // namespace
