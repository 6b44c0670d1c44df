// Cost of a house step while monsters hunt.
//
// - One physics step of a house with 30 hunting monsters and 300 running visitors (the
//   monsters' scanning and attack machines, trigger volumes, animators, the visitors'
//   machines and running) should take at most 1 ms on one core: BM_MonsterHouse_Step. Each
//   frame runs exactly one physics step, so the time per frame is the time per step.
// - The counters break the step down by layer (timed with markers hooked around the
//   engine's phases) and give, from the same run, the same house without monsters, so
//   `monsters_us` is what the hunting adds.
//
// The house: ten loops side by side, 30 visitors on each running laps around three monsters
// that stand on the loop's middle line, within reach of both sides. The 30 monsters are the
// seven seizing kinds in turn (BM_MonsterHouse_Step), or the plain sample grabber
// (BM_MonsterHouse_SampleStep, the baseline of the kinds' own machinery).
//
// It is a real hunt, no easier than the game's: visitors have the hit points of their
// template and die in each kind's way; the Impostor's stabbed survivors go on running limp,
// as the game has them. A wave keeps feeding the house, so each visitor that dies or is
// carried off is followed by a fresh one on its loop (made between frames, outside the
// step, as a wave's visitors are made before they run), and the dead lie where they fell
// until a wave's worth of newer dead has come: the ragdolls the solver sees are those of a
// running wave, not of an endless one. `deaths_per_step` says how hard the monsters work.
// `bare_*` counters are the same house without monsters, layer by layer.
//
// `drawn:1` is a house on screen, every animator posing its parts each step; `drawn:0` is
// the house as a headless run plays it, where the visitors' running limbs, which nobody
// sees and nothing touches, are posed only when a blow lets them go.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <climits>
#include <deque>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "engine/anim/animator_system.h"
#include "engine/core/engine.h"
#include "engine/core/log.h"
#include "engine/nav/nav_mesh_service.h"
#include "engine/nav/nav_mesh_source.h"
#include "engine/physics/physics.h"
#include "engine/resources/component_registry.h"
#include "engine/resources/resources.h"
#include "engine/resources/template.h"
#include "stage/house_interfaces.h"
#include "stage/monster/monster.h"
#include "stage/monster/monster_components.h"
#include "stage/monster/monster_manager.h"
#include "stage/monster/monster_pool.h"
#include "stage/stage_components.h"
#include "stage/visitor/running/path_drawer.h"
#include "stage/visitor/running/visitor_running_system.h"
#include "stage/visitor/visitor.h"
#include "stage/visitor/visitor_components.h"

namespace {

using Clock = std::chrono::steady_clock;
using engine::Vec3;

constexpr int kLoops = 10;
constexpr int kVisitorsPerLoop = 30;
constexpr int kMonstersPerLoop = 3;
constexpr float kLoopHalfWidth = 2.2f;
constexpr float kLoopHalfLength = 8.0f;
constexpr float kLoopSpacing = 9.0f;
// Long enough for the first dead to lie about and the Impostors' survivors to run limp.
constexpr int kWarmUpFrames = 300;
// Laps on a visitor's path: more than any visitor runs before the run ends (about three), and
// few enough that entering the run costs what a house's path of a dozen legs costs.
constexpr int kLaps = 12;

class AlwaysHunting final : public dusk::IStagePhaseProvider {
 public:
  bool IsHuntingPhase() const override { return true; }
};

// Where the time of one physics step goes.
enum Layer { kMachines, kRunning, kAnimators, kPhysics, kTriggers, kLayerCount };
const char* const kLayerNames[kLayerCount] = {"machines_us", "running_us", "animators_us",
                                              "physics_us", "triggers_us"};

struct Marks {
  Clock::time_point last;
  double sum[kLayerCount] = {};
  double steps = 0;
  void Lap(Layer layer) {
    const Clock::time_point now = Clock::now();
    sum[layer] += std::chrono::duration<double, std::micro>(now - last).count();
    last = now;
  }
};

// The first component stepped in each physics step: the step starts here.
class StepStart final : public engine::Component {
 public:
  Marks* marks = nullptr;
  void FixedUpdate() override {
    marks->last = Clock::now();
    marks->steps += 1;
  }
};

// The seizing kinds, floor kinds first; the wall kind hangs at head height facing the loop.
constexpr int kSeizingKinds[] = {1101, 1201, 1301, 1401, 1501, 1601, 2501};
constexpr int kWallKind = 2501;
constexpr int kSampleKind = 9001;

struct House {
  // `kinds` empty: no monsters.
  House(std::vector<int> kinds, bool drawn) : engine(Config()) {
    engine.Service<engine::AnimatorSystem>().SetPoseWritesWanted(drawn);
    const bool withMonsters = !kinds.empty();
    engine::Log::SetStderrEnabled(false);
    dusk::RegisterStageComponents(engine::ComponentRegistry::Global());
    dusk::RegisterVisitorComponents(engine::ComponentRegistry::Global());
    dusk::RegisterMonsterComponents(engine::ComponentRegistry::Global());
    engine.CreateObject("StepStart").AddComponent<StepStart>().marks = &marks;
    HookMarkers();

    const float width = kLoops * kLoopSpacing + 10;
    engine::GameObject& floor = engine.CreateObject("Floor");
    floor.SetLayer(engine::kLayerRoad);
    floor.transform().SetPosition(Vec3(width / 2 - 5, -0.5f, 0));
    floor.AddComponent<engine::BoxCollider>().SetSize(Vec3(width, 1, 40));
    floor.AddComponent<engine::NavMeshSource>().SetBox(Vec3(0, 0, 0), Vec3(width, 1, 40));
    engine.Service<engine::NavMeshService>().BuildForScene(engine.ActiveScene());
    running = std::make_unique<dusk::VisitorRunningSystem>(nullptr);

    std::optional<nlohmann::json> visitorJson =
        engine::Resources::LoadJson("Visitors/Visitor_Basic");
    visitorTemplate = std::make_unique<engine::Template>(*visitorJson, "bench visitor");

    pool.Initialize();
    for (int loop = 0; loop < kLoops; ++loop) {
      const float cx = static_cast<float>(loop) * kLoopSpacing;
      for (int k = 0; k < kVisitorsPerLoop; ++k) Spawn(loop, k);
      if (!withMonsters) continue;
      for (int m = 0; m < kMonstersPerLoop; ++m) {
        const int id = kinds[static_cast<size_t>(loop * kMonstersPerLoop + m) % kinds.size()];
        dusk::Monster* monster = manager.GetMonsterInstance(id);
        if (!monster) continue;
        const float z = -kLoopHalfLength + 2 + static_cast<float>(m) * (kLoopHalfLength - 2);
        if (id == kWallKind)
          monster->transform().SetPositionAndRotation(
              Vec3(cx - kLoopHalfWidth - 1.2f, 1.5f, z),
              glm::angleAxis(glm::half_pi<float>(), Vec3(0, 1, 0)));
        else
          monster->transform().SetPosition(Vec3(cx, 0, z));
        manager.Deploy(*monster);
        monsters.push_back(monster);
      }
    }
    engine.RunFrames(2);
    manager.StartHunting();
    for (int f = 0; f < kWarmUpFrames; ++f) Frame();  // into the steady hunt
    engine::Log::SetStderrEnabled(true);
  }

  // A visitor on `loop`, starting `k`/30 of the way round it and running many laps.
  void Spawn(int loop, int k) {
    const float cx = static_cast<float>(loop) * kLoopSpacing;
    const Vec3 corners[4] = {Vec3(cx + kLoopHalfWidth, 0, -kLoopHalfLength),
                             Vec3(cx + kLoopHalfWidth, 0, kLoopHalfLength),
                             Vec3(cx - kLoopHalfWidth, 0, kLoopHalfLength),
                             Vec3(cx - kLoopHalfWidth, 0, -kLoopHalfLength)};
    const float perimeter = 4 * (kLoopHalfWidth + kLoopHalfLength);
    const float along = perimeter * static_cast<float>(k) / kVisitorsPerLoop;
    int side = 0;
    float rest = along;
    while (side < 3) {
      const float len = glm::length(corners[(side + 1) % 4] - corners[side]);
      if (rest < len) break;
      rest -= len;
      ++side;
    }
    const Vec3 dir = glm::normalize(corners[(side + 1) % 4] - corners[side]);
    const Vec3 start = corners[side] + dir * rest;
    std::vector<Vec3> path;
    for (int lap = 0; lap < kLaps; ++lap)
      for (int c = 1; c <= 4; ++c) path.push_back(corners[(side + c) % 4]);
    engine::GameObject* obj =
        engine::Instantiate(*visitorTemplate, start, engine::QuatIdentity());
    auto& drawer = obj->AddComponent<dusk::PathDrawer>();
    drawer.OverridePath(std::move(path));
    auto* v = obj->GetComponent<dusk::Visitor>();
    v->SetPathDrawer(&drawer);
    v->Initialize();
    v->SetExitPoint(corners[side]);
    v->StartRunningImmediately();
    const size_t slot = static_cast<size_t>(loop * kVisitorsPerLoop + k);
    if (visitors.size() <= slot) visitors.resize(slot + 1);
    visitors[slot] = obj->GetHandle();
  }

  // Follows each dead or carried-off visitor with a fresh one; the oldest dead go once a
  // wave's worth of newer ones lie about. Returns how many were replaced.
  int Refill() {
    int replaced = 0;
    for (int slot = 0; slot < static_cast<int>(visitors.size()); ++slot) {
      engine::GameObject* obj = visitors[static_cast<size_t>(slot)].Get();
      const dusk::Visitor* v = obj ? obj->GetComponent<dusk::Visitor>() : nullptr;
      if (v && obj->ActiveInHierarchy() && v->IsAlive()) continue;
      if (obj) dead.push_back(obj->GetHandle());
      Spawn(slot / kVisitorsPerLoop, slot % kVisitorsPerLoop);
      ++replaced;
    }
    while (dead.size() > static_cast<size_t>(kLoops * kVisitorsPerLoop)) {
      if (engine::GameObject* obj = dead.front().Get()) engine::Destroy(*obj);
      dead.pop_front();
    }
    return replaced;
  }

  // One frame and the wave's refill after it; returns how many visitors were replaced.
  int Frame() {
    engine.Frame();
    return Refill();
  }

  static engine::EngineConfig Config() {
    engine::EngineConfig c;
    c.targetFrameRate = 50;  // one frame, one physics step
    return c;
  }

  void HookMarkers() {
    using engine::Phase;
    constexpr int animators = engine::AnimatorSystem::kSystemOrder;
    engine.AddSystem(
        Phase::FixedStep, [this] { marks.Lap(kMachines); }, INT_MIN);
    engine.AddSystem(
        Phase::FixedStep, [this] { marks.Lap(kRunning); }, animators - 1);
    engine.AddSystem(
        Phase::FixedStep, [this] { marks.Lap(kAnimators); }, animators + 1);
    engine.AddSystem(
        Phase::PhysicsStep, [this] { marks.Lap(kRunning); }, INT_MIN);
    engine.AddSystem(
        Phase::PhysicsStep, [this] { marks.Lap(kPhysics); }, INT_MAX);
    engine.AddSystem(
        Phase::AfterPhysics, [this] { marks.Lap(kTriggers); }, INT_MAX);
  }

  int Hunting() const {
    int n = 0;
    for (const dusk::Monster* m : monsters) n += m->IsInHunting();
    return n;
  }
  // Dynamic bodies (falling limbs) the solver still moves, all that are simulated, and the
  // fallen bodies' bones laid to rest (taken out of the simulation where they lie).
  struct Bodies {
    int awake = 0;
    int dynamic = 0;
    int atRest = 0;
  };
  static void CountBodies(const engine::GameObject& obj, Bodies& out) {
    for (const engine::Rigidbody* rb : obj.GetComponentsInChildren<engine::Rigidbody>()) {
      if (!rb->IsActiveAndEnabled()) {
        out.atRest += !rb->IsKinematic();
        continue;
      }
      if (rb->IsKinematic()) continue;
      ++out.dynamic;
      out.awake += !rb->IsSleeping();
    }
  }
  Bodies AllBodies() const {
    Bodies b;
    for (const engine::Transform* root : engine.ActiveScene().RootObjects())
      CountBodies(root->gameObject(), b);
    return b;
  }
  Bodies DeadBodies() const {
    Bodies b;
    for (const auto& h : dead)
      if (const engine::GameObject* obj = h.Get()) CountBodies(*obj, b);
    return b;
  }
  int Running() const {
    int n = 0;
    for (const engine::Handle<engine::GameObject>& h : visitors) {
      const engine::GameObject* obj = h.Get();
      const dusk::Visitor* v = obj ? obj->GetComponent<dusk::Visitor>() : nullptr;
      n += v && v->IsInRunningState();
    }
    return n;
  }

  engine::Engine engine;
  Marks marks;
  std::unique_ptr<dusk::VisitorRunningSystem> running;
  AlwaysHunting phase;
  dusk::MonsterPool pool;
  dusk::MonsterManager manager{pool, nullptr, phase};
  std::unique_ptr<engine::Template> visitorTemplate;
  std::vector<engine::Handle<engine::GameObject>> visitors;  // one per place on a loop
  std::deque<engine::Handle<engine::GameObject>> dead;       // oldest first
  std::vector<dusk::Monster*> monsters;
};

struct Run {
  double frameUs = 0;   // per frame, the wave's refill left out
  double refillUs = 0;  // per frame
  int replaced = 0;
};

Run RunFrames(House& house, int frames) {
  Run run;
  for (int f = 0; f < frames; ++f) {
    const auto begin = Clock::now();
    house.engine.Frame();
    const auto stepped = Clock::now();
    run.replaced += house.Refill();
    run.frameUs += std::chrono::duration<double, std::micro>(stepped - begin).count();
    run.refillUs += std::chrono::duration<double, std::micro>(Clock::now() - stepped).count();
  }
  run.frameUs /= std::max(frames, 1);
  run.refillUs /= std::max(frames, 1);
  return run;
}

void RunMonsterHouse(benchmark::State& state, const std::vector<int>& kinds) {
  const bool drawn = state.range(0) != 0;
  House bare({}, drawn);
  bare.marks = Marks{};
  const double bareUs = RunFrames(bare, 300).frameUs;
  const double bareSteps = std::max(bare.marks.steps, 1.0);
  for (int l = 0; l < kLayerCount; ++l)
    state.counters[std::string("bare_") + kLayerNames[l]] = bare.marks.sum[l] / bareSteps;
  House house(kinds, drawn);
  if (house.Hunting() != kLoops * kMonstersPerLoop) {
    state.SkipWithError("not every monster is hunting");
    return;
  }
  house.marks = Marks{};
  int64_t frames = 0;
  double frameUs = 0;
  double refillUs = 0;
  int replaced = 0;
  for (auto _ : state) {
    const Run run = RunFrames(house, 1);
    frameUs += run.frameUs;
    refillUs += run.refillUs;
    replaced += run.replaced;
    ++frames;
  }
  const double n = static_cast<double>(std::max<int64_t>(frames, 1));
  const double totalUs = frameUs / n;
  const double steps = std::max(house.marks.steps, 1.0);
  double stepUs = 0;
  for (int l = 0; l < kLayerCount; ++l) {
    state.counters[kLayerNames[l]] = house.marks.sum[l] / steps;
    stepUs += house.marks.sum[l] / steps;
  }
  state.counters["step_us"] = stepUs;
  state.counters["frame_rest_us"] = totalUs - stepUs * steps / n;
  state.counters["frame_us"] = totalUs;
  state.counters["refill_us"] = refillUs / n;
  state.counters["no_monsters_us"] = bareUs;
  state.counters["monsters_us"] = totalUs - bareUs;
  state.counters["vs_goal"] = stepUs / 1000.0;
  state.counters["steps_per_frame"] = steps / n;
  state.counters["deaths_per_step"] = replaced / steps;
  state.counters["monsters"] = static_cast<double>(house.monsters.size());
  state.counters["visitors_running"] = static_cast<double>(house.Running());
  state.counters["dead_lying"] = static_cast<double>(house.dead.size());
  const House::Bodies bodies = house.AllBodies();
  state.counters["bodies_awake"] = bodies.awake;
  state.counters["bodies_dynamic"] = bodies.dynamic;
  state.counters["bodies_at_rest"] = bodies.atRest;
  state.counters["world_colliders"] = house.engine.Service<engine::PhysicsWorld>().ColliderCount();
  state.counters["world_bodies"] = house.engine.Service<engine::PhysicsWorld>().BodyCount();
  state.counters["bare_world_colliders"] =
      bare.engine.Service<engine::PhysicsWorld>().ColliderCount();
  state.counters["bare_world_bodies"] = bare.engine.Service<engine::PhysicsWorld>().BodyCount();
  state.counters["dead_bodies_awake"] = house.DeadBodies().awake;
}
void BM_MonsterHouse_Step(benchmark::State& state) {
  RunMonsterHouse(state, std::vector<int>(std::begin(kSeizingKinds), std::end(kSeizingKinds)));
}
void BM_MonsterHouse_SampleStep(benchmark::State& state) { RunMonsterHouse(state, {kSampleKind}); }
BENCHMARK(BM_MonsterHouse_Step)
    ->ArgName("drawn")
    ->Arg(1)
    ->Arg(0)
    ->Iterations(1000)
    ->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_MonsterHouse_SampleStep)
    ->ArgName("drawn")
    ->Arg(1)
    ->Arg(0)
    ->Iterations(1000)
    ->Unit(benchmark::kMicrosecond);

}  // namespace
