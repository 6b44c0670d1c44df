#pragma once
// A tiny house for visitor tests: a road floor with a navigation mesh, one authored path, an
// exit point, the running system, and visitors made from the game's own templates (with a
// field or two changed where a test needs it). One frame is one physics step.
#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "engine/anim/animator.h"
#include "engine/core/engine.h"
#include "engine/nav/nav_mesh_service.h"
#include "engine/nav/nav_mesh_source.h"
#include "engine/physics/physics.h"
#include "engine/render/particles.h"
#include "engine/resources/resources.h"
#include "engine/resources/template.h"
#include "engine/rx/rx.h"
#include "framework/event_bus.h"
#include "framework/game_events.h"
#include "stage/visitor/running/path_drawer.h"
#include "stage/visitor/running/running_state.h"
#include "stage/visitor/running/visitor_running_system.h"
#include "stage/visitor/visitor.h"
#include "stage/visitor/visitor_body_controller.h"
#include "stage/visitor/visitor_components.h"
#include "stage/visitor/visitor_dead_handler.h"
#include "stage/visitor/visitor_fsm.h"
#include "stage/visitor/visitor_hp.h"
#include "stage/visitor/visitor_renderer.h"
#include "stage/visitor/visitor_states.h"

namespace visitortest {

using dusk::Visitor;
using engine::Vec3;

// Counts of what a visitor told the world, to check that each thing is told once.
struct Heard {
  int killed = 0;        // OnKilled
  int victimKilled = 0;  // OnVictimKilled
  int busKilled = 0;     // VisitorKilled on the bus
  int startRunning = 0;
  int exitRunning = 0;
};

// Edits of a template's JSON before it is made: the root object's component of a type.
inline nlohmann::json& ComponentFields(nlohmann::json& object, const std::string& type) {
  for (nlohmann::json& c : object["components"])
    if (c["type"] == type) return c["fields"];
  ADD_FAILURE() << "no component " << type;
  static nlohmann::json none;
  return none;
}

class VisitorScene : public ::testing::Test {
 protected:
  static engine::EngineConfig Config() {
    engine::EngineConfig c;
    c.targetFrameRate = 50;  // one frame, one physics step
    return c;
  }

  explicit VisitorScene(int floorLayer = engine::kLayerRoad) : _engine(Config()) {
    dusk::RegisterVisitorComponents(engine::ComponentRegistry::Global());
    engine::RegisterNavComponents(engine::ComponentRegistry::Global());
    engine::GameObject& floor = _engine.CreateObject("Floor");
    floor.SetLayer(floorLayer);
    floor.transform().SetPosition(Vec3(0, -0.5f, 0));
    floor.AddComponent<engine::BoxCollider>().SetSize(Vec3(40, 1, 40));
    auto& source = floor.AddComponent<engine::NavMeshSource>();
    source.SetBox(Vec3(0, 0, 0), Vec3(40, 1, 40));
    _engine.Service<engine::NavMeshService>().BuildForScene(_engine.ActiveScene());

    engine::GameObject& path = _engine.CreateObject("Path");
    _drawer = &path.AddComponent<dusk::PathDrawer>();
    _drawer->OverridePath({Vec3(0, 0, 8), Vec3(0, 0, 16)});
    _running = std::make_unique<dusk::VisitorRunningSystem>(nullptr);

    _subscriptions.Add(dusk::EventBus::GetSubject<dusk::VisitorKilled>().Subscribe(
        [this](const dusk::VisitorKilled& e) { _busKilled.push_back(e.visitor); }));
    _subscriptions.Add(dusk::EventBus::GetSubject<dusk::PlaySFX>().Subscribe(
        [this](const dusk::PlaySFX& e) { _sounds.push_back(e.sfxId); }));
  }

  ~VisitorScene() override { _subscriptions.Dispose(); }

  static nlohmann::json LoadTemplateJson(const std::string& name) {
    std::optional<nlohmann::json> j = engine::Resources::LoadJson("Visitors/" + name);
    if (!j) {
      ADD_FAILURE() << "cannot load Visitors/" << name;
      return nlohmann::json::object();
    }
    return *j;
  }

  // A visitor of the template, at `position`, with `edit` applied to its JSON first.
  Visitor& Make(const std::string& templateName = "Visitor_Basic",
                const std::function<void(nlohmann::json&)>& edit = {},
                const Vec3& position = Vec3(0, 0, 0)) {
    nlohmann::json j = LoadTemplateJson(templateName);
    if (edit) edit(j);
    engine::Template t(j, "test " + templateName);
    engine::ContentReport report;
    engine::GameObject* obj =
        engine::Instantiate(t, position, engine::QuatIdentity(), nullptr, &report);
    EXPECT_TRUE(report.Ok()) << (report.errors.empty() ? "" : report.errors.front());
    Visitor* v = obj ? obj->GetComponent<Visitor>() : nullptr;
    if (!v) {
      ADD_FAILURE() << "no visitor in " << templateName;
      std::abort();
    }
    v->SetPathDrawer(_drawer);
    return *v;
  }

  // Ready for the wave: initialised, given the exit point, and listened to.
  Visitor& MakeReady(const std::string& templateName = "Visitor_Basic",
                     const std::function<void(nlohmann::json&)>& edit = {},
                     const Vec3& position = Vec3(0, 0, 0)) {
    Visitor& v = Make(templateName, edit, position);
    v.Initialize();
    v.SetExitPoint(kExit);
    Listen(v);
    return v;
  }

  // Running, with a short panic pause so tests get there quickly.
  Visitor& MakeRunning(const std::function<void(nlohmann::json&)>& edit = {},
                       const Vec3& position = Vec3(0, 0, 0)) {
    Visitor& v = MakeReady(
        "Visitor_Basic",
        [&](nlohmann::json& j) {
          ComponentFields(j, "Visitor")["panicPauseTime"] = 0.02;
          if (edit) edit(j);
        },
        position);
    v.StartRunning();
    for (int i = 0; i < 5 && !v.IsInRunningState(); ++i) Step();
    EXPECT_TRUE(v.IsInRunningState());
    Step(3);  // into its stride
    return v;
  }

  void Listen(Visitor& v) {
    // A visitor made where a removed one stood starts with a clean record.
    std::erase(_busKilled, &v);
    Heard& h = _heard[&v];
    h = Heard{};
    _subscriptions.Add(v.OnKilled().Subscribe([&h](dusk::IEnemy*) { ++h.killed; }));
    _subscriptions.Add(v.OnVictimKilled().Subscribe([&h] { ++h.victimKilled; }));
    _subscriptions.Add(v.OnStartRunning().Subscribe([&h] { ++h.startRunning; }));
    _subscriptions.Add(v.OnExitRunning().Subscribe([&h] { ++h.exitRunning; }));
  }

  Heard HeardFrom(Visitor& v) {
    Heard h = _heard[&v];
    for (Visitor* k : _busKilled)
      if (k == &v) ++h.busKilled;
    return h;
  }

  void Step(int steps = 1) { _engine.RunFrames(steps); }

  template <class S>
  static bool IsIn(const Visitor& v) {
    const dusk::VisitorFSM* fsm = v.Fsm();
    return fsm && fsm->IsRunning() && dynamic_cast<const S*>(fsm->CurrentState()) != nullptr;
  }

  dusk::AttackData Attack(int damage, dusk::MonsterAttackType type = dusk::MonsterAttackType::Hit,
                          int guid = 1, engine::GameObject* attacker = nullptr) {
    return dusk::AttackData(attacker ? attacker : &Attacker(), damage, type, guid);
  }

  engine::GameObject& Attacker(const Vec3& position = Vec3(-3, 0, 0)) {
    if (!_attacker) _attacker = &_engine.CreateObject("Monster");
    _attacker->transform().SetPosition(position);
    return *_attacker;
  }

  static constexpr Vec3 kExit{0, 0, 18};

  engine::Engine _engine;
  dusk::PathDrawer* _drawer = nullptr;
  std::unique_ptr<dusk::VisitorRunningSystem> _running;
  engine::GameObject* _attacker = nullptr;
  std::map<Visitor*, Heard> _heard;
  std::vector<Visitor*> _busKilled;
  std::vector<int> _sounds;
  engine::rx::CompositeDisposable _subscriptions;
};

}  // namespace visitortest
