// One broadcast to ten subscribers, against the cheapest way to call ten handlers: a loop
// over a vector of std::function. The "x_baseline" counter is the ratio of the two.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdint>
#include <functional>
#include <vector>

#include "engine/rx/disposable.h"
#include "framework/event_bus.h"

namespace {

struct BenchHit : dusk::Event {
  int value = 0;
};
struct BenchUnheard : dusk::Event {
  int value = 0;
};

constexpr int kSubscribers = 10;
double g_baselineNs = 0;

using Clock = std::chrono::steady_clock;

double NsPerIteration(Clock::time_point start, benchmark::State& state) {
  const double ns = std::chrono::duration<double, std::nano>(Clock::now() - start).count();
  return state.iterations() ? ns / static_cast<double>(state.iterations()) : 0;
}

void BM_Baseline_FunctionLoop10(benchmark::State& state) {
  int64_t sum = 0;
  std::vector<std::function<void(const BenchHit&)>> handlers;
  for (int i = 0; i < kSubscribers; ++i)
    handlers.emplace_back([&sum](const BenchHit& e) { sum += e.value; });
  int v = 0;
  const Clock::time_point start = Clock::now();
  for (auto _ : state) {
    const BenchHit e{.value = ++v};
    for (const auto& h : handlers) h(e);
    benchmark::ClobberMemory();
  }
  g_baselineNs = NsPerIteration(start, state);
  benchmark::DoNotOptimize(sum);
}
BENCHMARK(BM_Baseline_FunctionLoop10);

void BM_EventBus_BroadcastTo10(benchmark::State& state) {
  int64_t sum = 0;
  engine::rx::CompositeDisposable subs;
  for (int i = 0; i < kSubscribers; ++i)
    subs.Add(dusk::EventBus::GetSubject<BenchHit>().Subscribe(
        [&sum](const BenchHit& e) { sum += e.value; }));
  int v = 0;
  const Clock::time_point start = Clock::now();
  for (auto _ : state) {
    dusk::EventBus::Broadcast(BenchHit{.value = ++v});
    benchmark::ClobberMemory();
  }
  const double ns = NsPerIteration(start, state);
  if (g_baselineNs > 0) state.counters["x_baseline"] = ns / g_baselineNs;
  benchmark::DoNotOptimize(sum);
}
BENCHMARK(BM_EventBus_BroadcastTo10);

// An event type nobody ever asked a stream for: the broadcast is a single pointer test.
void BM_EventBus_BroadcastUnheard(benchmark::State& state) {
  int v = 0;
  for (auto _ : state) {
    dusk::EventBus::Broadcast(BenchUnheard{.value = ++v});
    benchmark::ClobberMemory();
  }
}
BENCHMARK(BM_EventBus_BroadcastUnheard);

}  // namespace
