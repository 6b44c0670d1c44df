// Navigation costs. A visitor's whole path (five legs through a small house of four rooms off
// a corridor) should cost at most 20 us, so one leg must take a few; `vs_goal` is the measured
// time over that goal. The crowd of 1,000 agents steered by the navigation library, avoidance
// off, is the yardstick our own running system will be compared with.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <iterator>
#include <vector>

#include "engine/core/log.h"
#include "engine/nav/crowd_baseline.h"
#include "engine/nav/nav_mesh.h"
#include "engine/nav/nav_mesh_source.h"

namespace {

using engine::NavAreas;
using engine::NavMesh;
using engine::NavPath;
using engine::NavPathStatus;
using engine::NavSourceGeometry;
using engine::Vec3;

void AddBox(std::vector<NavSourceGeometry>& out, const Vec3& min, const Vec3& max, int area) {
  out.push_back(
      engine::MakeBoxGeometry(engine::Mat4(1.0f), (min + max) * 0.5f, max - min, false, area));
}

// 20 x 12 m: four rooms of 5 x 9 m in a row, each with a 1.2 m door onto a 3 m corridor
// along the north side.
std::vector<NavSourceGeometry> SmallHouse() {
  std::vector<NavSourceGeometry> g;
  AddBox(g, Vec3(0, -0.2f, 0), Vec3(20, 0, 12), NavAreas::kWalkable);
  const int wall = NavAreas::kNotWalkable;
  for (float x : {5.0f, 10.0f, 15.0f})
    AddBox(g, Vec3(x - 0.1f, 0, 0), Vec3(x + 0.1f, 2.5f, 9), wall);
  const float doorEdges[] = {0, 1.9f, 3.1f, 6.9f, 8.1f, 11.9f, 13.1f, 16.9f, 18.1f, 20};
  for (int i = 0; i < 10; i += 2)
    AddBox(g, Vec3(doorEdges[i], 0, 8.9f), Vec3(doorEdges[i + 1], 2.5f, 9.1f), wall);
  return g;
}

// The visitor's authored points: through every room, then out at the corridor's east end.
const Vec3 kVisitorPoints[] = {Vec3(2.5f, 0, 1),  Vec3(7.5f, 0, 4),   Vec3(12.5f, 0, 2),
                               Vec3(17.5f, 0, 5), Vec3(14, 0, 10.5f), Vec3(19.5f, 0, 11)};
const int kWalkable = NavAreas::Mask(NavAreas::kWalkable);

NavMesh& HouseMesh() {
  static NavMesh* mesh = [] {
    engine::Log::SetStderrEnabled(false);
    auto* m = new NavMesh();
    m->Build(SmallHouse(), {}, "Bench_SmallHouse");
    engine::Log::SetStderrEnabled(true);
    return m;
  }();
  return *mesh;
}

void BM_NavMesh_BuildSmallHouse(benchmark::State& state) {
  const std::vector<NavSourceGeometry> house = SmallHouse();
  engine::Log::SetStderrEnabled(false);
  NavMesh mesh;
  for (auto _ : state) benchmark::DoNotOptimize(mesh.Build(house, {}, "Bench_SmallHouse"));
  engine::Log::SetStderrEnabled(true);
  state.counters["polygons"] = mesh.PolygonCount();
}
BENCHMARK(BM_NavMesh_BuildSmallHouse)->Unit(benchmark::kMillisecond);

// One leg: from the first room into the second, out through one door and in at the next.
void BM_NavMesh_CalculatePathLeg(benchmark::State& state) {
  NavMesh& mesh = HouseMesh();
  NavPath path;
  path.corners.reserve(64);
  for (auto _ : state) {
    mesh.CalculatePath(kVisitorPoints[0], kVisitorPoints[1], kWalkable, path);
    benchmark::DoNotOptimize(path.corners.data());
  }
  if (path.status != NavPathStatus::Complete) state.SkipWithError("the leg found no path");
  state.counters["corners"] = static_cast<double>(path.corners.size());
}
BENCHMARK(BM_NavMesh_CalculatePathLeg)
    ->Repetitions(5)
    ->ReportAggregatesOnly(true)
    ->Unit(benchmark::kMicrosecond);

// A visitor's whole path, leg by leg, as the path provider asks for it.
void BM_NavMesh_VisitorPath(benchmark::State& state) {
  NavMesh& mesh = HouseMesh();
  NavPath leg;
  leg.corners.reserve(64);
  std::vector<Vec3> route;
  route.reserve(64);
  constexpr int kLegs = static_cast<int>(std::size(kVisitorPoints)) - 1;
  const auto begin = std::chrono::steady_clock::now();
  for (auto _ : state) {
    route.clear();
    for (int i = 0; i < kLegs; ++i) {
      if (mesh.CalculatePath(kVisitorPoints[i], kVisitorPoints[i + 1], kWalkable, leg) !=
          NavPathStatus::Complete)
        continue;
      for (const Vec3& c : leg.corners)
        if (route.empty() || route.back() != c) route.push_back(c);
    }
    benchmark::DoNotOptimize(route.data());
  }
  const double perPath =
      std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - begin).count() /
      static_cast<double>(std::max<benchmark::IterationCount>(state.iterations(), 1));
  int complete = 0;
  for (int i = 0; i < kLegs; ++i)
    complete += mesh.CalculatePath(kVisitorPoints[i], kVisitorPoints[i + 1], kWalkable, leg) ==
                NavPathStatus::Complete;
  if (complete != kLegs) state.SkipWithError("a leg of the visitor's path found no path");
  state.counters["legs"] = kLegs;
  state.counters["corners"] = static_cast<double>(route.size());
  state.counters["us_per_leg"] = perPath / kLegs;
  state.counters["vs_goal"] = perPath / 20.0;
}
BENCHMARK(BM_NavMesh_VisitorPath)
    ->Repetitions(5)
    ->ReportAggregatesOnly(true)
    ->Unit(benchmark::kMicrosecond);

// A 50 x 50 m hall with sixteen pillars; the agents start on a 1 m grid over its western
// half and each walks 24 m east.
void BM_CrowdBaseline_Update(benchmark::State& state) {
  const int count = static_cast<int>(state.range(0));
  std::vector<NavSourceGeometry> hall;
  AddBox(hall, Vec3(0, -0.2f, 0), Vec3(50, 0, 50), NavAreas::kWalkable);
  for (float x : {10.0f, 20.0f, 30.0f, 40.0f})
    for (float z : {10.0f, 20.0f, 30.0f, 40.0f})
      AddBox(hall, Vec3(x - 0.5f, 0, z - 0.5f), Vec3(x + 0.5f, 2.5f, z + 0.5f),
             NavAreas::kNotWalkable);
  engine::Log::SetStderrEnabled(false);
  NavMesh mesh;
  const bool built = mesh.Build(hall, {}, "Bench_Hall");
  engine::Log::SetStderrEnabled(true);
  if (!built) {
    state.SkipWithError("the hall gave no navigation mesh");
    return;
  }

  engine::nav::CrowdBaseline crowd(mesh, count);
  for (int i = 0; crowd.AgentCount() < count && i < 4 * count; ++i) {
    const Vec3 start(1.5f + static_cast<float>(i % 22), 0, 1.5f + static_cast<float>(i / 22));
    const int agent = crowd.AddAgent(start, 1.5f);
    if (agent >= 0) crowd.SetTarget(agent, start + Vec3(24, 0, 0));
  }
  if (crowd.AgentCount() < count) {
    state.SkipWithError("the hall did not take every agent");
    return;
  }
  // Let every path request through the crowd's queue before timing the steady walk.
  for (int i = 0; i < 100; ++i) crowd.Update(0.02f);
  for (auto _ : state) crowd.Update(0.02f);
  state.counters["agents"] = count;
  state.counters["per_agent"] =
      benchmark::Counter(static_cast<double>(state.iterations()) * count,
                         benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_CrowdBaseline_Update)
    ->Arg(1000)
    ->Iterations(500)
    ->Repetitions(3)
    ->ReportAggregatesOnly(true)
    ->Unit(benchmark::kMicrosecond);

}  // namespace
