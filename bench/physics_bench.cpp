// Cost of one physics step in a busy house: 300 visitors (kinematic capsules moved by their
// transforms, as the running system moves them) walking through 20 trigger volumes, with 30
// sphere overlap tests per step from the monsters. The figure to watch is the time per
// iteration of BM_PhysicsStep_Visitors (one iteration is one physics step); the moves-only
// run is the baseline of the same scene without physics, and the ratio counter compares the
// two in the same process. With nothing dynamic in the house a step needs no solver; the
// ragdoll run keeps a dozen fallen visitors lying about, so every step runs it too.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cmath>
#include <vector>

#include "engine/core/engine.h"
#include "engine/physics/physics.h"

namespace {

using namespace engine;

constexpr int kVisitors = 300;
constexpr int kTriggers = 20;
constexpr int kQueries = 30;

class Counter final : public Component, public ITriggerListener {
 public:
  void OnTriggerEnter(Collider&) override { ++*enters; }
  void OnTriggerExit(Collider&) override { ++*exits; }
  int64_t* enters = nullptr;
  int64_t* exits = nullptr;
};

// Moves every visitor along its lane each step and runs the monsters' overlap tests.
class Crowd final : public Component {
 public:
  void FixedUpdate() override {
    const double t = gameObject().GetEngine().Time().fixedTime;
    for (size_t i = 0; i < visitors.size(); ++i) {
      const float lane = static_cast<float>(i % 30) - 15.0f;
      const float phase = static_cast<float>(i) * 0.37f;
      const float x = 18.0f * static_cast<float>(std::sin(0.4 * t + phase));
      visitors[i]->SetPosition({x, 1.0f, lane});
    }
    if (!queries) return;
    for (int q = 0; q < kQueries; ++q) {
      const float a = static_cast<float>(q) * 0.21f;
      const Vec3 monster{12.0f * std::cos(a), 1.0f, 12.0f * std::sin(a)};
      hits += world->OverlapSphere(monster, 2.5f, found, 10, LayerMask::Of(kLayerVisitor));
    }
  }
  std::vector<Transform*> visitors;
  PhysicsWorld* world = nullptr;
  bool queries = false;
  int64_t hits = 0;
  Collider* found[10] = {};
};

struct House {
  House(bool physics, bool queries, int ragdolls = 0) : engine(Config()) {
    GameObject& crowdObject = engine.CreateObject("Crowd");
    crowd = &crowdObject.AddComponent<Crowd>();
    if (physics) {
      crowd->world = &engine.Service<PhysicsWorld>();
      crowd->queries = queries;
      GameObject& floor = engine.CreateObject("Floor");
      floor.SetLayer(kLayerRoad);
      floor.transform().SetPosition({0, -0.5f, 0});
      floor.AddComponent<BoxCollider>().SetSize({60, 1, 60});
      for (int i = 0; i < kTriggers; ++i) {
        GameObject& g = engine.CreateObject("Reach");
        g.transform().SetPosition({static_cast<float>(i % 5) * 7.0f - 14.0f, 1.0f,
                                   static_cast<float>(i / 5) * 7.0f - 10.5f});
        auto& box = g.AddComponent<BoxCollider>();
        box.SetSize({3, 2, 3});
        box.SetIsTrigger(true);
        auto& c = g.AddComponent<Counter>();
        c.enters = &enters;
        c.exits = &exits;
      }
      for (int i = 0; i < ragdolls; ++i) {
        const float z = static_cast<float>(i) * 2.0f - 12.0f;
        GameObject& torso = engine.CreateObject("Torso");
        torso.transform().SetPosition({25, 0.3f, z});
        torso.AddComponent<BoxCollider>().SetSize({0.6f, 0.6f, 0.3f});
        auto& torsoBody = torso.AddComponent<Rigidbody>();
        GameObject& leg = engine.CreateObject("Leg");
        leg.transform().SetPosition({25.8f, 0.15f, z});
        leg.AddComponent<CapsuleCollider>().SetDirection(0);
        leg.AddComponent<Rigidbody>();
        auto& joint = leg.AddComponent<CharacterJoint>();
        joint.SetConnectedBody(&torsoBody);
        joint.SetAnchor({-0.45f, 0, 0});
      }
    }
    for (int i = 0; i < kVisitors; ++i) {
      GameObject& v = engine.CreateObject("Visitor");
      v.SetTag("Visitor");
      v.SetLayer(kLayerVisitor);
      if (physics) {
        auto& capsule = v.AddComponent<CapsuleCollider>();
        capsule.SetRadius(0.3f);
        capsule.SetHeight(1.8f);
        auto& rb = v.AddComponent<Rigidbody>();
        rb.SetIsKinematic(true);
        rb.SetUseGravity(false);
      }
      crowd->visitors.push_back(&v.transform());
    }
    engine.RunFrames(10);  // starts, first placement, the first overlaps
    enters = exits = 0;
    crowd->hits = 0;
  }
  static EngineConfig Config() {
    EngineConfig c;
    c.targetFrameRate = 50;  // one frame, one physics step
    return c;
  }
  Engine engine;
  Crowd* crowd = nullptr;
  int64_t enters = 0;
  int64_t exits = 0;
};

double g_baselineNs = 0;

void Report(benchmark::State& state, House& house) {
  const double steps = static_cast<double>(state.iterations());
  state.counters["enters_per_step"] = static_cast<double>(house.enters) / steps;
  state.counters["exits_per_step"] = static_cast<double>(house.exits) / steps;
  state.counters["overlap_hits_per_step"] = static_cast<double>(house.crowd->hits) / steps;
}

void BM_PhysicsStep_VisitorMovesOnly(benchmark::State& state) {
  House house(false, false);
  for (auto _ : state) house.engine.Frame();
}
BENCHMARK(BM_PhysicsStep_VisitorMovesOnly)->Unit(benchmark::kMicrosecond);

void BM_PhysicsStep_VisitorsAndTriggers(benchmark::State& state) {
  House house(true, false);
  for (auto _ : state) house.engine.Frame();
  Report(state, house);
}
BENCHMARK(BM_PhysicsStep_VisitorsAndTriggers)->Unit(benchmark::kMicrosecond);

void BM_PhysicsStep_Visitors(benchmark::State& state) {
  // The baseline first, timed here so that the ratio compares runs of the same process.
  {
    House baseline(false, false);
    const auto start = std::chrono::steady_clock::now();
    for (int i = 0; i < 500; ++i) baseline.engine.Frame();
    g_baselineNs =
        std::chrono::duration<double, std::nano>(std::chrono::steady_clock::now() - start).count() /
        500;
  }
  House house(true, true);
  const auto start = std::chrono::steady_clock::now();
  for (auto _ : state) house.engine.Frame();
  const double ns =
      std::chrono::duration<double, std::nano>(std::chrono::steady_clock::now() - start).count() /
      static_cast<double>(state.iterations());
  Report(state, house);
  state.counters["us_per_step"] = ns / 1000.0;
  state.counters["ratio_to_moves_only"] = g_baselineNs > 0 ? ns / g_baselineNs : 0;
}
BENCHMARK(BM_PhysicsStep_Visitors)->Unit(benchmark::kMicrosecond);

void BM_PhysicsStep_VisitorsWithRagdolls(benchmark::State& state) {
  House house(true, true, 12);
  for (auto _ : state) house.engine.Frame();
  Report(state, house);
}
BENCHMARK(BM_PhysicsStep_VisitorsWithRagdolls)->Unit(benchmark::kMicrosecond);

}  // namespace
