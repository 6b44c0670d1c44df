/*
 * Builds the stage the coin tests run on and records what the coin code publishes. The fixture's
 * constructor registers the stage components, lays the road if asked, instantiates the chest from
 * JSON and subscribes to the effect and sound events, which gather in two lists for the tests to
 * check. The coin manager is made only when a test first asks for it, and it works on that chest.
 * Tests then drop or collect coins, advance the engine by frames or seconds, and read positions,
 * sounds and effects back.
 */
#pragma once
// A tiny house for the coin tests: a road floor, a chest with three looks, three broken
// chests of two pieces each and three life icons, and the coin manager with its pool made
// from the game's own coin template. One frame is one physics step of 0.02 s.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "engine/anim/animator.h"
#include "engine/core/engine.h"
#include "engine/physics/physics.h"
#include "engine/resources/component_registry.h"
#include "engine/resources/template.h"
#include "engine/rx/rx.h"
#include "framework/event_bus.h"
#include "framework/game_events.h"
#include "stage/coin/broken_chest.h"
#include "stage/coin/coin_box_object.h"
#include "stage/coin/coin_drop.h"
#include "stage/coin/coin_drop_manager.h"
#include "engine/render/camera.h"
#include "stage/stage_components.h"

namespace cointest {

using engine::Vec3;

// The three ids only need to differ from each other, as they go into the chest's fields and the
// tests count sounds by id.
constexpr int kCoinGetSfx = 71;
constexpr int kBoxBreakSfx = 72;
constexpr int kBoxOpenSfx = 73;
constexpr float kPieceMass = 100;

// The chest as content writes it; looks and broken chests listed for 1, 2 and 3 lives.
inline nlohmann::json ChestJson() {
  nlohmann::json looks = nlohmann::json::array();
  nlohmann::json icons = nlohmann::json::array();
  nlohmann::json broken = nlohmann::json::array();
  nlohmann::json children = nlohmann::json::array();
  // Entry lives - 1 of each list belongs to that number of lives, so the order in which the loop
  // appends matters. The refs and the child ids are built from the same number and must stay in
  // step: "look2" in the list points to the child with the id "look2".
  for (int lives = 1; lives <= 3; ++lives) {
    const std::string n = std::to_string(lives);
    looks.push_back({{"ref", "look" + n}});
    icons.push_back({{"ref", "icon" + n}});
    broken.push_back({{"ref", "broken" + n}});
    children.push_back(
        {{"name", "Look" + n},
         {"id", "look" + n},
         {"components", {{{"type", "Animator"}, {"fields", {{"controller", "Animators/Chest"}}}}}},
         {"children", {{{"name", "Lid"}}}}});
    children.push_back({{"name", "Icon" + n}, {"id", "icon" + n}});
    nlohmann::json pieces = nlohmann::json::array();
    nlohmann::json parts = nlohmann::json::array();
    for (int p = 0; p < 2; ++p) {
      // The chest's number is part of the id, so pieces of different chests don't clash: chest 1
      // has piece10 and piece11, chest 2 has piece20 and piece21.
      const std::string id = "piece" + n + std::to_string(p);
      parts.push_back({{"ref", id}});
      // The centres are 0.6 apart and each box is 0.5 wide, so the two pieces start with a gap of
      // 0.1 between them and don't push each other apart.
      pieces.push_back({{"name", "Piece" + std::to_string(p)},
                        {"id", id},
                        {"transform", {{"position", {p == 0 ? -0.3 : 0.3, 0.3, 0}}}},
                        {"components",
                         {{{"type", "Rigidbody"}, {"fields", {{"mass", kPieceMass}}}},
                          {{"type", "BoxCollider"}, {"fields", {{"size", {0.5, 0.5, 0.5}}}}}}}});
    }
    children.push_back({{"name", "Broken" + n},
                        {"id", "broken" + n},
                        {"components", {{{"type", "BrokenChest"}, {"fields", {{"parts", parts}}}}}},
                        {"children", pieces}});
  }
  children.push_back(
      {{"name", "Shake"}, {"id", "shake"}, {"components", {{{"type", "CameraImpulseSource"}}}}});
  // The chest stands away from the origin, near which the tests drop their coins, so a collected
  // coin has a real distance to fly.
  return {{"name", "CoinBox"},
          {"transform", {{"position", {6, 0, 6}}}},
          {"components",
           {{{"type", "CoinBoxObject"},
             {"fields",
              {{"lifeImages", icons},
               {"chestObjects", looks},
               {"brokenChestObjects", broken},
               {"coinGetSfxId", kCoinGetSfx},
               {"boxBreakSfxId", kBoxBreakSfx},
               {"boxOpenSfxId", kBoxOpenSfx},
               {"cameraShake", {{"ref", "shake"}}}}}}}},
          {"children", children}};
}

class CoinScene : public ::testing::Test {
 protected:
  // Static because it is called while the engine member is being initialised, before the rest of
  // the fixture exists.
  static engine::EngineConfig Config() {
    engine::EngineConfig c;
    c.targetFrameRate = 50;  // one frame, one physics step
    return c;
  }

  explicit CoinScene(bool withRoad = true) : _engine(Config()) {
    // Has to come before the chest is instantiated, since the template names its components by
    // type and they are looked up in the registry.
    dusk::RegisterStageComponents(engine::ComponentRegistry::Global());
    if (withRoad) {
      engine::GameObject& floor = _engine.CreateObject("Road");
      floor.SetLayer(engine::kLayerRoad);
      // The box is 1 high and centred at -0.5, which puts the road's surface at height 0. It
      // reaches 30 units from the origin on each side.
      floor.transform().SetPosition(Vec3(0, -0.5f, 0));
      floor.AddComponent<engine::BoxCollider>().SetSize(Vec3(60, 1, 60));
    }
    engine::Template t(ChestJson(), "test chest");
    engine::ContentReport report;
    engine::GameObject* obj = engine::Instantiate(t, nullptr, &report);
    EXPECT_TRUE(report.Ok()) << (report.errors.empty() ? "" : report.errors.front());
    _chest = obj ? obj->GetComponent<dusk::CoinBoxObject>() : nullptr;
    if (!_chest) {
      ADD_FAILURE() << "no chest";
      // A constructor cannot use GoogleTest's ASSERT macros, and going on would make Manager()
      // dereference a null chest, so the whole run stops here.
      std::abort();
    }
    _subscriptions.Add(dusk::EventBus::GetSubject<dusk::PlayFX>().Subscribe(
        [this](const dusk::PlayFX& e) { _effects.push_back(e); }));
    _subscriptions.Add(dusk::EventBus::GetSubject<dusk::PlaySFX>().Subscribe(
        [this](const dusk::PlaySFX& e) { _sounds.push_back(e.sfxId); }));
  }

  // The callbacks capture this fixture and write into its lists, so they are cut off before any
  // member is destroyed.
  ~CoinScene() override { _subscriptions.Dispose(); }

  // Creates and initialises the manager on the first call and returns the same one afterwards. A
  // test that needs it to hear an event must call this beforehand. After a test resets the
  // pointer, the next call would build a new manager.
  dusk::CoinDropManager& Manager() {
    if (!_manager) {
      _manager = std::make_unique<dusk::CoinDropManager>(*_chest);
      _manager->Initialize();
    }
    return *_manager;
  }

  void Step(int frames = 1) { _engine.RunFrames(frames); }
  void StepSeconds(double seconds) { _engine.RunSeconds(seconds); }
  // This is game time, which follows the engine's time scale; real time is read from unscaledTime.
  double Now() const { return _engine.Time().time; }

  int SoundCount(int id) const {
    int n = 0;
    for (int s : _sounds) n += s == id;
    return n;
  }

  // A snapshot in the order of the manager's list, leaving out handles whose coin is gone. It does
  // not follow later changes, so take it before coins are collected or swept if they are to be
  // checked afterwards.
  std::vector<dusk::CoinDrop*> Coins() {
    std::vector<dusk::CoinDrop*> out;
    for (const auto& h : Manager().Drops())
      if (dusk::CoinDrop* c = h.Get()) out.push_back(c);
    return out;
  }

  // Distance on the ground, ignoring height: from (3, 5, 4) to the origin it is 5.
  static float Flat(const Vec3& a, const Vec3& b) {
    return glm::length(engine::Vec2(a.x - b.x, a.z - b.z));
  }

  // Members are destroyed in reverse order, so the manager goes before the engine that holds the
  // chest it refers to. Keep the engine declared first.
  engine::Engine _engine;
  dusk::CoinBoxObject* _chest = nullptr;
  std::unique_ptr<dusk::CoinDropManager> _manager;
  std::vector<dusk::PlayFX> _effects;
  std::vector<int> _sounds;
  engine::rx::CompositeDisposable _subscriptions;
};

}  // namespace cointest
