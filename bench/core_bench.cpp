// Stepping cost of the object model: many objects whose component does nothing per physics
// step. The figure to watch is the time of one physics step over 10,000 such objects.
#include <benchmark/benchmark.h>

#include "engine/core/engine.h"

namespace {

class EmptyStep : public engine::Component {
 public:
  void FixedUpdate() override { benchmark::DoNotOptimize(this); }
};

class NoSteps : public engine::Component {};

void BM_FixedStep_EmptyComponents(benchmark::State& state) {
  engine::Engine e;
  const auto count = static_cast<int>(state.range(0));
  for (int i = 0; i < count; ++i) e.CreateObject("Obj").AddComponent<EmptyStep>();
  e.Frame();  // runs Start everywhere
  // One frame of exactly 0.02 s of game time runs exactly one physics step.
  e.SetTargetFrameRate(50);
  for (auto _ : state) e.Frame();
  state.counters["objects"] = count;
}
BENCHMARK(BM_FixedStep_EmptyComponents)->Arg(10000)->Unit(benchmark::kMicrosecond);

// The same frame with components that have no per-step work: the baseline of the loop itself.
void BM_Frame_ComponentsWithoutSteps(benchmark::State& state) {
  engine::Engine e;
  const auto count = static_cast<int>(state.range(0));
  for (int i = 0; i < count; ++i) e.CreateObject("Obj").AddComponent<NoSteps>();
  e.SetTargetFrameRate(50);
  e.Frame();
  for (auto _ : state) e.Frame();
}
BENCHMARK(BM_Frame_ComponentsWithoutSteps)->Arg(10000)->Unit(benchmark::kMicrosecond);

}  // namespace
