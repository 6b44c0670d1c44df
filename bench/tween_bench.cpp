// Cost of stepping tweens: 1,000 transforms scaled by endless yoyo tweens, against the same
// scaling written out by hand over the same transforms. The counter `vs_hand` is the ratio
// of the two, measured in the same run: what the tween machinery adds per frame.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cmath>
#include <vector>

#include "engine/core/engine.h"
#include "engine/tween/tweens.h"

namespace {

using engine::Ease;
using engine::Vec3;

// One hand-written frame: the same ease and lerp a tween does, per transform (each could be
// at its own point of its pass).
void HandFrame(std::vector<engine::Transform*>& transforms, std::vector<double>& times) {
  for (size_t i = 0; i < transforms.size(); ++i) {
    times[i] += 1.0 / 60;
    const double pass = std::fmod(times[i], 2.0);
    const float f = static_cast<float>(pass < 1 ? pass : 2 - pass);
    const float e = engine::Evaluate(Ease::InOutSine, f);
    transforms[i]->SetLocalScale(Vec3(1) + Vec3(0.5f) * e);
  }
}

void BM_TweenStep_Scales(benchmark::State& state) {
  engine::Engine e;
  const auto count = static_cast<int>(state.range(0));
  std::vector<engine::Transform*> transforms;
  for (int i = 0; i < count; ++i) {
    engine::Transform& tr = e.CreateObject("Obj").transform();
    transforms.push_back(&tr);
    engine::Tweens::Scale(tr, 1.5f, 1.0f)
        .SetEase(Ease::InOutSine)
        .SetLoops(-1, engine::LoopType::Yoyo);
  }
  engine::TweenManager& tweens = e.Service<engine::TweenManager>();
  const float dt = 1.0f / 60;

  // The baseline, timed over the same transforms before the measured loop.
  std::vector<double> times(transforms.size(), 0.0);
  constexpr int kBaselineFrames = 2000;
  auto begin = std::chrono::steady_clock::now();
  for (int i = 0; i < kBaselineFrames; ++i) HandFrame(transforms, times);
  const double handSeconds =
      std::chrono::duration<double>(std::chrono::steady_clock::now() - begin).count() /
      kBaselineFrames;

  begin = std::chrono::steady_clock::now();
  int64_t frames = 0;
  for (auto _ : state) {
    tweens.Step(engine::UpdateKind::Frame, dt, dt);
    ++frames;
  }
  const double tweenSeconds =
      std::chrono::duration<double>(std::chrono::steady_clock::now() - begin).count() /
      static_cast<double>(std::max<int64_t>(frames, 1));
  state.counters["tweens"] = count;
  state.counters["vs_hand"] = handSeconds > 0 ? tweenSeconds / handSeconds : 0;
}
BENCHMARK(BM_TweenStep_Scales)->Arg(1000)->Unit(benchmark::kMicrosecond);

// Looking up positions along a coin's arc by fraction of length.
void BM_CatmullRom_Evaluate(benchmark::State& state) {
  engine::CatmullRomPath path({Vec3(0), Vec3(1, 5, 0.5f), Vec3(2, 0, 1)}, 10);
  float f = 0;
  for (auto _ : state) {
    f = f >= 1 ? 0 : f + 0.001f;
    benchmark::DoNotOptimize(path.Evaluate(f));
  }
}
BENCHMARK(BM_CatmullRom_Evaluate);

}  // namespace
