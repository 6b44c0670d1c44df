// The renderer's own cost per frame, apart from the GPU: collecting, culling and sorting a
// house's worth of work, stepping particles, laying out labels, and (where a GL context can
// be had) one whole offscreen frame. The draw list is compared with the bare scan of the
// scenes that a renderer without its enabled lists would need before doing any work.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <deque>
#include <memory>
#include <string>
#include <vector>

#include "cards/dragpoint/drag_point.h"
#include "engine/core/engine.h"
#include "engine/core/process_stats.h"
#include "engine/render/camera.h"
#include "engine/render/components.h"
#include "engine/render/font.h"
#include "engine/render/particles.h"
#include "engine/render/renderer.h"
#include "engine/render/text_mesh.h"
#include "engine/resources/component_registry.h"
#include "engine/resources/resources.h"
#include "engine/resources/template.h"
#include "engine/ui/canvas.h"
#include "engine/ui/graphic.h"
#include "engine/ui/rect_transform.h"
#include "engine/ui/text.h"
#include "engine/nav/nav_mesh_service.h"
#include "engine/physics/rigidbody.h"
#include "stage/environment/light_controller.h"
#include "stage/house_interfaces.h"
#include "stage/monster/monster.h"
#include "stage/monster/monster_manager.h"
#include "stage/monster/monster_pool.h"
#include "stage/visitor/running/house_running_services.h"
#include "stage/visitor/running/path_drawer.h"
#include "stage/visitor/visitor.h"
#include "stage/visitor/visitor_body_controller.h"
#include "stage/wave/exit_trigger.h"
#include "stage/stage_components.h"
#include "stage/testing/test_visitor_killer.h"

namespace {

using namespace engine;
using namespace engine::render;

// A grid of boxes and spheres around the camera (about half of them out of view), wall
// sprites, a few effects and labels, under a sun.
void BuildScene(Engine& e, int meshes) {
  GameObject& cam = e.CreateObject("Camera");
  cam.transform().SetPosition({0, 8, -14});
  cam.transform().LookAt({0, 0, 0});
  cam.AddComponent<Camera>();
  e.CreateObject("Sun").AddComponent<Light>().transform().SetEulerAngles({50, -30, 0});
  const int side = 1 + static_cast<int>(std::sqrt(static_cast<float>(meshes)));
  for (int i = 0; i < meshes; ++i) {
    GameObject& obj = e.CreateObject("Mesh");
    obj.transform().SetPosition({static_cast<float>(i % side - side / 2) * 1.5f, 0,
                                 static_cast<float>(i / side - side / 2) * 1.5f});
    obj.AddComponent<MeshFilter>().SetPrimitive(i % 3 == 0 ? "Sphere" : "Box");
    MeshRenderer& r = obj.AddComponent<MeshRenderer>();
    r.material.baseColor = Color(0.2f + 0.1f * static_cast<float>(i % 8), 0.5f, 0.4f, 1);
    r.material.transparent = i % 10 == 0;
    if (r.material.transparent) r.material.baseColor.a = 0.5f;
  }
  for (int i = 0; i < 40; ++i) {
    GameObject& wall = e.CreateObject("WallImage");
    wall.transform().SetPosition({static_cast<float>(i) - 20, 2, 6});
    wall.AddComponent<SpriteRenderer>().color.a = 0.8f;
  }
  for (int i = 0; i < 4; ++i) {
    GameObject& fx = e.CreateObject("Effect");
    fx.transform().SetPosition({static_cast<float>(i) * 3 - 4, 1, 0});
    ParticleSystem& p = fx.AddComponent<ParticleSystem>();
    p.looping = true;
    p.rateOverTime = 60;
    p.seed = static_cast<uint32_t>(i + 1);
  }
  for (int i = 0; i < 6; ++i) {
    GameObject& gate = e.CreateObject("Gate");
    gate.transform().SetPosition({static_cast<float>(i) * 2 - 5, 3, 2});
    gate.AddComponent<TextMesh>().text = "x" + std::to_string(i + 2);
  }
}

void BM_DrawList_Build(benchmark::State& state) {
  Engine e;
  BuildScene(e, static_cast<int>(state.range(0)));
  Renderer& renderer = e.Service<Renderer>();
  renderer.SetRenderEveryFrame(false);
  e.RunFrames(30);  // effects fill up

  // The baseline: only finding the mesh renderers by walking every object of every scene.
  using Clock = std::chrono::steady_clock;
  const int baselineRuns = 200;
  auto t0 = Clock::now();
  size_t found = 0;
  for (int i = 0; i < baselineRuns; ++i) found += e.FindObjectsOfType<MeshRenderer>().size();
  double scanNs =
      std::chrono::duration<double, std::nano>(Clock::now() - t0).count() / baselineRuns;
  benchmark::DoNotOptimize(found);

  auto start = Clock::now();
  for (auto _ : state) {
    renderer.Render();
    benchmark::DoNotOptimize(renderer.LastFrame().opaque.data());
  }
  double frameNs = std::chrono::duration<double, std::nano>(Clock::now() - start).count() /
                   static_cast<double>(std::max<benchmark::IterationCount>(state.iterations(), 1));
  const DrawList& list = renderer.LastFrame();
  state.counters["drawn"] = static_cast<double>(list.Size());
  state.counters["culled"] = list.culled;
  state.counters["casters"] = static_cast<double>(list.shadowCasters.size());
  state.counters["scan_us"] = scanNs / 1000.0;
  // A whole frame's list against merely finding the meshes: below 1 means the lists pay for
  // culling and sorting out of what the scan alone would cost.
  state.counters["frame_per_scan"] = frameNs / scanNs;
}
BENCHMARK(BM_DrawList_Build)->Arg(500)->Arg(2000)->Unit(benchmark::kMicrosecond);

void BM_Particles_Simulate(benchmark::State& state) {
  Engine e;
  ParticleSystem& p = e.CreateObject("Fx").AddComponent<ParticleSystem>();
  p.playOnAwake = false;
  p.maxParticles = static_cast<int>(state.range(0));
  p.startLifetime = {1e6f, 1e6f};
  p.Emit(p.maxParticles);
  for (auto _ : state) p.Simulate(1.0f / 60.0f);
  state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_Particles_Simulate)->Arg(1000)->Unit(benchmark::kMicrosecond);

void BM_Text_LayoutGateLabel(benchmark::State& state) {
  std::shared_ptr<const Font> font = Font::Load(Font::kDefaultFont);
  if (!font) {
    state.SkipWithError("the DejaVu fonts are not installed");
    return;
  }
  for (auto _ : state) {
    TextLayout l = font->Layout("x12", 1.0f, TextAlignment::Center, TextAnchor::Middle);
    benchmark::DoNotOptimize(l.quads.data());
  }
}
BENCHMARK(BM_Text_LayoutGateLabel);

// A whole frame on the offscreen driver: on a software rasteriser this is the screenshot's
// cost; on a GPU it is mostly the CPU side of the back end.
void BM_Offscreen_Frame(benchmark::State& state) {
  Engine e;
  BuildScene(e, static_cast<int>(state.range(0)));
  Renderer& renderer = e.Service<Renderer>();
  RendererConfig config;
  config.backend = Backend::Offscreen;
  config.width = 270;
  config.height = 480;
  std::string error;
  if (!renderer.Start(config, &error)) {
    state.SkipWithError(("no GL context: " + error).c_str());
    return;
  }
  renderer.SetRenderEveryFrame(false);
  e.RunFrames(10);
  Image img;
  for (auto _ : state) {
    renderer.Render();
    renderer.ReadPixels(img);  // waits for the GPU, so the frame is really done
  }
  state.counters["draw_calls"] = renderer.LastStats().drawCalls;
  state.counters["triangles"] = renderer.LastStats().triangles;
}
BENCHMARK(BM_Offscreen_Frame)->Arg(200)->Unit(benchmark::kMillisecond)->Iterations(20);

// ---------------------------------------------------------------- the test house
//
// Goal: a frame's CPU time outside the GPU driver (every component's update, the interface's
// layout and the draw lists) at most 2 ms for the test house with 100 visitors and 20
// hunting monsters, with the null renderer and with the offscreen driver. The offscreen
// run subtracts the time spent inside the back end's GL calls (`driver_ms`), which on a
// software rasteriser is the rasteriser's own time.

// A screen of the size the stage's interface has: a top bar and a hand of five cards.
void BuildInterface(Engine& e) {
  auto element = [&](Transform& parent, const char* name, Vec2 anchor, Vec2 pos, Vec2 size) {
    GameObject& obj = e.CreateObject(name, &parent);
    ui::RectTransform& rt = obj.AddComponent<ui::RectTransform>();
    rt.anchorMin = rt.anchorMax = anchor;
    rt.anchoredPosition = pos;
    rt.sizeDelta = size;
    return &obj;
  };
  GameObject& root = e.CreateObject("StageCanvas");
  ui::Canvas& canvas = root.AddComponent<ui::Canvas>();
  canvas.scaleMode = ui::ScaleMode::ScaleWithScreenSize;
  canvas.referenceResolution = {1080, 1920};
  GameObject* bar = element(root.transform(), "TopBar", {0.5f, 1}, {0, -80}, {1000, 140});
  ui::Image& barImage = bar->AddComponent<ui::Image>();
  barImage.cornerRadius = 30;
  barImage.color = Color(0.12f, 0.09f, 0.16f, 0.85f);
  const char* labels[] = {"House 3", "Wave 2/5", "x 124"};
  for (int i = 0; i < 3; ++i) {
    GameObject* t = element(bar->transform(), "Label", {0.5f, 0.5f},
                            {static_cast<float>(i - 1) * 320, 0}, {300, 100});
    t->AddComponent<ui::Text>().text = labels[i];
  }
  for (int c = 0; c < 5; ++c) {
    GameObject* card = element(root.transform(), "Card", {0.5f, 0},
                               {static_cast<float>(c - 2) * 200, 200}, {180, 260});
    ui::Image& face = card->AddComponent<ui::Image>();
    face.cornerRadius = 20;
    face.color = Color(0.93f, 0.88f, 0.78f, 1);
    element(card->transform(), "Picture", {0.5f, 0.6f}, {0, 0}, {150, 150})
        ->AddComponent<ui::Image>()
        .color = Color(0.6f, 0.3f, 0.8f, 1);
    ui::Text& name = element(card->transform(), "Name", {0.5f, 0.15f}, {0, 0}, {170, 40})
                         ->AddComponent<ui::Text>();
    name.text = "Ghoul";
    name.color = Color(0.2f, 0.12f, 0.1f, 1);
    element(card->transform(), "Level", {0.9f, 0.95f}, {0, 0}, {50, 50})
        ->AddComponent<ui::Text>()
        .text = "3";
  }
}

// Always the hunt: the frame measured is the one with every monster at work.
class AlwaysHunting final : public dusk::IStagePhaseProvider {
 public:
  bool IsHuntingPhase() const override { return true; }
};

// The test house as the game loads it, a hundred visitors running its routes and twenty
// hunting monsters of the game's kinds: the wall kinds on the house's wall slots, the floor
// kinds along the west room and the east corridor. Visitors the monsters kill are followed by
// fresh ones between the measured frames, as a wave's generator would send them, so that the
// hundred keep running; the oldest dead go once a hundred newer ones lie about. The house's
// test kill box is switched off: no real house has one.
struct TestHouse {
  static constexpr int kVisitors = 100;
  static constexpr int kMonsters = 20;

  bool Build(Engine& e, std::string& error) {
    RegisterRenderComponents(ComponentRegistry::Global());
    dusk::RegisterStageComponents(ComponentRegistry::Global());
    Scene& scene = e.CreateScene("House_Test");
    ContentReport report;
    if (!LoadSceneContent(scene, "House_Test", &report) || !report.errors.empty()) {
      error = "House_Test did not load" +
              (report.errors.empty() ? std::string() : ": " + report.errors.front());
      return false;
    }
    e.SetActiveScene(scene);
    e.Service<NavMeshService>().BuildForScene(scene);
    visitor = Templates::Load("Visitors/Visitor_Basic");
    if (!visitor) {
      error = "no visitor template";
      return false;
    }
    // The test house's own kill box stands in for monsters in tests. Left on, it killed
    // most of the crowd before any monster could, in every way of dying in turn; its stabbed
    // and abducted dead, held by their roots with nobody to let go of them, hung in one knot
    // that never came to rest. The frame to measure is the monsters' hunt.
    std::vector<dusk::TestVisitorKiller*> killers;
    scene.FindObjectsOfType(killers, true);
    for (dusk::TestVisitorKiller* killer : killers) killer->gameObject().SetActive(false);
    exit = scene.FindObjectOfType<dusk::ExitTrigger>();
    for (const char* name : {"CorridorRoute", "PortalRoute", "GateRoute"}) {
      GameObject* route = scene.Find(std::string("HouseRoot/Paths/") + name);
      if (dusk::PathDrawer* drawer = route ? route->GetComponent<dusk::PathDrawer>() : nullptr)
        routes.push_back(drawer);
    }
    if (!exit || routes.empty()) {
      error = "the test house has no exit or no routes";
      return false;
    }
    running = std::make_unique<dusk::HouseRunningServices>(scene, nullptr, exit);
    visitors.resize(kVisitors);
    for (int i = 0; i < kVisitors; ++i)
      if (!Spawn(i, error)) return false;
    if (!PlaceMonsters(scene, error)) return false;
    // The frame that matters is the hunt's: visitors running under the night light, seen by
    // the hunting camera.
    if (GameObject* cameras = scene.Find("HouseRoot/Cameras")) {
      for (Transform* child : cameras->transform().Children())
        child->gameObject().SetActive(child->gameObject().Name() == "HuntingCamera");
    }
    if (auto* light = scene.FindObjectOfType<dusk::LightController>()) {
      light->Initialize();
      light->SetDark();
    }
    BuildInterface(e);
    e.RunFrames(2);
    manager.StartHunting();
    return true;
  }

  // Visitor `i` in the crowd over the west room, on one of the house's routes; slowed, so
  // that the living are still on their way while the frames are measured.
  bool Spawn(int i, std::string& error) {
    const float x = -1.8f + static_cast<float>(i % 10) * 0.4f;
    const float z = -3.0f + static_cast<float>(i / 10) * 0.65f;
    GameObject* made = Instantiate(*visitor, Vec3(x, 0, z), QuatIdentity(), nullptr, nullptr);
    dusk::Visitor* v = made ? made->GetComponent<dusk::Visitor>() : nullptr;
    if (!v) {
      error = "the visitor template has no Visitor";
      return false;
    }
    v->SetPathDrawer(routes[static_cast<size_t>(i) % routes.size()]);
    v->Initialize();
    v->SetExitPoint(exit->BottomPoint());
    v->SetSpeedMultiplier(0.25f);
    v->StartRunningImmediately();
    visitors[static_cast<size_t>(i)] = made->GetHandle();
    return true;
  }

  bool PlaceMonsters(Scene& scene, std::string& error) {
    pool.Initialize();
    constexpr int kWallKinds[] = {2501, 2101, 2201};
    constexpr int kFloorKinds[] = {1101, 1201, 1301, 1401, 1501, 1601};
    int placed = 0;
    int wall = 0;
    std::vector<dusk::DragPoint*> slots;
    scene.FindObjectsOfType(slots, true);
    for (dusk::DragPoint* slot : slots) {
      if (wall == 3 || slot->gameObject().Name().rfind("WallSlot", 0) != 0) continue;
      dusk::Monster* monster = manager.GetMonsterInstance(kWallKinds[wall++]);
      if (!monster) {
        error = "no template for monster " + std::to_string(kWallKinds[wall - 1]);
        return false;
      }
      monster->transform().SetPositionAndRotation(slot->transform().Position(),
                                                  slot->transform().Rotation());
      manager.Deploy(*monster);
      ++placed;
    }
    // The floor kinds stand by the walls, where the routes pass them: four at the west room's
    // far end beside the corridor's mouth, the rest around the east room before the exit.
    std::vector<Vec3> spots;
    for (float z : {-3.3f, -2.1f, 2.1f, 3.3f}) spots.emplace_back(3.3f, 0, z);
    for (float x : {8.8f, 10.1f, 11.4f, 12.7f})
      for (float z : {-3.2f, -1.8f, 1.8f, 3.2f}) spots.emplace_back(x, 0, z);
    for (size_t m = 0; placed < kMonsters && m < spots.size(); ++m) {
      const int id = kFloorKinds[m % std::size(kFloorKinds)];
      dusk::Monster* monster = manager.GetMonsterInstance(id);
      if (!monster) {
        error = "no template for monster " + std::to_string(id);
        return false;
      }
      monster->transform().SetPositionAndRotation(
          spots[m], glm::angleAxis(spots[m].z < 0 ? 0.0f : glm::pi<float>(), Vec3(0, 1, 0)));
      manager.Deploy(*monster);
      ++placed;
    }
    return true;
  }

  // Between frames: the dead and carried off are followed by fresh visitors.
  int Refill() {
    std::string error;
    int replaced = 0;
    for (int i = 0; i < kVisitors; ++i) {
      GameObject* obj = visitors[static_cast<size_t>(i)].Get();
      const dusk::Visitor* v = obj ? obj->GetComponent<dusk::Visitor>() : nullptr;
      if (v && obj->ActiveInHierarchy() && v->IsAlive()) continue;
      if (obj) dead.push_back(obj->GetHandle());
      Spawn(i, error);
      ++replaced;
    }
    while (dead.size() > static_cast<size_t>(kVisitors)) {
      if (GameObject* obj = dead.front().Get()) Destroy(*obj);
      dead.pop_front();
    }
    return replaced;
  }

  // The bodies the solver moves, awake or asleep, over the whole scene.
  void CountBodies(Engine& e, int& dynamic, int& awake) const {
    dynamic = awake = 0;
    for (const Transform* root : e.ActiveScene().RootObjects())
      for (const Rigidbody* rb : root->gameObject().GetComponentsInChildren<Rigidbody>()) {
        if (!rb->IsActiveAndEnabled() || rb->IsKinematic()) continue;
        ++dynamic;
        awake += !rb->IsSleeping();
      }
  }

  AlwaysHunting phase;
  dusk::MonsterPool pool;
  dusk::MonsterManager manager{pool, nullptr, phase};
  std::unique_ptr<dusk::HouseRunningServices> running;
  std::shared_ptr<const Template> visitor;
  dusk::ExitTrigger* exit = nullptr;
  std::vector<dusk::PathDrawer*> routes;
  std::vector<Handle<GameObject>> visitors;
  std::deque<Handle<GameObject>> dead;  // oldest first
  bool sweepBetweenFrames = false;
};

// Writes and reads back twice the last-level cache, so that the next frame finds none of its
// own data there.
void SweepCaches() {
  static std::vector<uint64_t> sweep(size_t{32} << 20 >> 3);
  uint64_t sum = 0;
  for (size_t i = 0; i < sweep.size(); i += 8) {
    sweep[i] += i;
    sum += sweep[i];
  }
  benchmark::DoNotOptimize(sum);
}

constexpr double kFrameGoalMs = 2.0;

// The frame is stepped with the drawing held back and then drawn, so the two can be timed
// apart: update, layout and the interface's list in the step; the draw list and the driver in
// the drawing.
void RunHouseFrames(benchmark::State& state, Engine& e, Renderer& renderer, TestHouse& house) {
  for (int f = 0; f < 120; ++f) {  // templates started, the night light faded in, the hunt on
    e.Frame();
    house.Refill();
  }
  renderer.SetRenderEveryFrame(false);
  using Clock = std::chrono::steady_clock;
  double step = 0, stepCpu = 0, driver = 0, build = 0, buildCpu = 0, total = 0;
  int64_t frames = 0;
  int64_t deaths = 0;
  for (auto _ : state) {
    const double cpu0 = ThreadCpuSeconds();
    const auto t0 = Clock::now();
    e.Frame();
    const auto t1 = Clock::now();
    stepCpu += ThreadCpuSeconds() - cpu0;
    renderer.Render();
    const auto t2 = Clock::now();
    step += std::chrono::duration<double>(t1 - t0).count();
    total += std::chrono::duration<double>(t2 - t0).count();
    driver += renderer.LastBackendSeconds();
    build += renderer.LastBuildSeconds();
    buildCpu += renderer.LastBuildCpuSeconds();
    ++frames;
    deaths += house.Refill();
    if (house.sweepBetweenFrames) SweepCaches();
  }
  const double ms = 1000.0 / static_cast<double>(std::max<int64_t>(frames, 1));
  state.counters["frame_ms"] = total * ms;
  state.counters["driver_ms"] = driver * ms;
  state.counters["step_ms"] = step * ms;
  state.counters["step_cpu_ms"] = stepCpu * ms;
  state.counters["draw_list_ms"] = build * ms;
  // What the goal limits to 2 ms: the game thread's processor time. The wall-clock figure
  // also holds whatever else ran on its core meanwhile; pinned to one core, that is the
  // software rasteriser's threads winding down after each frame.
  state.counters["cpu_outside_driver_ms"] = (stepCpu + buildCpu) * ms;
  state.counters["wall_outside_driver_ms"] = (step + build) * ms;
  state.counters["vs_goal"] = (stepCpu + buildCpu) * ms / kFrameGoalMs;
  state.counters["drawn"] = static_cast<double>(renderer.LastFrame().Size());
  state.counters["ui_items"] = static_cast<double>(renderer.LastFrame().screen.Size());
  state.counters["shadow_casters"] = static_cast<double>(renderer.LastFrame().shadowCasters.size());
  state.counters["visitors_running"] =
      static_cast<double>(dusk::VisitorRunningSystem::Runnings().size());
  int hunting = 0;
  for (const Handle<dusk::Monster>& m : house.manager.GetDeployedMonsters())
    hunting += m.Get() && m.Get()->IsInHunting();
  state.counters["monsters_hunting"] = hunting;
  state.counters["deaths_per_frame"] =
      static_cast<double>(deaths) / static_cast<double>(std::max<int64_t>(frames, 1));
  int dynamic = 0, awake = 0;
  house.CountBodies(e, dynamic, awake);
  state.counters["bodies_dynamic"] = dynamic;
  state.counters["bodies_awake"] = awake;
  // The dead thrown clear of the house fall until they are laid to rest far below it.
  int fallen = 0, lying = 0;
  for (const Handle<GameObject>& h : house.dead) {
    const GameObject* obj = h.Get();
    const auto* v = obj ? obj->GetComponent<dusk::Visitor>() : nullptr;
    const Rigidbody* root = v && v->Body() ? v->Body()->RootBone() : nullptr;
    if (!root) continue;
    ++lying;
    fallen += root->transform().Position().y < -1.0f;
  }
  state.counters["dead_lying"] = lying;
  state.counters["dead_fallen_out"] = fallen;
}

// The null renderer's frames; `cold` empties the caches between them, as the software
// rasteriser empties them when it draws a frame (its multisampled target alone is as large
// as the processor's last-level cache): the offscreen run's update without its three hundred
// slow frames, for quick comparisons while changing the update.
void RunNullHouse(benchmark::State& state, bool cold) {
  Engine e;
  Renderer& renderer = e.Service<Renderer>();
  renderer.Start({.backend = Backend::Null, .width = 540, .height = 960});
  std::string error;
  TestHouse house;
  if (!house.Build(e, error)) {
    state.SkipWithError(error.c_str());
    return;
  }
  house.sweepBetweenFrames = cold;
  RunHouseFrames(state, e, renderer, house);
}

void BM_TestHouse_Frame_Null(benchmark::State& state) { RunNullHouse(state, false); }
BENCHMARK(BM_TestHouse_Frame_Null)->Unit(benchmark::kMillisecond)->Iterations(300);

void BM_TestHouse_Frame_ColdCache(benchmark::State& state) { RunNullHouse(state, true); }
BENCHMARK(BM_TestHouse_Frame_ColdCache)->Unit(benchmark::kMillisecond)->Iterations(300);

void BM_TestHouse_Frame_Offscreen(benchmark::State& state) {
  Engine e;
  Renderer& renderer = e.Service<Renderer>();
  std::string error;
  if (!renderer.Start({.backend = Backend::Offscreen, .width = 540, .height = 960}, &error)) {
    state.SkipWithError(("no GL context: " + error).c_str());
    return;
  }
  TestHouse house;
  if (!house.Build(e, error)) {
    state.SkipWithError(error.c_str());
    return;
  }
  RunHouseFrames(state, e, renderer, house);
  state.counters["draw_calls"] = renderer.LastStats().drawCalls;
  state.counters["triangles"] = renderer.LastStats().triangles;
  // To see what was measured: DUSK_BENCH_PICTURE=house.png keeps the last frame.
  if (const char* picture = std::getenv("DUSK_BENCH_PICTURE"); picture && *picture) {
    if (!SaveScreenshot(e, picture, &error)) state.SkipWithError(error.c_str());
  }
}
// The same frames as the null renderer's run, so the two compare: the first of them are the
// opening hunt's worst, with the most bodies in the air.
BENCHMARK(BM_TestHouse_Frame_Offscreen)->Unit(benchmark::kMillisecond)->Iterations(300);

}  // namespace
