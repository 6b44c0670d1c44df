// Cost of stepping a state machine. Every visitor and monster steps one per physics step, so
// the figure to watch is BM_FSM_StepNoChange: one step in which no state changes (goal: at
// most 20 ns). Its "x_bare_update" counter says how many times the bare virtual OnUpdate
// call it wraps, measured in the same run, that step costs.
#include <benchmark/benchmark.h>

#include <chrono>

#include "engine/core/engine.h"
#include "framework/fsm.h"

namespace {

class Counting : public dusk::State {
 public:
  void OnUpdate() override { benchmark::DoNotOptimize(++updates); }
  int updates = 0;
};

// A machine shaped like a visitor's: a handful of states, each with its own transitions,
// and a global one.
struct Machine {
  Counting idle, run, hit, die, gone;
  engine::Engine e;
  dusk::FSM& fsm = e.CreateObject("Visitor").AddComponent<dusk::FSM>();

  Machine() {
    fsm.AddStates({idle, run, hit, die, gone});
    fsm.AddTransition(idle, run, 1);
    fsm.AddTransition(run, hit, 2);
    fsm.AddTransition(hit, run, dusk::FSM::FINISHED);
    fsm.AddTransition(die, gone, dusk::FSM::FINISHED);
    fsm.AddGlobalTransition(die, 9);
    fsm.StartRunning(idle);
  }
};

// Nanoseconds per call of `call`, timed by hand so two loops can be compared in one run.
template <class F>
double NanosPerCall(F&& call, int64_t calls) {
  const auto start = std::chrono::steady_clock::now();
  for (int64_t i = 0; i < calls; ++i) call();
  const std::chrono::duration<double, std::nano> spent = std::chrono::steady_clock::now() - start;
  return spent.count() / static_cast<double>(calls);
}

void BM_FSM_StepNoChange(benchmark::State& state) {
  Machine m;
  // Through the component base, as the engine's step loop calls it.
  engine::Component& component = m.fsm;
  auto step = [&] {
    benchmark::DoNotOptimize(&component);
    component.Update();
  };
  for (auto _ : state) step();

  dusk::State& idle = m.idle;
  auto bare = [&] {
    benchmark::DoNotOptimize(&idle);
    idle.OnUpdate();
  };
  constexpr int64_t kCalls = 10'000'000;
  const double bareNs = NanosPerCall(bare, kCalls);
  const double stepNs = NanosPerCall(step, kCalls);
  state.counters["x_bare_update"] = bareNs > 0 ? stepNs / bareNs : 0;
}
BENCHMARK(BM_FSM_StepNoChange);

// For comparison: a step that leaves one state and enters another (exit, enter, update).
void BM_FSM_StepWithChange(benchmark::State& state) {
  Machine m;
  m.fsm.AddTransition(m.run, m.idle, 1);
  m.fsm.Event(1);
  m.fsm.Update();  // now in run; event 1 flips between idle and run
  for (auto _ : state) {
    m.fsm.Event(1);
    m.fsm.Update();
  }
}
BENCHMARK(BM_FSM_StepWithChange);

}  // namespace
