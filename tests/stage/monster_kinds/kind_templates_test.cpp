// The kinds' templates as the game loads them: every merge level of every kind is there,
// loads cleanly, carries its kind, and a higher level reaches further, seizes more or rests
// less than the one below it.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <map>

#include "engine/anim/animator.h"
#include "engine/physics/collider.h"
#include "engine/render/components.h"
#include "kind_test_scene.h"
#include "stage/monster/bullets.h"
#include "stage/monster/kinds/kind_support.h"
#include "stage/monster/kinds/monster_medieval_armor.h"
#include "stage/monster/monster_kind.h"

using namespace kindtest;
using dusk::Monster;

namespace {

class KindTemplates : public KindScene {};

// Every kind but the clock and the painting, which have tests of their own levels.
const int kKinds[] = {BED,      CARPET,    POOL,       RING,        DRACULA, HUGGY_WUGGY,
                      IMPOSTOR, FIREPLACE, SIREN_HEAD, SLENDER_MAN, LASER,   MEDIEVAL_ARMOR};

// How strong a template is, in the numbers merging may raise.
struct Strength {
  float reach = 0;  // volume of the reach
  int targets = 0;  // victims per attack
  float rest = 0;   // cooltime
  int damage = 0;
};

float ReachVolume(const dusk::VictimScanner& scanner) {
  const engine::GameObject& o = scanner.gameObject();
  if (auto* s = o.GetComponent<engine::SphereCollider>())
    return std::pow(s->Radius(), 3.0f) * 4.19f;
  if (auto* b = o.GetComponent<engine::BoxCollider>())
    return b->Size().x * b->Size().y * b->Size().z;
  return 0;
}

int TargetsOf(const nlohmann::json& kindFields) {
  // The armour strikes one victim per sword.
  if (kindFields.contains("swords")) return static_cast<int>(kindFields["swords"].size());
  for (const char* key : {"maxTargetCount", "targetCount"})
    if (kindFields.contains(key)) return kindFields[key].get<int>();
  return 1;
}

TEST_F(KindTemplates, EveryKindHasThreeMergeLevelsEachStrongerThanTheLast) {
  for (int id : kKinds) {
    SCOPED_TRACE(KindName(id));
    Strength previous;
    for (int level = 1; level <= 3; ++level) {
      SCOPED_TRACE(level);
      const nlohmann::json j = TemplateJson(id, level);
      engine::Template t(j, "template");
      engine::ContentReport report;
      engine::GameObject* obj =
          engine::Instantiate(t, Vec3(0), engine::QuatIdentity(), nullptr, &report);
      ASSERT_NE(obj, nullptr);
      EXPECT_TRUE(report.Ok()) << (report.errors.empty() ? "" : report.errors.front());
      EXPECT_TRUE(report.warnings.empty())
          << (report.warnings.empty() ? "" : report.warnings.front());
      Monster* m = obj->GetComponent<Monster>();
      ASSERT_NE(m, nullptr);
      EXPECT_EQ(m->Id(), id);
      EXPECT_EQ(m->Level(), level);
      m->Initialize();
      auto* kind = dynamic_cast<dusk::MonsterKind*>(m->Variation());
      ASSERT_NE(kind, nullptr);
      ASSERT_NE(kind->Scanner(), nullptr);
      if (auto* armor = dynamic_cast<dusk::Monster_MedievalArmor*>(kind)) {
        // No machine of its own: each sword runs one, idle from the start.
        ASSERT_FALSE(armor->Swords().empty());
        for (const auto& sword : armor->Swords()) {
          ASSERT_NE(sword.Get(), nullptr);
          EXPECT_TRUE(sword.Get()->IsFree());
        }
      } else {
        ASSERT_NE(kind->AttackFsm(), nullptr);
      }
      // Every animator of the template found its controller.
      for (engine::Animator* a : obj->GetComponentsInChildren<engine::Animator>(true))
        EXPECT_NE(a->Controller(), nullptr) << a->gameObject().Name();

      nlohmann::json kindFields;
      for (const auto& c : j["components"])
        if (c["type"] == std::string("Monster_") + KindName(id)) kindFields = c["fields"];
      const Strength s{ReachVolume(*kind->Scanner()), TargetsOf(kindFields), m->Stats().cooltime,
                       m->Stats().damage};
      if (level > 1) {
        EXPECT_GE(s.reach, previous.reach);
        EXPECT_GE(s.targets, previous.targets);
        EXPECT_LE(s.rest, previous.rest);
        EXPECT_TRUE(s.reach > previous.reach || s.targets > previous.targets ||
                    s.rest < previous.rest)
            << "a merge must make the monster stronger";
      }
      previous = s;
      engine::Engine::Get().Destroy(*obj);
      Step();
    }
  }
}

TEST_F(KindTemplates, ThePoolOffersMergesUpToTheThirdLevel) {
  for (int id : kKinds) {
    SCOPED_TRACE(KindName(id));
    for (int level = 1; level <= 3; ++level) {
      Monster* m = _pool.GetMonsterInstance(id, level);
      ASSERT_NE(m, nullptr);
      EXPECT_EQ(_pool.HaveNextLevel(*m), level < 3);
      _pool.RecycleMonsterInstance(*m);
    }
  }
  Step();
}

// The clips raise the events the kinds wait for, or the kinds would never end their moves.
TEST_F(KindTemplates, TheClipsRaiseTheEventsTheKindsWaitFor) {
  const std::map<std::string, std::vector<std::string>> wanted = {
      {"Animators/Monster_Carpet", {"Spit"}},
      {"Animators/Monster_Pool_Fish", {"FishMouthClosed", "FishSink"}},
      {"Animators/Monster_Ring_Figure", {"Attack", "AttackAnimationComplete"}},
      {"Animators/Monster_Dracula_Figure", {"Attack", "AttackAnimationComplete"}},
      {"Animators/Monster_Dracula_Coffin", {"AnimationComplete"}},
      {"Animators/Monster_HuggyWuggy", {"Hit"}},
      {"Animators/Monster_Impostor", {"MouthClosed"}},
  };
  for (const auto& [path, events] : wanted) {
    SCOPED_TRACE(path);
    engine::GameObject& o = _engine.CreateObject("Animated");
    auto& animator = o.AddComponent<engine::Animator>();
    animator.SetControllerPath(path);
    ASSERT_NE(animator.Controller(), nullptr);
    for (const std::string& name : events) {
      bool found = false;
      for (const auto& state : animator.Controller()->States())
        if (state.clip)
          for (const auto& e : state.clip->Events()) found = found || e.name == name;
      EXPECT_TRUE(found) << name;
    }
  }
}

// The triggers the kinds pull are there on their animators; a trigger that is not would be
// warned about once and the move would play without its animation.
TEST_F(KindTemplates, TheAnimatorsKnowTheTriggersTheKindsPull) {
  const std::map<std::string, std::vector<std::string>> wanted = {
      {"Animators/Monster_SirenHead", {"attack"}},
      {"Animators/Monster_SlenderMan", {"attack"}},
  };
  for (const auto& [path, triggers] : wanted) {
    SCOPED_TRACE(path);
    engine::GameObject& o = _engine.CreateObject("Animated");
    auto& animator = o.AddComponent<engine::Animator>();
    animator.SetControllerPath(path);
    ASSERT_NE(animator.Controller(), nullptr);
    for (const std::string& name : triggers) EXPECT_TRUE(animator.HasParameter(name)) << name;
  }
}

// What the shooting kinds fire and the beams the eyes sweep load from the templates the kinds
// name, at every merge level.
TEST_F(KindTemplates, TheShotsAndBeamsTheKindsMakeLoad) {
  struct Shot {
    int id;
    const char* field;
    std::function<bool(engine::GameObject&)> isRight;
  };
  const Shot shots[] = {
      {SIREN_HEAD, "bulletTemplate",
       [](engine::GameObject& o) { return o.GetComponent<dusk::SirenBullet>() != nullptr; }},
      {LASER, "laserTemplate",
       [](engine::GameObject& o) {
         return o.GetComponentInChildren<engine::render::MeshRenderer>(true) != nullptr;
       }},
  };
  for (const Shot& p : shots) {
    for (int level = 1; level <= 3; ++level) {
      SCOPED_TRACE(testing::Message() << KindName(p.id) << " " << level);
      nlohmann::json fields;
      const nlohmann::json monster = TemplateJson(p.id, level);
      for (const auto& c : monster["components"])
        if (c["type"] == std::string("Monster_") + KindName(p.id)) fields = c["fields"];
      ASSERT_TRUE(fields.contains(p.field));
      const std::string path = fields[p.field]["template"].get<std::string>();
      std::optional<nlohmann::json> j = engine::Resources::LoadJson(path);
      ASSERT_TRUE(j.has_value()) << path;
      engine::Template t(*j, path);
      engine::ContentReport report;
      engine::GameObject* o =
          engine::Instantiate(t, Vec3(0), engine::QuatIdentity(), nullptr, &report);
      ASSERT_NE(o, nullptr);
      EXPECT_TRUE(report.Ok() && report.warnings.empty());
      EXPECT_TRUE(p.isRight(*o));
      engine::Engine::Get().Destroy(*o);
      Step();
    }
  }
}

}  // namespace
