#pragma once
// A small house for the tests of visitor paths, gates and running: floors and walls that the
// navigation mesh is built from, path drawers and visitors, all written as scene content so
// the registered names and fields are what is tested.
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "engine/core/engine.h"
#include "engine/nav/nav_mesh_service.h"
#include "engine/resources/component_registry.h"
#include "engine/resources/template.h"
#include "stage/stage_components.h"
#include "stage/visitor/running/path_components.h"
#include "stage/visitor/running/running_state.h"
#include "stage/visitor/running/visitor_running_system.h"
#include "stage/visitor/visitor.h"
#include "stage/visitor/visitor_components.h"
#include "stage/visitor/visitor_hp.h"
#include "stage/wave/wave_components.h"

namespace pathtest {

using engine::Vec3;
using nlohmann::json;

inline json V(const Vec3& v) { return json::array({v.x, v.y, v.z}); }

// A floor slab whose top lies at y = 0 and spans [x0, x1] x [z0, z1].
inline json Floor(const std::string& name, float x0, float x1, float z0, float z1) {
  return {{"name", name},
          {"transform", {{"position", {(x0 + x1) / 2, -0.1f, (z0 + z1) / 2}}}},
          {"components",
           {{{"type", "NavMeshSource"},
             {"fields",
              {{"area", "Walkable"}, {"shape", "Box"}, {"size", {x1 - x0, 0.2f, z1 - z0}}}}}}}};
}

// A wall: a solid box nobody walks on.
inline json Wall(const std::string& name, const Vec3& center, const Vec3& size) {
  return {{"name", name},
          {"transform", {{"position", V(center)}}},
          {"components",
           {{{"type", "NavMeshSource"},
             {"fields", {{"area", "Not Walkable"}, {"shape", "Box"}, {"size", V(size)}}}}}}};
}

inline json Drawer(const std::string& id, const Vec3& start, const std::vector<Vec3>& points) {
  json path = json::array();
  for (const Vec3& p : points) path.push_back(V(p));
  return {{"name", id},
          {"id", id},
          {"transform", {{"position", V(start)}}},
          {"components", {{{"type", "PathDrawer"}, {"fields", {{"path", path}}}}}}};
}

struct VisitorDef {
  std::string name;
  Vec3 position{0, 0, 0};
  std::string drawer;  // id of a drawer in the same content, or empty
  int hp = 3;
  float panicSpeed = 4;
  float panicPauseTime = 0.1f;
  float radius = 0.4f;
  int splitChildren = 0;  // hidden visitors inside this one
};

inline json VisitorJson(const VisitorDef& d) {
  json visitorFields = {{"panicSpeed", d.panicSpeed},
                        {"panicPauseTime", d.panicPauseTime},
                        {"coinReward", 2},
                        {"mainCollider", {{"ref", d.name + "_body"}}},
                        {"hp", {{"ref", d.name + "_hp"}}}};
  if (!d.drawer.empty()) visitorFields["pathDrawer"] = {{"ref", d.drawer}};
  json children = json::array();
  json split = json::array();
  for (int c = 0; c < d.splitChildren; ++c) {
    VisitorDef child;
    child.name = d.name + "_Split" + std::to_string(c + 1);
    child.hp = 1;
    json childJson = VisitorJson(child);
    childJson["active"] = false;
    childJson["id"] = child.name;
    children.push_back(childJson);
    split.push_back({{"ref", child.name}});
  }
  visitorFields["split"] = split;
  json obj = {{"name", d.name},
              {"tag", "Visitor"},
              {"layer", 9},
              {"transform", {{"position", V(d.position)}}},
              {"components",
               {{{"type", "VisitorHP"}, {"id", d.name + "_hp"}, {"fields", {{"hpMax", d.hp}}}},
                {{"type", "Rigidbody"}, {"fields", {{"isKinematic", true}, {"useGravity", false}}}},
                {{"type", "CapsuleCollider"},
                 {"id", d.name + "_body"},
                 {"fields", {{"radius", d.radius}, {"height", 1.8f}, {"center", {0, 0.9f, 0}}}}},
                {{"type", "Visitor"}, {"fields", visitorFields}}}}};
  if (!children.empty()) obj["children"] = children;
  return obj;
}

// A trigger box standing on the floor, with one component of `type` on it.
inline json TriggerBox(const std::string& name, const Vec3& center, const Vec3& size,
                       const std::string& type, const json& fields,
                       const Vec3& euler = Vec3(0, 0, 0)) {
  return {{"name", name},
          {"id", name},
          {"transform", {{"position", V(center)}, {"rotation", V(euler)}}},
          {"components",
           {{{"type", "BoxCollider"}, {"fields", {{"isTrigger", true}, {"size", V(size)}}}},
            {{"type", type}, {"fields", fields}}}}};
}

// One engine, one house scene, the navigation mesh built from what was loaded.
class PathWorld {
 public:
  PathWorld() {
    dusk::RegisterStageComponents(engine::ComponentRegistry::Global());
    dusk::RegisterVisitorComponents(engine::ComponentRegistry::Global());
    scene = &engine.CreateScene("House_PathTest");
    engine.SetActiveScene(*scene);
  }
  ~PathWorld() { system.reset(); }

  // Loads `objects` (a list of root objects) and rebuilds the navigation mesh.
  void Load(const json& objects) {
    engine::LoadSceneContentJson(*scene, objects, "path test house", &report);
    EXPECT_TRUE(report.Ok()) << (report.errors.empty() ? "" : report.errors.front());
    engine.Service<engine::NavMeshService>().BuildForScene(*scene);
  }

  void StartRunningSystem(dusk::WaveManager* waves = nullptr) {
    system = std::make_unique<dusk::VisitorRunningSystem>(waves);
  }

  template <class T = engine::GameObject>
  T* Find(const std::string& path) const {
    engine::GameObject* obj = scene->Find(path);
    if constexpr (std::is_same_v<T, engine::GameObject>)
      return obj;
    else
      return obj ? obj->GetComponent<T>() : nullptr;
  }
  dusk::Visitor* FindVisitor(const std::string& path) const { return Find<dusk::Visitor>(path); }

  // Initialises a visitor as its wave would, with the given exit point.
  dusk::Visitor& Prepare(const std::string& path, const Vec3& exitPoint) {
    dusk::Visitor* v = FindVisitor(path);
    EXPECT_NE(v, nullptr) << path;
    v->Initialize();
    v->SetExitPoint(exitPoint);
    return *v;
  }

  // Runs frames until `steps` more physics steps have run.
  void StepPhysics(int steps = 1) {
    const int64_t target = engine.Time().fixedStepCount + steps;
    while (engine.Time().fixedStepCount < target) engine.Frame();
  }
  // Runs physics steps until `done` holds or `maxSteps` have run; the steps it took.
  template <class F>
  int StepUntil(F done, int maxSteps) {
    int steps = 0;
    while (!done() && steps < maxSteps) {
      StepPhysics();
      ++steps;
    }
    return steps;
  }

  bool IsRunning(const dusk::Visitor& v) const { return v.IsInRunningState(); }

  engine::Engine engine;
  engine::Scene* scene = nullptr;
  engine::ContentReport report;
  std::unique_ptr<dusk::VisitorRunningSystem> system;
};

}  // namespace pathtest
