/*
 * Gives the screen tests an engine with a phone-sized screen, a loader for screen templates and
 * fakes for the screens' partners. ScreenTest registers the component types and sets the screen
 * size in its constructor, so a derived fixture can already call Load in its member initialisers.
 * Tests then drive the screen and step game time with Frames or FramesUntil. What the screen asked
 * of a fake is read from the fake's public members.
 */
#pragma once
// The house screen and the result screens as the game builds them, from their templates,
// on a phone-sized screen, with small fakes for what the screens talk to.
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "engine/core/engine.h"
#include "engine/core/log.h"
#include "engine/resources/component_registry.h"
#include "engine/resources/template.h"
#include "engine/resources/template_ref.h"
#include "engine/routine/async_result.h"
#include "engine/ui/ui_system.h"
#include "services/rewarded_ad_adapter.h"
#include "stage/house_interfaces.h"
#include "stage/result/result_screen_interfaces.h"
#include "stage/ui/deck_ui_view_control.h"
#include "stage/ui/stage_ui_components.h"

namespace stageuitest {

// The width equals the 540-wide canvas reference, so the scale kPhone.x / 540 is 1 and a 48-unit
// button measures 48 on the screen.
inline constexpr engine::Vec2 kPhone{540, 960};

// Writes calls of all three kinds into one list, so a test can check their order as well as their
// number. The list grows until the test clears it.
class FakeDeckPanel final : public dusk::IDeckUIViewControl {
 public:
  void Show() override { calls.push_back("Show"); }
  void Hide() override { calls.push_back("Hide"); }
  void Deactivate() override { calls.push_back("Deactivate"); }
  std::vector<std::string> calls;
};

// Tests edit data directly; a reader sees the change at its next GetCurrent, which returns a copy.
// ResetWave puts back the wave only and keeps house and waveMax.
class FakeHouseWave final : public dusk::IHouseWaveController {
 public:
  dusk::HouseWaveData GetCurrent() const override { return data; }
  void ResetWave() override { data.wave = 1; }
  dusk::HouseWaveData data{.house = 2, .wave = 1, .waveMax = 3};
};

class FakeReset final : public dusk::IResetController {
 public:
  void ResetStage() override { ++resets; }
  int resets = 0;
};

// Every show waits until the test answers it.
class FakeRewardedAds final : public dusk::IRewardedAdAdapter {
 public:
  // Nothing emits on this subject, so a screen under test learns of readiness from IsReady, which
  // says yes for every placement.
  engine::rx::Observable<engine::rx::Unit> OnReady() const override {
    return _ready.AsObservable();
  }
  bool IsReady(const std::string&) const override { return true; }
  engine::AsyncResult<dusk::RewardedAdResult> Show(int placementId,
                                                   const std::string& placement) override {
    shows.push_back({placementId, placement});
    // A second show replaces pending, which then stands for the latest show; the earlier call
    // remains listed in shows.
    pending = engine::AsyncResult<dusk::RewardedAdResult>();
    return pending;
  }
  struct ShowCall {
    int placementId;
    std::string placement;
  };
  std::vector<ShowCall> shows;
  engine::AsyncResult<dusk::RewardedAdResult> pending;

 private:
  engine::rx::Subject<engine::rx::Unit> _ready;
};

// The house-clear choices, written down in order.
class ChoiceRecorder final : public dusk::IHouseClearChoices {
 public:
  void GoToNextStage() override { calls.push_back("GoToNextStage"); }
  void RetryThisStage() override { calls.push_back("RetryThisStage"); }
  void TryEarnCoinBoost(int multiplier) override {
    // The multiplier goes into the text: 3 is recorded as "TryEarnCoinBoost x3".
    calls.push_back("TryEarnCoinBoost x" + std::to_string(multiplier));
  }
  void JustEarnCoin() override { calls.push_back("JustEarnCoin"); }
  std::vector<std::string> calls;
};

class ScreenTest : public ::testing::Test {
 protected:
  ScreenTest() {
    dusk::RegisterStageUIComponents(engine::ComponentRegistry::Global());
    engine::ui::UiSystem::Of(engine).SetScreenSize(kPhone);
  }

  // Instantiates a screen template and fails the test on any content fault.
  engine::GameObject& Load(const std::string& path) {
    engine::ContentReport report;
    engine::GameObject* root = engine::TemplateRef(path).Instantiate(nullptr, &report);
    EXPECT_NE(root, nullptr) << path;
    EXPECT_TRUE(report.Ok()) << (report.errors.empty() ? "" : report.errors[0]);
    EXPECT_TRUE(report.warnings.empty()) << (report.warnings.empty() ? "" : report.warnings[0]);
    // The expectations above record the faults without stopping. A reference cannot be returned
    // for a missing root, and ASSERT macros do not work in a function that returns a value, so an
    // exception ends the test.
    if (!root) throw std::runtime_error("no " + path);
    return *root;
  }

  // Looks for T on the object at the path itself. Both failures throw with the path in the
  // message, since there is no null to return.
  template <class T>
  T& Find(engine::GameObject& root, const std::string& path) {
    engine::Transform* t = root.transform().Find(path);
    if (!t) throw std::runtime_error("no object " + path);
    T* c = t->gameObject().GetComponent<T>();
    if (!c) throw std::runtime_error("no component at " + path);
    return *c;
  }

  void Frames(int n) {
    for (int i = 0; i < n; ++i) engine.Frame();
  }
  // Frames until `done` holds; false after `maxSeconds` of game time.
  template <class F>
  bool FramesUntil(F done, float maxSeconds) {
    // Counts 60 frames to a second: 8 seconds give 481. The extra one leaves at least one frame
    // for a limit of 0.
    const int frames = static_cast<int>(maxSeconds * 60) + 1;
    for (int i = 0; i < frames; ++i) {
      if (done()) return true;
      engine.Frame();
    }
    // The loop checks before each frame, so the result of the last frame is checked here.
    return done();
  }
  double Now() const { return engine.Time().time; }

  // Shares its name with the namespace. engine.Frame() means this object, while engine:: still
  // finds the namespace, because lookup before :: ignores variables.
  engine::Engine engine;
};

}  // namespace stageuitest
