// Costs of running visitors.
//
// - One physics step of the running system over 1,000 running visitors should take at most
//   0.25 ms on one core. BM_VisitorRunning_Step measures the step the game runs (grid
//   separation) and, in the same run over the same crowd, the plain pairwise separation and
//   the navigation library's crowd (avoidance off) with as many agents; the counters give
//   the three times and the ratios.
// - From 100 to 10,000 visitors the step should grow no faster than linearly:
//   BM_VisitorRunning_Scaling fits time = c * n^k and prints k as `exponent` (and the same with
//   the work per visitor held equal as `exponent_same_work`).
// - A visitor's whole path on the test house (thinning plus every leg) should take at most
//   20 us at the median: BM_VisitorPath_TestHouse.
// - BM_VisitorRunningSystem_GameTick is the whole tick the game runs over 1,000 visitor
//   objects: the passes and the copying of the visitors in and out (`tick_us`, `passes_us`,
//   `copying_us`).
//
// The crowd: visitors scattered evenly (about one per 2.25 square units, a handful within
// pushing distance of each) each running laps of a small square around where it started, so
// the crowd keeps its density for as long as the benchmark runs.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "engine/core/engine.h"
#include "engine/core/log.h"
#include "engine/nav/crowd_baseline.h"
#include "engine/nav/nav_mesh.h"
#include "engine/nav/nav_mesh_service.h"
#include "engine/nav/nav_mesh_source.h"
#include "engine/resources/component_registry.h"
#include "engine/resources/template.h"
#include "stage/stage_components.h"
#include "stage/visitor/running/path_components.h"
#include "stage/visitor/running/path_drawer.h"
#include "stage/visitor/running/path_provider.h"
#include "stage/visitor/running/running_crowd.h"
#include "stage/visitor/running/visitor_running_system.h"
#include "stage/visitor/visitor.h"
#include "stage/visitor/visitor_components.h"

namespace {

using dusk::RunningCrowd;
using engine::Vec3;
using Clock = std::chrono::steady_clock;

constexpr float kStep = 0.02f;
constexpr float kSpacing = 1.5f;  // one visitor per kSpacing^2 square units
constexpr float kLap = 6.0f;      // side of each visitor's square

float Side(size_t count) { return kSpacing * std::sqrt(static_cast<float>(count)); }

// A crowd of `count` visitors ready to step, with the laps they run.
struct Crowd {
  explicit Crowd(size_t count, RunningCrowd::Separation separation)
      : crowd(dusk::VisitorRunningSystem::SEED) {
    crowd.SetSeparation(separation);
    engine::RandomGenerator random(42);
    const float side = Side(count);
    laps.resize(count);
    RunningCrowd::Arrays& a = crowd.Data();
    a.Resize(count);
    for (size_t k = 0; k < count; ++k) {
      const Vec3 p(random.Range(0.0f, side), 0, random.Range(0.0f, side));
      const float h = kLap / 2;
      laps[k] = {p + Vec3(h, 0, -h), p + Vec3(h, 0, h), p + Vec3(-h, 0, h), p + Vec3(-h, 0, -h),
                 p + Vec3(h, 0, -h)};
      a.position[k] = p;
      a.speed[k] = random.Range(3.0f, 4.0f);
      a.bonus[k] = Vec3(0, 0, 0);
      a.path[k] = laps[k].data();
      a.pathCount[k] = static_cast<int32_t>(laps[k].size());
      a.pathIndex[k] = 0;
      a.arrivedDistance[k] = 0.5f;
    }
  }

  // One physics step; a visitor at the end of its lap starts the next one, as a visitor
  // leaving the list would be replaced by one joining it.
  void Step() {
    crowd.Step(kStep);
    RunningCrowd::Arrays& a = crowd.Data();
    for (size_t k = 0; k < a.Size(); ++k)
      if (a.finished[k]) a.pathIndex[k] = 1;
  }

  RunningCrowd crowd;
  std::vector<std::vector<Vec3>> laps;
};

// Median of `samples` timings of `steps` steps each, in microseconds per step.
template <class F>
double MedianMicros(F&& stepOnce, int samples, int steps) {
  std::vector<double> t;
  for (int s = 0; s < samples; ++s) {
    const auto begin = Clock::now();
    for (int i = 0; i < steps; ++i) stepOnce();
    t.push_back(std::chrono::duration<double, std::micro>(Clock::now() - begin).count() / steps);
  }
  std::nth_element(t.begin(), t.begin() + static_cast<long>(t.size() / 2), t.end());
  return t[t.size() / 2];
}

// The navigation library's crowd on a bare floor under the same visitors, each walking 20 m
// east (they are still on their way when the timing ends). Null when it cannot be built.
struct Baseline {
  explicit Baseline(const Crowd& visitors) {
    const size_t count = visitors.laps.size();
    const float side = Side(count) + 2 * kLap + 30;
    engine::Log::SetStderrEnabled(false);
    built = mesh.Build(
        {engine::MakeBoxGeometry(engine::Mat4(1.0f), Vec3(side / 2 - kLap, -0.1f, side / 2 - kLap),
                                 Vec3(side, 0.2f, side), false, engine::NavAreas::kWalkable)},
        {}, "Bench_Floor");
    engine::Log::SetStderrEnabled(true);
    if (!built) return;
    crowd = std::make_unique<engine::nav::CrowdBaseline>(mesh, static_cast<int>(count));
    const RunningCrowd::Arrays& a = visitors.crowd.Data();
    for (size_t k = 0; k < count; ++k) {
      const int agent = crowd->AddAgent(a.position[k], a.speed[k]);
      if (agent >= 0) crowd->SetTarget(agent, a.position[k] + Vec3(20, 0, 0));
    }
    built = crowd->AgentCount() == static_cast<int>(count);
    // Let every path request through the crowd's queue before timing the steady walk.
    for (int i = 0; built && i < 20; ++i) crowd->Update(kStep);
  }
  engine::NavMesh mesh;
  std::unique_ptr<engine::nav::CrowdBaseline> crowd;
  bool built = false;
};

void BM_VisitorRunning_Step(benchmark::State& state) {
  const auto count = static_cast<size_t>(state.range(0));
  Crowd grid(count, RunningCrowd::Separation::Grid);
  Crowd pairwise(count, RunningCrowd::Separation::Pairwise);
  // Into the steady crowd first: the scattered start pushes more than the walk does.
  for (int i = 0; i < 50; ++i) {
    grid.Step();
    pairwise.Step();
  }
  const double pairwiseUs = MedianMicros([&] { pairwise.Step(); }, 5, 10);
  Baseline baseline(grid);
  double crowdUs = 0;
  if (baseline.built) crowdUs = MedianMicros([&] { baseline.crowd->Update(kStep); }, 5, 20);

  uint64_t pairs = 0;
  for (auto _ : state) {
    grid.Step();
    pairs += grid.crowd.PairsVisited();
    benchmark::DoNotOptimize(grid.crowd.Data().position.data());
  }
  const double gridUs = MedianMicros([&] { grid.Step(); }, 9, 50);
  state.counters["visitors"] = static_cast<double>(count);
  state.counters["grid_us"] = gridUs;
  state.counters["pairwise_us"] = pairwiseUs;
  state.counters["pairwise_over_grid"] = pairwiseUs / gridUs;
  state.counters["vs_goal"] = gridUs / 250.0;
  state.counters["pairs_per_step"] =
      static_cast<double>(pairs) / static_cast<double>(std::max<int64_t>(state.iterations(), 1));
  if (baseline.built) {
    state.counters["detour_crowd_us"] = crowdUs;
    state.counters["detour_over_grid"] = crowdUs / gridUs;
  } else {
    state.SkipWithError("the navigation library's crowd could not be built");
  }
}
BENCHMARK(BM_VisitorRunning_Step)->Arg(1000)->Unit(benchmark::kMicrosecond);

void BM_VisitorRunning_Pairwise(benchmark::State& state) {
  Crowd pairwise(static_cast<size_t>(state.range(0)), RunningCrowd::Separation::Pairwise);
  for (int i = 0; i < 50; ++i) pairwise.Step();
  for (auto _ : state) {
    pairwise.Step();
    benchmark::DoNotOptimize(pairwise.crowd.Data().position.data());
  }
}
BENCHMARK(BM_VisitorRunning_Pairwise)->Arg(1000)->Unit(benchmark::kMicrosecond);

// Least squares on log y = log c + k log x; returns k.
double FittedExponent(const std::vector<size_t>& xs, const std::vector<double>& ys) {
  double sx = 0, sy = 0, sxx = 0, sxy = 0;
  const double m = static_cast<double>(xs.size());
  for (size_t i = 0; i < xs.size(); ++i) {
    const double x = std::log(static_cast<double>(xs[i]));
    const double y = std::log(ys[i]);
    sx += x;
    sy += y;
    sxx += x * x;
    sxy += x * y;
  }
  return (m * sxy - sx * sy) / (m * sxx - sx * sx);
}

// The grid step from 100 to 10,000 visitors; the last line fits the exponent over all sizes.
// A small crowd has more of its visitors at its edge, with fewer neighbours to push, so the
// pushing work per visitor grows a little with the crowd: `pairs_exponent` fits the pairs
// compared, and `exponent_same_work` is the exponent with the time taken per pair compared,
// that is, for crowds in which every visitor has as many neighbours.
void BM_VisitorRunning_Scaling(benchmark::State& state) {
  const std::vector<size_t> sizes = {100, 300, 1000, 3000, 10000};
  std::vector<double> micros;
  std::vector<double> pairs;
  for (auto _ : state) {
    micros.clear();
    pairs.clear();
    for (size_t n : sizes) {
      Crowd crowd(n, RunningCrowd::Separation::Grid);
      for (int i = 0; i < 30; ++i) crowd.Step();
      micros.push_back(MedianMicros([&] { crowd.Step(); }, 7, n >= 3000 ? 5 : 30));
      pairs.push_back(static_cast<double>(crowd.crowd.PairsVisited()));
    }
  }
  std::vector<double> microsPerPair;
  for (size_t i = 0; i < sizes.size(); ++i) {
    state.counters["us_at_" + std::to_string(sizes[i])] = micros[i];
    state.counters["ns_per_visitor_at_" + std::to_string(sizes[i])] =
        micros[i] * 1000.0 / static_cast<double>(sizes[i]);
    state.counters["pairs_per_visitor_at_" + std::to_string(sizes[i])] =
        pairs[i] / static_cast<double>(sizes[i]);
    microsPerPair.push_back(micros[i] / std::max(pairs[i], 1.0));
  }
  state.counters["exponent"] = FittedExponent(sizes, micros);
  state.counters["pairs_exponent"] = FittedExponent(sizes, pairs);
  state.counters["exponent_same_work"] = FittedExponent(sizes, microsPerPair) + 1;
}
BENCHMARK(BM_VisitorRunning_Scaling)->Iterations(3)->Unit(benchmark::kMillisecond);

// The same step as the game takes it, over 1,000 visitor objects running in a scene: their
// running states copied into the arrays, the passes, and the results written back to their
// transforms. The difference to BM_VisitorRunning_Step is what the copying costs.
void BM_VisitorRunningSystem_GameTick(benchmark::State& state) {
  const auto count = static_cast<size_t>(state.range(0));
  engine::Log::SetStderrEnabled(false);
  engine::Engine engine;
  dusk::RegisterStageComponents(engine::ComponentRegistry::Global());
  dusk::RegisterVisitorComponents(engine::ComponentRegistry::Global());
  engine::Scene& scene = engine.CreateScene("Bench_Running");
  engine.SetActiveScene(scene);
  const float side = Side(count);
  nlohmann::json content = nlohmann::json::array();
  content.push_back(
      {{"name", "Floor"},
       {"transform", {{"position", {side / 2, -0.1f, side / 2}}}},
       {"components",
        {{{"type", "NavMeshSource"},
          {"fields", {{"size", {side + 2 * kLap + 2, 0.2f, side + 2 * kLap + 2}}}}}}}});
  // Visitors in groups, as waves hold them; each runs laps of its own square (the drawer's
  // corners sit where thinning keeps them).
  engine::RandomGenerator random(42);
  const size_t groupSize = 25;
  for (size_t g = 0; g * groupSize < count; ++g) {
    nlohmann::json group = {{"name", "Group" + std::to_string(g)},
                            {"children", nlohmann::json::array()}};
    for (size_t k = g * groupSize; k < std::min(count, (g + 1) * groupSize); ++k) {
      const Vec3 p(random.Range(0.0f, side), 0, random.Range(0.0f, side));
      const float h = kLap / 2;
      const Vec3 corners[] = {p + Vec3(h, 0, -h), p + Vec3(h, 0, h), p + Vec3(-h, 0, h),
                              p + Vec3(-h, 0, -h)};
      nlohmann::json points = nlohmann::json::array();
      for (int lap = 0; lap < 3; ++lap)
        for (const Vec3& c : corners)
          for (int i = 0; i < 3; ++i) points.push_back({c.x, c.y, c.z});
      const std::string name = "V" + std::to_string(k);
      group["children"].push_back(
          {{"name", name},
           {"tag", "Visitor"},
           {"transform", {{"position", {p.x, p.y, p.z}}}},
           {"components",
            {{{"type", "VisitorHP"}, {"id", name + "_hp"}, {"fields", {{"hpMax", 3}}}},
             {{"type", "PathDrawer"}, {"id", name + "_route"}, {"fields", {{"path", points}}}},
             {{"type", "Visitor"},
              {"fields",
               {{"hp", {{"ref", name + "_hp"}}}, {"pathDrawer", {{"ref", name + "_route"}}}}}}}}});
    }
    content.push_back(group);
  }
  engine::LoadSceneContentJson(scene, content, "running bench");
  engine.Service<engine::NavMeshService>().BuildForScene(scene);
  std::vector<dusk::Visitor*> visitors;
  scene.FindObjectsOfType(visitors);
  dusk::VisitorRunningSystem system(nullptr, /*hookIntoEngine=*/false);
  for (dusk::Visitor* v : visitors) {
    v->Initialize();
    v->SetExitPoint(Vec3(side + kLap, 0, side / 2));
    v->StartRunningImmediately();
  }
  engine.RunFrames(3);
  engine::Log::SetStderrEnabled(true);
  if (dusk::VisitorRunningSystem::Runnings().size() != count) {
    state.SkipWithError("not every visitor is running");
    return;
  }
  for (int i = 0; i < 20; ++i) system.FixedTick();
  for (auto _ : state) system.FixedTick();
  // The same crowd, arrays only: what is left of the tick is the copying in and out.
  const double tickUs = MedianMicros([&] { system.FixedTick(); }, 9, 30);
  RunningCrowd arrays = system.Crowd();
  const double crowdUs = MedianMicros([&] { arrays.Step(kStep); }, 9, 30);
  state.counters["visitors"] = static_cast<double>(count);
  state.counters["tick_us"] = tickUs;
  state.counters["passes_us"] = crowdUs;
  state.counters["copying_us"] = tickUs - crowdUs;
  state.counters["pairs_per_step"] = static_cast<double>(arrays.PairsVisited());
  state.counters["vs_goal"] = tickUs / 250.0;
}
BENCHMARK(BM_VisitorRunningSystem_GameTick)
    ->Arg(1000)
    ->Iterations(300)
    ->Unit(benchmark::kMicrosecond);

// Every path drawer of the test house, as a visitor's provider computes it: thinning, framing
// and every leg through the house's navigation mesh.
void BM_VisitorPath_TestHouse(benchmark::State& state) {
  engine::Log::SetStderrEnabled(false);
  engine::Engine engine;
  dusk::RegisterStageComponents(engine::ComponentRegistry::Global());
  dusk::RegisterVisitorComponents(engine::ComponentRegistry::Global());
  engine::Scene& scene = engine.CreateScene("House_Test");
  engine.SetActiveScene(scene);
  engine::LoadSceneContent(scene, "House_Test");
  engine::NavMesh& mesh = engine.Service<engine::NavMeshService>().Mesh();
  engine.Service<engine::NavMeshService>().BuildForScene(scene);
  engine::Log::SetStderrEnabled(true);
  std::vector<dusk::PathDrawer*> drawers;
  scene.FindObjectsOfType(drawers, true);
  // Every path ends at the house's exit floor point.
  engine::GameObject* bottom = scene.Find("HouseRoot/Exit/Bottom");
  if (!mesh.HasMesh() || drawers.empty() || !bottom) {
    state.SkipWithError("the test house has no navigation mesh, path drawers or exit");
    return;
  }
  const Vec3 exit = bottom->transform().Position();

  std::vector<double> nanos;
  nanos.reserve(1 << 16);
  size_t corners = 0;
  size_t d = 0;
  for (auto _ : state) {
    dusk::PathProvider provider(drawers[d]);
    provider.SetExitPoint(exit);
    const auto begin = Clock::now();
    const std::vector<Vec3>& path = provider.GetPath(mesh);
    const auto end = Clock::now();
    benchmark::DoNotOptimize(path.data());
    corners = path.size();
    if (nanos.size() < nanos.capacity())
      nanos.push_back(std::chrono::duration<double, std::nano>(end - begin).count());
    d = (d + 1) % drawers.size();
  }
  std::nth_element(nanos.begin(), nanos.begin() + static_cast<long>(nanos.size() / 2), nanos.end());
  const double p50 = nanos.empty() ? 0 : nanos[nanos.size() / 2] / 1000.0;
  state.counters["drawers"] = static_cast<double>(drawers.size());
  state.counters["corners_last"] = static_cast<double>(corners);
  state.counters["path_p50_us"] = p50;
  state.counters["vs_goal"] = p50 / 20.0;
}
BENCHMARK(BM_VisitorPath_TestHouse)->Unit(benchmark::kMicrosecond);

}  // namespace
