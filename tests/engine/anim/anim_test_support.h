#pragma once
// A small creature for the animator tests: a root with "Body" and "Body/Arm_L" below it, an
// event log that hears the root's animation events, and helpers that build clips and
// controllers in code.
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <unistd.h>

#include "engine/anim/animator.h"
#include "engine/anim/animator_controller.h"
#include "engine/core/engine.h"
#include "engine/resources/resources.h"
#include "engine/resources/template.h"

namespace animtest {

struct HeardEvent {
  std::string name;
  int step;
  bool inFixedStep;
  int intParameter;
  bool operator==(const HeardEvent&) const = default;
};

// Hears events as the game's callback components do; `step` is whatever the test counts.
class EventLog : public engine::Component, public engine::IAnimationEventReceiver {
 public:
  std::vector<HeardEvent> heard;
  int step = 0;
  std::function<void(const engine::AnimationEvent&)> onEvent;

  void OnAnimationEvent(const engine::AnimationEvent& e) override {
    heard.push_back({e.name, step, engine::Engine::Get().Time().inFixedStep, e.intParameter});
    if (onEvent) onEvent(e);
  }
  std::vector<std::string> Names() const {
    std::vector<std::string> out;
    for (const HeardEvent& h : heard) out.push_back(h.name);
    return out;
  }
  std::vector<int> StepsOf(const std::string& name) const {
    std::vector<int> out;
    for (const HeardEvent& h : heard)
      if (h.name == name) out.push_back(h.step);
    return out;
  }
};

struct Rig {
  engine::GameObject* root;
  engine::Transform* body;
  engine::Transform* arm;
  engine::Animator* animator;
  EventLog* log;
};

inline Rig MakeRig(engine::Engine& e, std::shared_ptr<const engine::AnimatorController> c,
                   engine::AnimatorUpdateMode mode = engine::AnimatorUpdateMode::Normal) {
  engine::GameObject& root = e.CreateObject("Creature");
  engine::GameObject& body = e.CreateObject("Body", &root.transform());
  engine::GameObject& arm = e.CreateObject("Arm_L", &body.transform());
  Rig rig{&root, &body.transform(), &arm.transform(), nullptr, nullptr};
  rig.log = &root.AddComponent<EventLog>();
  rig.animator = &root.AddComponent<engine::Animator>();
  rig.animator->SetUpdateMode(mode);
  rig.animator->SetController(std::move(c));
  return rig;
}

// Steps an animator by hand `count` times, numbering the steps from 1 in the log.
inline void StepTimes(Rig& rig, int count, float dt) {
  for (int i = 0; i < count; ++i) {
    ++rig.log->step;
    rig.animator->Step(dt);
  }
}

inline std::shared_ptr<engine::AnimationClip> EventClip(
    std::string name, float length, bool loop,
    const std::vector<std::pair<float, std::string>>& events) {
  auto clip = std::make_shared<engine::AnimationClip>(std::move(name), length, loop);
  for (const auto& [t, n] : events) clip->AddEvent(t, n);
  return clip;
}

inline std::shared_ptr<const engine::AnimatorController> Build(engine::AnimatorControllerData d) {
  auto c = engine::AnimatorController::Create(std::move(d), "test controller");
  if (!c) ADD_FAILURE() << "the test controller did not build";
  return c;
}

inline engine::AnimatorTransition On(std::string to,
                                     std::vector<engine::AnimatorCondition> conditions,
                                     float duration = 0) {
  engine::AnimatorTransition t;
  t.to = std::move(to);
  t.conditions = std::move(conditions);
  t.duration = duration;
  return t;
}

inline engine::AnimatorTransition AtExit(std::string to, float exitTime,
                                         std::vector<engine::AnimatorCondition> conditions = {}) {
  engine::AnimatorTransition t;
  t.to = std::move(to);
  t.hasExitTime = true;
  t.exitTime = exitTime;
  t.conditions = std::move(conditions);
  return t;
}

inline std::string FixturesRoot() {
  return std::string(DUSK_SOURCE_DIR) + "/tests/engine/anim/fixtures";
}

// Sets the resource root for one test and puts the old one back; parsed content is forgotten
// both ways so that no test sees another's files.
class ResourceRoot {
 public:
  explicit ResourceRoot(std::string root) : _previous(engine::Resources::Root()) {
    engine::Resources::SetRoot(std::move(root));
    Forget();
  }
  ~ResourceRoot() {
    engine::Resources::SetRoot(_previous);
    Forget();
  }
  ResourceRoot(const ResourceRoot&) = delete;
  ResourceRoot& operator=(const ResourceRoot&) = delete;

 private:
  static void Forget() {
    engine::AnimatorControllers::ClearCache();
    engine::Templates::ClearCache();
  }
  std::string _previous;
};

// A fresh resource folder written by the test itself.
class TempResources {
 public:
  TempResources() {
    static int counter = 0;
    _dir = std::filesystem::temp_directory_path() /
           ("dusk_anim_" + std::to_string(::getpid()) + "_" + std::to_string(counter++));
    std::filesystem::remove_all(_dir);
    std::filesystem::create_directories(_dir);
    _root = std::make_unique<ResourceRoot>(_dir.string());
  }
  ~TempResources() {
    _root.reset();
    std::error_code ec;
    std::filesystem::remove_all(_dir, ec);
  }
  std::string Write(const std::string& relative, const std::string& text) {
    std::filesystem::path p = _dir / relative;
    std::filesystem::create_directories(p.parent_path());
    std::ofstream(p, std::ios::binary) << text;
    return p.string();
  }

 private:
  std::filesystem::path _dir;
  std::unique_ptr<ResourceRoot> _root;
};

}  // namespace animtest
