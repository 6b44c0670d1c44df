// Cost of one animator step: 300 creatures whose looping clip keys three parts each (a
// position, an Euler rotation and a scale), against the same curves sampled and written to
// the same transforms by hand in the same run. `per_step_us` is the time of one step of all
// 300; `vs_hand` the ratio to the hand-written loop: what the state machine, the pose blend
// and the event scan add.
#include <benchmark/benchmark.h>

#include <chrono>
#include <memory>
#include <vector>

#include "engine/anim/animator.h"
#include "engine/anim/animator_controller.h"
#include "engine/anim/animator_system.h"
#include "engine/core/engine.h"

namespace {

using engine::Vec3;

std::shared_ptr<engine::AnimationClip> SwingClip() {
  auto clip = std::make_shared<engine::AnimationClip>("Swing", 1.0f, true);
  clip->AddTrack(engine::AnimationTrack::Position(
      "Body", {{0, Vec3(0, 0.5f, 0)}, {0.5f, Vec3(0, 0.7f, 0)}, {1, Vec3(0, 0.5f, 0)}},
      engine::KeyInterpolation::Smooth));
  clip->AddTrack(engine::AnimationTrack::Euler(
      "Body/Arm_L", {{0, Vec3(0)}, {0.4f, Vec3(-80, 0, 10)}, {1, Vec3(0)}}));
  clip->AddTrack(engine::AnimationTrack::Scale(
      "Body", {{0, Vec3(1)}, {0.5f, Vec3(1.1f, 0.9f, 1.1f)}, {1, Vec3(1)}}));
  clip->AddEvent(0.4f, "Attack");
  return clip;
}

struct Creature {
  engine::Transform* body;
  engine::Transform* arm;
  double time = 0;
};

// One hand-written step: the clip's three tracks sampled and written, nothing else.
void HandStep(const engine::AnimationClip& clip, std::vector<Creature>& creatures, float dt) {
  const auto& tracks = clip.Tracks();
  for (Creature& c : creatures) {
    c.time += dt;
    if (c.time >= clip.Length()) c.time -= clip.Length();
    const auto t = static_cast<float>(c.time);
    c.body->SetLocalPosition(tracks[0].SampleVector(t));
    c.arm->SetLocalRotation(tracks[1].SampleRotation(t));
    c.body->SetLocalScale(tracks[2].SampleVector(t));
  }
}

void BM_AnimatorStep_300Creatures3Tracks(benchmark::State& state) {
  engine::Engine e;
  auto clip = SwingClip();
  engine::AnimatorControllerData d;
  d.AddParameter(engine::AnimatorParameter::Trigger("Attack"));
  d.AddParameter(engine::AnimatorParameter::Float("attackSpeed", 1));
  d.AddState("Idle", clip).speedParameter = "attackSpeed";
  engine::AnimatorTransition toAttack;
  toAttack.to = "Attack";
  toAttack.conditions.push_back({"Attack", engine::ConditionMode::If, 0});
  d.states.back().transitions.push_back(toAttack);
  d.AddState("Attack", clip);
  auto controller = engine::AnimatorController::Create(std::move(d), "bench");

  const auto count = static_cast<int>(state.range(0));
  std::vector<Creature> creatures;
  for (int i = 0; i < count; ++i) {
    engine::GameObject& root = e.CreateObject("Creature");
    engine::GameObject& body = e.CreateObject("Body", &root.transform());
    engine::GameObject& arm = e.CreateObject("Arm_L", &body.transform());
    auto& animator = root.AddComponent<engine::Animator>();
    animator.SetController(controller);
    animator.SetFloat("attackSpeed", 1.0f + 0.001f * static_cast<float>(i));
    creatures.push_back({&body.transform(), &arm.transform()});
  }
  engine::AnimatorSystem& system = e.Service<engine::AnimatorSystem>();
  const float dt = 1.0f / 60;
  system.Step(engine::AnimatorUpdateMode::Normal, dt);  // binds the parts

  constexpr int kBaselineSteps = 2000;
  auto begin = std::chrono::steady_clock::now();
  for (int i = 0; i < kBaselineSteps; ++i) HandStep(*clip, creatures, dt);
  const double handSeconds =
      std::chrono::duration<double>(std::chrono::steady_clock::now() - begin).count() /
      kBaselineSteps;

  begin = std::chrono::steady_clock::now();
  int64_t steps = 0;
  for (auto _ : state) {
    system.Step(engine::AnimatorUpdateMode::Normal, dt);
    ++steps;
  }
  const double stepSeconds =
      std::chrono::duration<double>(std::chrono::steady_clock::now() - begin).count() /
      static_cast<double>(std::max<int64_t>(steps, 1));
  state.counters["animators"] = count;
  state.counters["per_step_us"] = stepSeconds * 1e6;
  state.counters["vs_hand"] = handSeconds > 0 ? stepSeconds / handSeconds : 0;
}
BENCHMARK(BM_AnimatorStep_300Creatures3Tracks)->Arg(300)->Unit(benchmark::kMicrosecond);

}  // namespace
