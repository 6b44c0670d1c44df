// Cost of cutting meshes in two. The figure to watch is the time per iteration of
// BM_SliceCapsule: one oblique cut through a 2,000-triangle capsule, both halves capped. The
// baseline is copying the same mesh twice, the least any cut must do to hand back two
// meshes, timed in the same iterations; the ratio counter compares the two. BM_SliceCharacter cuts
// a six-part ragdoll through the object-level slicer, from the request to the finished halves (one
// frame of a headless engine, physics included).
#include <benchmark/benchmark.h>

#include <chrono>
#include <memory>

#include "engine/core/engine.h"
#include "engine/physics/physics.h"
#include "engine/render/components.h"
#include "engine/render/mesh.h"
#include "engine/services/mesh_slicer.h"

namespace {

using namespace engine;
using namespace engine::render;

// 4 x rings x segments triangles: 2,000.
Mesh Capsule() { return MakeCapsule(0.5f, 2.0f, 50, 10); }

// Keeps every array of a copy alive, so the compiler cannot skip copying any of them.
void Keep(const Mesh& m) {
  benchmark::DoNotOptimize(m.positions.data());
  benchmark::DoNotOptimize(m.normals.data());
  benchmark::DoNotOptimize(m.uvs.data());
  benchmark::DoNotOptimize(m.indices.data());
  benchmark::ClobberMemory();
}

const SlicePlane kOblique = SlicePlane::FromPointNormal({0, 0.15f, 0}, {0.35f, 1, -0.2f});

// Each iteration also copies the mesh twice, timed on its own, so the baseline sees the same
// caches and the same heap as the cut; the reported time is the cut's alone.
void BM_SliceCapsule(benchmark::State& state) {
  using Clock = std::chrono::steady_clock;
  const Mesh mesh = Capsule();
  double cutNs = 0, copyNs = 0;
  size_t capTriangles = 0;
  for (auto _ : state) {
    const auto t0 = Clock::now();
    {
      Mesh a = mesh;
      Mesh b = mesh;
      Keep(a);
      Keep(b);
    }
    const auto t1 = Clock::now();
    MeshSlice s = SliceMesh(mesh, kOblique);
    Keep(s.positive);
    Keep(s.negative);
    const auto t2 = Clock::now();
    capTriangles = s.positive.submeshes.back().indexCount / 3;
    const double cut = std::chrono::duration<double>(t2 - t1).count();
    copyNs += std::chrono::duration<double, std::nano>(t1 - t0).count();
    cutNs += cut * 1e9;
    state.SetIterationTime(cut);
  }
  const auto n = static_cast<double>(state.iterations());
  state.counters["triangles"] = static_cast<double>(mesh.TriangleCount());
  state.counters["cap_triangles"] = static_cast<double>(capTriangles);
  state.counters["us_per_cut"] = cutNs / n / 1000.0;
  state.counters["us_per_copy_twice"] = copyNs / n / 1000.0;
  state.counters["ratio_to_copy"] = copyNs > 0 ? cutNs / copyNs : 0;
}
BENCHMARK(BM_SliceCapsule)->UseManualTime()->Unit(benchmark::kMicrosecond);

// A ragdoll of six box parts (as the game's visitors are built), cut across the chest.
struct Ragdoll {
  Ragdoll() : engine(Config()) {
    GameObject& visitor = engine.CreateObject("Visitor");
    visual = &engine.CreateObject("Visual", &visitor.transform());
    slicer = &visual->AddComponent<MeshSlicer>();
    GameObject& torso = Part("Torso", *visual, {0, 1.4f, 0}, {0.6f, 0.8f, 0.35f}, nullptr);
    Part("Head", torso, {0, 0.65f, 0}, {0.35f, 0.35f, 0.35f}, &torso);
    Part("ArmL", torso, {-0.45f, 0.1f, 0}, {0.2f, 0.7f, 0.2f}, &torso);
    Part("ArmR", torso, {0.45f, 0.1f, 0}, {0.2f, 0.7f, 0.2f}, &torso);
    Part("LegL", torso, {-0.15f, -0.85f, 0}, {0.22f, 0.8f, 0.22f}, &torso);
    Part("LegR", torso, {0.15f, -0.85f, 0}, {0.22f, 0.8f, 0.22f}, &torso);
    engine.Frame();
  }
  static EngineConfig Config() {
    EngineConfig c;
    c.targetFrameRate = 50;
    return c;
  }
  GameObject& Part(const char* name, GameObject& parent, const Vec3& at, const Vec3& size,
                   GameObject* hangsFrom) {
    GameObject& o = engine.CreateObject(name, &parent.transform());
    o.transform().SetLocalPosition(at);
    o.AddComponent<MeshFilter>().SetMesh(std::make_shared<const Mesh>(MakeBox(size)));
    o.AddComponent<MeshRenderer>();
    auto& rb = o.AddComponent<Rigidbody>();
    rb.SetIsKinematic(true);
    o.AddComponent<BoxCollider>().SetSize(size);
    if (hangsFrom)
      o.AddComponent<CharacterJoint>().SetConnectedBody(hangsFrom->GetComponent<Rigidbody>());
    return o;
  }
  Engine engine;
  GameObject* visual = nullptr;
  MeshSlicer* slicer = nullptr;
};

void BM_SliceCharacter(benchmark::State& state) {
  for (auto _ : state) {
    state.PauseTiming();
    auto doll = std::make_unique<Ragdoll>();
    state.ResumeTiming();
    AsyncResult<SliceResult> cut =
        doll->slicer->Slice(SlicePlane::FromPointNormal({0, 1.5f, 0}, {0.2f, 1, 0}));
    doll->engine.Frame();
    if (!cut.Succeeded()) state.SkipWithError("the cut did not finish in one frame");
    state.PauseTiming();
    doll.reset();
    state.ResumeTiming();
  }
}
BENCHMARK(BM_SliceCharacter)->Unit(benchmark::kMicrosecond);

}  // namespace
