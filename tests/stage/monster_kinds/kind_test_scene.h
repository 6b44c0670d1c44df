#pragma once
// Tiny scenes for the seizing kinds: the visitor tests' floor and path with real visitors,
// and monsters made from the game's own templates (resources/Monsters) through the monster
// pool and manager, placed and set hunting as the house does. One frame is one physics step.
#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "engine/core/log.h"
#include "engine/resources/component_registry.h"
#include "engine/resources/resources.h"
#include "engine/resources/template.h"
#include "stage/house_interfaces.h"
#include "stage/monster/kinds/monster_kind_components.h"
#include "stage/monster/monster.h"
#include "stage/monster/monster_components.h"
#include "stage/monster/monster_level_provider.h"
#include "stage/monster/monster_manager.h"
#include "stage/monster/monster_pool.h"
#include "stage/visitor/visitor_hp.h"
#include "stage/visitor/visitor_test_scene.h"

namespace kindtest {

using engine::Vec3;

// Monster ids of the seven kinds (resources/MonsterInfo.json).
inline constexpr int BED = 1101;
inline constexpr int CARPET = 1201;
inline constexpr int POOL = 1301;
inline constexpr int HUGGY_WUGGY = 1401;
inline constexpr int DRACULA = 1501;
inline constexpr int IMPOSTOR = 1601;
inline constexpr int RING = 2501;
// The shooting, burning and roaming kinds (the clock, 2101, and the painting, 2201, name
// their own in their tests).
inline constexpr int LASER = 2301;
inline constexpr int FIREPLACE = 2401;
inline constexpr int SIREN_HEAD = 1701;
inline constexpr int SLENDER_MAN = 1801;
inline constexpr int MEDIEVAL_ARMOR = 1901;

inline const char* KindName(int id) {
  switch (id) {
    case BED:
      return "Bed";
    case CARPET:
      return "Carpet";
    case POOL:
      return "Pool";
    case HUGGY_WUGGY:
      return "HuggyWuggy";
    case DRACULA:
      return "Dracula";
    case IMPOSTOR:
      return "Impostor";
    case RING:
      return "Ring";
    case 2101:
      return "CuckooClock";
    case 2201:
      return "Valack";
    case LASER:
      return "Laser";
    case FIREPLACE:
      return "Fireplace";
    case SIREN_HEAD:
      return "SirenHead";
    case SLENDER_MAN:
      return "SlenderMan";
    case MEDIEVAL_ARMOR:
      return "MedievalArmor";
  }
  return "?";
}

class HuntingPhase final : public dusk::IStagePhaseProvider {
 public:
  bool hunting = false;
  bool IsHuntingPhase() const override { return hunting; }
};

class CardLevels final : public dusk::IMonsterLevelProvider {
 public:
  std::map<int, int> levels;
  int GetLevel(int monsterId) const override {
    auto it = levels.find(monsterId);
    return it == levels.end() ? 1 : it->second;
  }
};

class KindScene : public visitortest::VisitorScene {
 protected:
  KindScene() {
    engine::ComponentRegistry& r = engine::ComponentRegistry::Global();
    dusk::RegisterMonsterComponents(r);
    dusk::RegisterMonsterKindComponents(r);
    _pool.Initialize();
    _subscriptions.Add(dusk::EventBus::GetSubject<dusk::VisitorKilled>().Subscribe(
        [this](const dusk::VisitorKilled& e) { _killed.push_back(e.visitor); }));
  }

  // The game's template of a kind and merge level, as JSON, for tests that change a number.
  static nlohmann::json TemplateJson(int id, int level) {
    const std::string path =
        std::string("Monsters/Monster_") + KindName(id) + "_L" + std::to_string(level);
    std::optional<nlohmann::json> j = engine::Resources::LoadJson(path);
    if (!j) {
      ADD_FAILURE() << "cannot load " << path;
      std::abort();
    }
    return *j;
  }

  // Uses these templates instead of the game's folder.
  void UseTemplates(const std::vector<nlohmann::json>& templates) {
    std::vector<std::shared_ptr<const engine::Template>> ts;
    for (const nlohmann::json& j : templates)
      ts.push_back(std::make_shared<engine::Template>(j, "test " + j.value("name", "")));
    _pool.InitializeWith(ts);
  }

  // A monster of the kind placed on the floor at `point`, facing +z, hunting from the next
  // frames on (as one deployed during the hunting phase).
  dusk::Monster& PlaceHunting(int id, const Vec3& point = Vec3(0, 0, 0), int level = 1) {
    dusk::Monster* m = level == 1 ? _manager.GetMonsterInstance(id) : nullptr;
    if (level != 1) {
      m = _pool.GetMonsterInstance(id, level);
      if (m) {
        m->Initialize();
        m->SetLevel(_levels.GetLevel(id));
      }
    }
    if (!m) {
      ADD_FAILURE() << "no template for " << id << " level " << level;
      std::abort();
    }
    m->transform().SetPosition(point);
    _phase.hunting = true;
    _manager.Deploy(*m);
    Step(3);
    EXPECT_TRUE(m->IsInHunting());
    return *m;
  }

  // A visitor standing still where it is put: running (so targetable), held on the spot.
  dusk::Visitor& StandingVisitor(const Vec3& position, int hp = 2,
                                 const std::string& templateName = "Visitor_Basic") {
    dusk::Visitor& v = MakeReady(
        templateName,
        [&](nlohmann::json& j) {
          visitortest::ComponentFields(j, "Visitor")["panicPauseTime"] = 0.02;
          if (hp > 0) visitortest::ComponentFields(j, "VisitorHP")["hpMax"] = hp;
        },
        position);
    v.StartRunning();
    for (int i = 0; i < 5 && !v.IsInRunningState(); ++i) Step();
    EXPECT_TRUE(v.IsInRunningState());
    v.SetSpeedMultiplier(0);
    return v;
  }

  // Steps until `done` holds, at most `maxSteps`; whether it came.
  bool StepUntil(const std::function<bool()>& done, int maxSteps = 600) {
    for (int i = 0; i < maxSteps; ++i) {
      if (done()) return true;
      Step();
    }
    return done();
  }

  bool WasKilled(const dusk::Visitor& v) const {
    return std::find(_killed.begin(), _killed.end(), &v) != _killed.end();
  }

  // Everything the kinds log while a test runs (a parameter a kind sets that its animator
  // lacks, a template part it misses).
  engine::LogCapture _log;
  HuntingPhase _phase;
  CardLevels _levels;
  dusk::MonsterPool _pool;
  dusk::MonsterManager _manager{_pool, &_levels, _phase};
  std::vector<dusk::Visitor*> _killed;
};

}  // namespace kindtest
