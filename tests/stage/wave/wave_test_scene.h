#pragma once
// A small house made in code for the wave and controller tests: a wave manager with its
// wave templates of visitor stand-ins, and an exit with its floor point, built through the
// same JSON content path as authored houses.
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "engine/core/engine.h"
#include "engine/resources/component_registry.h"
#include "engine/resources/template.h"
#include "stage/wave/exit_trigger.h"
#include "stage/wave/visitor_placeholder.h"
#include "stage/wave/wave.h"
#include "stage/wave/wave_components.h"
#include "stage/wave/wave_manager.h"

namespace wavetest {

struct VisitorDef {
  int coinReward = 1;
  bool isBoss = false;
  int enemyCount = 1;
  float speed = 0;         // standing still unless a test wants them to run
  std::string tag;         // empty: the stand-in tags itself "Visitor"
  int hiddenChildren = 0;  // inactive visitors below it, as split children are
  float z = 0;
};

struct WaveDef {
  std::vector<VisitorDef> visitors;
  int monsterCountMax = 1;
};

struct HouseDef {
  std::vector<WaveDef> waves;
  bool infiniteWave = false;
  float interval = 1;
};

inline constexpr float kExitZ = 20;

inline nlohmann::json VisitorJson(const VisitorDef& v, const std::string& name) {
  nlohmann::json obj = {{"name", name},
                        {"transform", {{"position", {0, 0, v.z}}}},
                        {"components",
                         {{{"type", "VisitorPlaceholder"},
                           {"fields",
                            {{"isBoss", v.isBoss},
                             {"coinReward", v.coinReward},
                             {"enemyCount", v.enemyCount},
                             {"speed", v.speed}}}}}}};
  if (!v.tag.empty()) obj["tag"] = v.tag;
  for (int c = 0; c < v.hiddenChildren; ++c) {
    VisitorDef child;
    child.coinReward = v.coinReward;
    nlohmann::json childJson = VisitorJson(child, name + "_Split" + std::to_string(c + 1));
    childJson["active"] = false;
    obj["children"].push_back(childJson);
  }
  return obj;
}

inline nlohmann::json HouseJson(const HouseDef& def) {
  nlohmann::json waveData = nlohmann::json::array();
  nlohmann::json templates = nlohmann::json::array();
  for (size_t w = 0; w < def.waves.size(); ++w) {
    const std::string id = "wave" + std::to_string(w + 1);
    waveData.push_back(
        {{"wave", {{"ref", id}}}, {"monsterCountMax", def.waves[w].monsterCountMax}});
    nlohmann::json visitors = nlohmann::json::array();
    for (size_t v = 0; v < def.waves[w].visitors.size(); ++v)
      visitors.push_back(VisitorJson(def.waves[w].visitors[v], "Visitor" + std::to_string(v + 1)));
    templates.push_back({{"name", "Wave" + std::to_string(w + 1)},
                         {"id", id},
                         {"components", {{{"type", "Wave"}}}},
                         {"children", visitors}});
  }
  return nlohmann::json::array(
      {{{"name", "HouseRoot"},
        {"children",
         {{{"name", "WaveManager"},
           {"components",
            {{{"type", "WaveManager"},
              {"fields",
               {{"waveData", waveData},
                {"infiniteWave", def.infiniteWave},
                {"interval", def.interval}}}}}},
           {"children", templates}},
          {{"name", "Exit"},
           {"transform", {{"position", {0, 0, kExitZ}}}},
           {"components",
            {{{"type", "ExitTrigger"},
              {"fields", {{"bottom", {{"ref", "bottom"}}}, {"halfExtents", {2, 2, 2}}}}}}},
           {"children", {{{"name", "Bottom"}, {"id", "bottom"}}}}}}}}});
}

// One house scene on a fresh engine, its wave manager initialised with its exit.
class TestHouse {
 public:
  explicit TestHouse(const HouseDef& def) {
    dusk::RegisterWaveComponents(engine::ComponentRegistry::Global());
    scene = &engine.CreateScene("House_Test");
    engine.SetActiveScene(*scene);
    engine::LoadSceneContentJson(*scene, HouseJson(def), "test house", &report);
    manager = scene->FindObjectOfType<dusk::WaveManager>(true);
    exit = scene->FindObjectOfType<dusk::ExitTrigger>(true);
    if (manager) manager->Initialize(exit);
  }

  std::vector<dusk::VisitorPlaceholder*> Visitors() const {
    std::vector<dusk::VisitorPlaceholder*> out;
    for (dusk::IEnemy* e : manager->CurrentEnemies())
      if (auto* v = dynamic_cast<dusk::VisitorPlaceholder*>(e)) out.push_back(v);
    return out;
  }

  // Runs frames until at least one physics step has run, so the exit has looked.
  void StepPhysics() {
    const int64_t before = engine.Time().fixedStepCount;
    while (engine.Time().fixedStepCount == before) engine.Frame();
  }

  // Puts a visitor inside the exit volume; it is reported at the next physics step.
  void MoveIntoExit(dusk::VisitorPlaceholder& v) {
    v.transform().SetPosition(engine::Vec3(0, 0, kExitZ));
  }
  void ArriveNow(dusk::VisitorPlaceholder& v) {
    MoveIntoExit(v);
    StepPhysics();
  }

  engine::Engine engine;
  engine::Scene* scene = nullptr;
  engine::ContentReport report;
  dusk::WaveManager* manager = nullptr;
  dusk::ExitTrigger* exit = nullptr;
};

// Counts the emissions of a signal stream.
struct Counter {
  int count = 0;
  engine::rx::Disposable subscription;
  template <class Stream>
  explicit Counter(const Stream& stream) : subscription(stream.Subscribe([this] { ++count; })) {}
  ~Counter() { subscription.Dispose(); }
  Counter(const Counter&) = delete;
  Counter& operator=(const Counter&) = delete;
};

inline WaveDef Plain(int count, int coinReward = 1) {
  WaveDef w;
  for (int i = 0; i < count; ++i) {
    VisitorDef v;
    v.coinReward = coinReward;
    w.visitors.push_back(v);
  }
  return w;
}

}  // namespace wavetest
