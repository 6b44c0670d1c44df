// The house environment the phases drive: light, cameras and exit doors, built from content
// through the registry as a house scene builds them.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "engine/core/engine.h"
#include "engine/core/log.h"
#include "engine/core/scene.h"
#include "engine/resources/component_registry.h"
#include "engine/resources/resources.h"
#include "engine/resources/template.h"
#include "engine/rx/rx.h"
#include "framework/event_bus.h"
#include "framework/game_events.h"
#include "stage/environment/camera_controller.h"
#include "stage/environment/exit_door.h"
#include "stage/environment/light_controller.h"
#include "engine/render/camera.h"
#include "engine/render/components.h"
#include "stage/stage_components.h"

namespace dusk {
namespace {

using nlohmann::json;

// Builds small scenes from inline JSON and checks how lights, wall images, cameras and doors react
// to direct calls and to broadcast events. A test loads its objects, finds components by path,
// triggers a change, then runs the engine for a set time and reads the result. Timed checks sit
// just before and just after a fade should end. The event bus and the resource root outlive a
// single test, so subscriptions and root changes made here have to be undone when their owners are
// destroyed.
class EnvironmentTest : public ::testing::Test {
 protected:
  // Content names its components by type string, so the types must be registered before a scene is
  // loaded.
  EnvironmentTest() { RegisterStageComponents(engine::ComponentRegistry::Global()); }

  // A failed ASSERT returns from this helper but not from the test that called it.
  void Load(const json& objects) {
    scene = &e.CreateScene("Environment");
    engine::ContentReport report;
    ASSERT_TRUE(engine::LoadSceneContentJson(*scene, json{{"objects", objects}}, "test", &report));
    ASSERT_TRUE(report.Ok());
  }
  // Gives null both for an unknown path and for an object without the component.
  template <class T>
  T* Find(const char* path) const {
    engine::GameObject* obj = scene->Find(path);
    return obj ? obj->GetComponent<T>() : nullptr;
  }

  engine::Engine e;
  engine::Scene* scene = nullptr;
};

// ---------------------------------------------------------------- light

class LightControllerTest : public EnvironmentTest {
 protected:
  // Builds a light, two wall sprites, a shake source and the controller that refers to them by id.
  // Entries in controllerFields are added to the defaults or replace those of the same name; an
  // empty object keeps the defaults as they are.
  void LoadHouse(json controllerFields) {
    json fields = {{"light", {{"ref", "light"}}},
                   {"wallImage", {{"ref", "walls"}}},
                   {"cameraShake", {{"ref", "shake"}}},
                   {"lightColor", "lights/House_Test"},
                   {"darkSFXId", 2001}};
    if (controllerFields.is_object()) fields.update(controllerFields);
    // The controller's wallImage refers to the parent "Walls", which has no renderer itself; the
    // two sprites come from its children, one of them inactive.
    Load(json::array({
        {{"name", "Light"},
         {"id", "light"},
         {"components", {{{"type", "Light"}, {"fields", {{"color", {0, 0, 0}}}}}}}},
        {{"name", "Walls"},
         {"id", "walls"},
         {"children",
          {{{"name", "Back"}, {"components", {{{"type", "SpriteRenderer"}}}}},
           {{"name", "Hidden"},
            {"active", false},
            {"components", {{{"type", "SpriteRenderer"}}}}}}}},
        {{"name", "Shake"}, {"id", "shake"}, {"components", {{{"type", "CameraImpulseSource"}}}}},
        {{"name", "Controller"},
         {"transform", {{"position", {1, 2, 3}}}},
         {"components", {{{"type", "LightController"}, {"fields", fields}}}}},
    }));
    controller = Find<LightController>("Controller");
    light = Find<engine::render::Light>("Light");
    shake = Find<engine::render::CameraImpulseSource>("Shake");
    ASSERT_TRUE(controller && light && shake);
    // Plain pointers taken from handles, usable as long as the loaded scene stays alive.
    for (const auto& h : controller->WallImages()) walls.push_back(h.Get());
    ASSERT_EQ(walls.size(), 2u) << "inactive wall images are wall images too";
    engine::rx::AddTo(EventBus::GetSubject<VibrationPop>().Subscribe(
                          [this](const VibrationPop&) { ++vibrations; }),
                      subs);
    engine::rx::AddTo(EventBus::GetSubject<PlaySFX>().Subscribe(
                          [this](const PlaySFX& s) { sounds.push_back(s); }),
                      subs);
  }

  // Compares red, green and blue within 1e-4 and leaves alpha out.
  static bool Near(const engine::Color& a, const engine::Color& b) {
    return std::abs(a.r - b.r) < 1e-4f && std::abs(a.g - b.g) < 1e-4f &&
           std::abs(a.b - b.b) < 1e-4f;
  }
  // Treats a colour as mid-fade when it matches neither end: between black and white, a grey
  // passes and black itself does not.
  bool Between(const engine::Color& c, const engine::Color& from, const engine::Color& to) {
    return !Near(c, from) && !Near(c, to);
  }

  LightController* controller = nullptr;
  engine::render::Light* light = nullptr;
  engine::render::CameraImpulseSource* shake = nullptr;
  std::vector<engine::render::SpriteRenderer*> walls;
  int vibrations = 0;
  std::vector<PlaySFX> sounds;
  // The subscriptions capture this fixture and sit on a global bus. Declared last, they are
  // released first, before the counters they write to and before the engine in the base class.
  engine::rx::CompositeDisposable subs;
};

TEST_F(LightControllerTest, BrightHidesTheWallsAtOnceAndFadesToDayInOneAndAHalfSeconds) {
  LoadHouse(json::object());
  // The colour the light is loaded with, not the asset's nightColor; the fade to day starts from
  // here.
  const engine::Color night(0, 0, 0);
  controller->Initialize();
  const engine::Color day = controller->Colors().dayColor;
  ASSERT_FALSE(Near(day, night));
  // No frame has run since Initialize, so the walls must be hidden by the call itself and not by a
  // fade.
  for (engine::render::SpriteRenderer* w : walls) EXPECT_EQ(w->Alpha(), 0.0f);
  e.RunSeconds(0.75);
  EXPECT_TRUE(Between(light->color, night, day));
  e.RunSeconds(0.7);
  EXPECT_TRUE(Between(light->color, night, day)) << "still fading at 1.45 s";
  // Brings the total to 1.55 s, just past the 1.5 s fade.
  e.RunSeconds(0.1);
  EXPECT_TRUE(Near(light->color, day));
  // Brightening sends neither a vibration nor a sound; those belong to SetDark.
  EXPECT_EQ(vibrations, 0);
  EXPECT_TRUE(sounds.empty());
}

TEST_F(LightControllerTest, DarkFadesTheWallsInOneSecondAndTheLightInOneAndAHalf) {
  LoadHouse(json::object());
  controller->Initialize();
  // Outlasts the 1.5 s fade to day, so the light's current colour can stand for day below.
  e.RunSeconds(2);
  const engine::Color day = light->color;
  const engine::Color night = controller->Colors().nightColor;

  controller->SetDark();
  EXPECT_EQ(shake->ImpulseCount(), 1);
  EXPECT_EQ(vibrations, 1);
  ASSERT_EQ(sounds.size(), 1u);
  EXPECT_EQ(sounds[0].sfxId, 2001);
  // The sound comes from the controller's own position, set to (1, 2, 3) in LoadHouse.
  EXPECT_EQ(sounds[0].position, engine::Vec3(1, 2, 3));

  e.RunSeconds(0.5);
  for (engine::render::SpriteRenderer* w : walls) {
    EXPECT_GT(w->Alpha(), 0.0f);
    EXPECT_LT(w->Alpha(), 1.0f);
  }
  // Now 1.05 s after SetDark: the one-second wall fade is over while the light still has 0.45 s to
  // go.
  e.RunSeconds(0.55);
  for (engine::render::SpriteRenderer* w : walls) EXPECT_EQ(w->Alpha(), 1.0f);
  EXPECT_TRUE(Between(light->color, day, night)) << "the light takes longer than the walls";
  // At 1.55 s the light's fade has ended too.
  e.RunSeconds(0.5);
  EXPECT_TRUE(Near(light->color, night));

  // Back to bright mid-fade: the walls vanish at once and stay gone.
  controller->SetDark();
  e.RunSeconds(0.3);
  controller->SetBright();
  // Longer than the 0.7 s the wall fade had left, so a fade that SetBright failed to stop would
  // show up here as a visible wall.
  e.RunSeconds(1);
  for (engine::render::SpriteRenderer* w : walls) EXPECT_EQ(w->Alpha(), 0.0f);
}

TEST_F(LightControllerTest, AuthoredTimesAndAppearCurveAreUsed) {
  const engine::AnimationCurve curve = engine::AnimationCurve::EaseInOut();
  LoadHouse({{"wallImageAppearTime", 2.0}, {"appearCurve", curve.ToJson()}});
  controller->Initialize();
  controller->SetDark();
  e.RunSeconds(0.5);  // a quarter of the appearing
  // The alpha follows the curve's value at 0.5 / 2.0 = 0.25 and not the plain time fraction; the
  // tolerance leaves room for frame steps.
  EXPECT_NEAR(walls[0]->Alpha(), curve.Evaluate(0.25f), 0.03f);
  // 1.5 s of the authored 2 s have passed, by which time a one-second fade would already be
  // complete.
  e.RunSeconds(1.0);
  EXPECT_LT(walls[0]->Alpha(), 1.0f);
  e.RunSeconds(0.55);
  EXPECT_EQ(walls[0]->Alpha(), 1.0f);
}

// A resource root of its own, for light colours that are missing or broken.
class ScratchResources {
 public:
  // Points the global resource root at a temporary folder and remembers the old one. The process
  // id and test name keep test processes running side by side out of each other's folders.
  ScratchResources() : _previous(engine::Resources::Root()) {
    _root = std::filesystem::temp_directory_path() /
            ("dusk-lights-" + std::to_string(getpid()) + "-" +
             ::testing::UnitTest::GetInstance()->current_test_info()->name());
    // Creates the subfolder up front, because opening an output file does not create missing
    // directories.
    std::filesystem::create_directories(_root / "lights");
    engine::Resources::SetRoot(_root.string());
  }
  // Restores the previous root before deleting the folder. The error_code overload reports a
  // failed removal through ec, so a file system error does not throw out of the destructor.
  ~ScratchResources() {
    engine::Resources::SetRoot(_previous);
    std::error_code ec;
    std::filesystem::remove_all(_root, ec);
  }
  // The stream is a temporary, so the file is flushed and closed by the end of the statement,
  // ready to be loaded.
  void Write(const std::string& path, const std::string& text) {
    std::ofstream(_root / path) << text;
  }

 private:
  std::string _previous;
  std::filesystem::path _root;
};

TEST_F(LightControllerTest, UnreadableLightColoursFallBackToTheDefaultsWithAnError) {
  struct Case {
    const char* path;
    const char* text;  // null: no file
  };
  // Three ways to fail: no file at all, text that stops inside an array, and valid JSON with a
  // number in place of the day colour.
  const std::vector<Case> cases = {
      {"lights/Missing", nullptr},
      {"lights/NotJson", "{\"dayColor\": [1, 1"},
      {"lights/WrongKind", "{\"dayColor\": 5, \"nightColor\": [0, 0, 0]}"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    // Declared before the engine, so the scratch root stays in place until that engine is gone.
    // Each pass creates and removes its own folder.
    ScratchResources resources;
    // The controller names its asset without an extension, so ".json" is added just for the file
    // on disk.
    if (c.text) resources.Write(std::string(c.path) + ".json", c.text);
    engine::Engine local;
    engine::Scene& s = local.CreateScene("Light");
    engine::ContentReport report;
    ASSERT_TRUE(engine::LoadSceneContentJson(
        s,
        json{{"objects",
              {{{"name", "Controller"},
                {"components",
                 {{{"type", "LightController"}, {"fields", {{"lightColor", c.path}}}}}}}}}},
        "test", &report));
    LightController* lc = s.Find("Controller")->GetComponent<LightController>();
    // Capturing starts after the scene is loaded, so the error found below must come from
    // Initialize or later.
    engine::LogCapture log;
    lc->Initialize();
    EXPECT_TRUE(log.Contains(engine::LogLevel::Error, c.path));
    EXPECT_EQ(lc->Colors().dayColor, LightColorAsset{}.dayColor);
    // The default is expected for night as well, even in the last case, where nightColor is well
    // formed and dayColor is the broken one.
    EXPECT_EQ(lc->Colors().nightColor, LightColorAsset{}.nightColor);
    lc->SetDark();  // nothing to light, nothing to fade: still no harm
  }
}

// ---------------------------------------------------------------- cameras

TEST_F(EnvironmentTest, CameraSwitchKeepsExactlyOneCameraOn) {
  Load(json::array({
      {{"name", "Deploy"}, {"id", "deploy"}},
      {{"name", "Hunt"}, {"id", "hunt"}},
      {{"name", "Cameras"},
       {"components",
        {{{"type", "CameraController"},
          {"fields",
           {{"deployCamera", {{"ref", "deploy"}}}, {"huntingCamera", {{"ref", "hunt"}}}}}}}}},
  }));
  auto* cams = Find<CameraController>("Cameras");
  engine::GameObject* deploy = scene->Find("Deploy");
  engine::GameObject* hunt = scene->Find("Hunt");
  // Neither object is marked inactive in the content, so the first switch has to turn one off as
  // well as keep the other on.
  cams->SwitchToHuntingCam();
  EXPECT_FALSE(deploy->ActiveSelf());
  EXPECT_TRUE(hunt->ActiveSelf());
  cams->SwitchToDeployCam();
  EXPECT_TRUE(deploy->ActiveSelf());
  EXPECT_FALSE(hunt->ActiveSelf());
}

TEST_F(EnvironmentTest, CameraControllerWithOneCameraWarnsOnceAndSwitchesThatOne) {
  Load(json::array({
      {{"name", "Deploy"}, {"id", "deploy"}},
      {{"name", "Cameras"},
       {"components",
        {{{"type", "CameraController"}, {"fields", {{"deployCamera", {{"ref", "deploy"}}}}}}}}},
  }));
  engine::LogCapture log;
  auto* cams = Find<CameraController>("Cameras");
  cams->SwitchToHuntingCam();
  cams->SwitchToDeployCam();
  // Two switches run with the hunting camera missing, yet one warning is expected, not one per
  // switch.
  EXPECT_EQ(log.Count(engine::LogLevel::Warning), 1);
  EXPECT_TRUE(scene->Find("Deploy")->ActiveSelf());
}

// ---------------------------------------------------------------- exit doors

TEST_F(EnvironmentTest, ExitDoorsOpenForTheHuntingAndCloseAfterItUntilTheyAreGone) {
  // The bus is shared by the whole process and may already have listeners, so the count is
  // compared with this baseline instead of zero.
  const size_t listenersBefore = EventBus::GetSubject<HuntingPhaseStart>().ObserverCount();
  Load(json::array({{{"name", "Door"}, {"components", {{{"type", "ExitDoor"}}}}}}));
  auto* door = Find<ExitDoor>("Door");
  EventBus::Broadcast(HuntingPhaseStart{});
  // Read straight after the broadcast with no frame in between, so the door must react inside the
  // event itself.
  EXPECT_EQ(door->Animator().lastTrigger, "open");
  EventBus::Broadcast(HuntingPhaseEnd{});
  EXPECT_EQ(door->Animator().lastTrigger, "close");
  // One trigger per event: one to open and one to close.
  EXPECT_EQ(door->Animator().count, 2);

  // The door goes with its scene, so its pointer must not be used below. The frame gives the
  // engine a chance to finish the removal before the listeners are counted.
  e.UnloadScene(*scene);
  e.Frame();
  EXPECT_EQ(EventBus::GetSubject<HuntingPhaseStart>().ObserverCount(), listenersBefore);
  EventBus::Broadcast(HuntingPhaseStart{});  // nobody left to hear it
}

}  // namespace
}  // namespace dusk
