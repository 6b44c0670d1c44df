// The renderer's own cost per frame, apart from the GPU: collecting, culling and sorting a
// house's worth of work, stepping particles, laying out labels, and (where a GL context can
// be had) one whole offscreen frame. The draw list is compared with the bare scan of the
// scenes that a renderer without its enabled lists would need before doing any work.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cmath>

#include "engine/core/engine.h"
#include "engine/render/camera.h"
#include "engine/render/components.h"
#include "engine/render/font.h"
#include "engine/render/particles.h"
#include "engine/render/renderer.h"
#include "engine/render/text_mesh.h"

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

}  // namespace
