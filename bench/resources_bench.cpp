// Cost of making a monster-sized object tree from content against building the same tree in
// code: a pool makes instances while the player drags cards, so instantiation sits on the
// frame. The ratio to watch is Instantiate over ByHand; the clone goes through JSON twice.
#include <benchmark/benchmark.h>

#include "engine/core/engine.h"
#include "engine/resources/component_registry.h"
#include "engine/resources/template.h"

namespace {

using namespace engine;

// Three benchmarks time making and destroying one tree, a root with eight children that each carry
// a BenchPart: by direct calls, from a JSON template, and by copying a live instance. MonsterJson
// and BuildByHand describe that tree separately, so a change to the parts or their values belongs
// in both, or the timings no longer compare equal work.
class BenchPart : public Component {
 public:
  float speed = 0;
  int count = 0;
  Vec3 offset{0};
  std::string label;
  Handle<GameObject> target;
  std::vector<Handle<BenchPart>> links;
  // These names are the keys under "fields" in MonsterJson, so rename them together.
  void Serialize(Archive& ar) {
    ar.Field("speed", speed);
    ar.Field("count", count);
    ar.Field("offset", offset);
    ar.Field("label", label);
    ar.Field("target", target);
    ar.Field("links", links);
  }
};
REGISTER_COMPONENT(BenchPart);

constexpr int kParts = 8;

// The links form a ring: part 0 names c1, which comes later in the array, and part 7 names c0,
// since (7 + 1) % 8 is 0. Loading therefore has to resolve references forwards as well as back.
nlohmann::json MonsterJson() {
  nlohmann::json children = nlohmann::json::array();
  for (int i = 0; i < kParts; ++i) {
    children.push_back({{"name", "Part" + std::to_string(i)},
                        {"id", "p" + std::to_string(i)},
                        {"transform", {{"position", {i, 0, 0}}}},
                        {"components",
                         {{{"type", "BenchPart"},
                           {"id", "c" + std::to_string(i)},
                           {"fields",
                            {{"speed", 1.5},
                             {"count", i},
                             {"offset", {0, 1, 0}},
                             {"label", "part"},
                             {"target", {{"ref", "root"}}},
                             {"links", {{{"ref", "c" + std::to_string((i + 1) % kParts)}}}}}}}}}});
  }
  return {{"name", "Monster"}, {"id", "root"}, {"children", children}};
}

GameObject& BuildByHand(Engine& e) {
  GameObject& root = e.CreateObject("Monster");
  // Kept inactive until the fields and links are set, so the parts become active in the hierarchy
  // only once complete.
  root.SetActive(false);
  std::vector<BenchPart*> parts;
  for (int i = 0; i < kParts; ++i) {
    GameObject& child = e.CreateObject("Part" + std::to_string(i), &root.transform());
    child.transform().SetLocalPosition({static_cast<float>(i), 0, 0});
    auto& p = child.AddComponent<BenchPart>();
    p.speed = 1.5f;
    p.count = i;
    p.offset = {0, 1, 0};
    p.label = "part";
    p.target = root.GetHandle();
    parts.push_back(&p);
  }
  // A second pass, because each part links to the next one, which does not exist yet while the
  // first loop runs.
  for (int i = 0; i < kParts; ++i)
    parts[i]->links = {parts[(i + 1) % kParts]->HandleAs<BenchPart>()};
  root.SetActive(true);
  return root;
}

void BM_Monster_ByHand(benchmark::State& state) {
  Engine e;
  for (auto _ : state) {
    GameObject& root = BuildByHand(e);
    benchmark::DoNotOptimize(&root);
    // Destroyed inside the timed loop, so trees do not pile up in the engine; the figure includes
    // teardown.
    e.DestroyImmediate(root);
  }
}
BENCHMARK(BM_Monster_ByHand)->Unit(benchmark::kMicrosecond);

void BM_Monster_Instantiate(benchmark::State& state) {
  Engine e;
  Template t(MonsterJson(), "bench");
  ContentReport report;
  // One untimed instance collects the template's errors and warnings.
  e.DestroyImmediate(*Instantiate(t, nullptr, &report));
  // No return is needed: a state skipped before its loop runs no iterations.
  if (!report.Ok() || !report.warnings.empty()) state.SkipWithError("the bench template is broken");
  for (auto _ : state) {
    GameObject* root = Instantiate(t);
    benchmark::DoNotOptimize(root);
    e.DestroyImmediate(*root);
  }
}
BENCHMARK(BM_Monster_Instantiate)->Unit(benchmark::kMicrosecond);

void BM_Monster_CloneLive(benchmark::State& state) {
  Engine e;
  Template t(MonsterJson(), "bench");
  // Made once, outside the timing, and kept alive as the source of each copy.
  GameObject* original = Instantiate(t);
  for (auto _ : state) {
    GameObject* root = Instantiate(*original);
    benchmark::DoNotOptimize(root);
    e.DestroyImmediate(*root);
  }
}
BENCHMARK(BM_Monster_CloneLive)->Unit(benchmark::kMicrosecond);

}  // namespace
