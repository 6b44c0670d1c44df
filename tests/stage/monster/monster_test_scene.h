#pragma once
// Tiny scenes for the monster base: the visitor tests' house floor and path with real
// visitors, plus stand-in victims whose every number a test sets by hand, scanners fed by
// hand or by trigger volumes, and monster templates written in place. One frame is one
// physics step.
#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "engine/core/engine.h"
#include "engine/physics/physics.h"
#include "engine/resources/component_registry.h"
#include "engine/resources/template.h"
#include "engine/rx/rx.h"
#include "framework/event_bus.h"
#include "framework/game_events.h"
#include "stage/house_interfaces.h"
#include "stage/monster/attack_states.h"
#include "stage/monster/attack_types.h"
#include "stage/monster/monster.h"
#include "stage/monster/monster_components.h"
#include "stage/monster/monster_kind.h"
#include "stage/monster/monster_level_provider.h"
#include "stage/monster/monster_manager.h"
#include "stage/monster/monster_pool.h"
#include "stage/monster/victim_scanner.h"
#include "stage/visitor/visitor_test_scene.h"

namespace monstertest {

using engine::Vec3;

// A victim whose state the test sets: distance to the exit, whether it may be attacked, hit
// points (one per guid when a boss, as visitors count).
class FakeVictim final : public engine::Component, public dusk::IVictim {
 public:
  float distanceLeft = 10;
  bool targetable = true;
  int hp = 1;
  bool isBoss = false;
  float speedMultiplier = 1;
  int disappeared = 0;
  std::vector<dusk::AttackData> attacks;
  std::vector<int32_t> bossGuids;

  engine::rx::Observable<engine::rx::Unit> OnVictimKilled() const override {
    return _killed.AsObservable();
  }
  engine::rx::Observable<engine::rx::Unit> OnTeleport() const override {
    return _teleport.AsObservable();
  }
  bool IsTargetable() const override { return targetable && hp > 0; }
  float DistanceLeft() const override { return distanceLeft; }
  dusk::IVictimBodyController* BodyController() const override { return nullptr; }
  engine::Transform& Transform() const override { return transform(); }
  bool TakeAttack(const dusk::AttackData& a) override {
    if (!IsTargetable()) return false;
    attacks.push_back(a);
    if (isBoss) {
      if (std::find(bossGuids.begin(), bossGuids.end(), a.guid) != bossGuids.end()) return false;
      bossGuids.push_back(a.guid);
      hp -= 1;
    } else {
      hp -= a.damage;
    }
    if (hp > 0) return false;
    _killed.OnNext();
    return true;
  }
  void Disappear() override {
    ++disappeared;
    gameObject().SetActive(false);
  }
  void SetSpeedMultiplier(float m) override { speedMultiplier = m; }

  void Teleport() { _teleport.OnNext(); }
  void Kill() {
    hp = 0;
    _killed.OnNext();
  }

 private:
  engine::rx::Subject<engine::rx::Unit> _killed;
  engine::rx::Subject<engine::rx::Unit> _teleport;
};

// A scanner the test feeds by hand.
class HandScanner final : public dusk::VictimScanner {
 public:
  void Add(dusk::IVictim& v) { AddVictimInRange(&v); }
  void Remove(dusk::IVictim& v) { RemoveVictimInRange(&v); }
};

class FixedPhase final : public dusk::IStagePhaseProvider {
 public:
  bool hunting = false;
  bool IsHuntingPhase() const override { return hunting; }
};

class FixedLevels final : public dusk::IMonsterLevelProvider {
 public:
  std::map<int, int> levels;
  int GetLevel(int monsterId) const override {
    auto it = levels.find(monsterId);
    return it == levels.end() ? 1 : it->second;
  }
};

// The smallest kind: the usual cycle with SimpleAttack, whose attack the test ends.
class CountingKind final : public dusk::MonsterKind, public dusk::ISimpleAttacker {
 public:
  int attacks = 0;
  int placed = 0;
  bool finishAttackAtOnce = true;

  void Attack() override {
    ++attacks;
    if (finishAttackAtOnce) RaiseAttackEvent(dusk::FSM::FINISHED);
  }
  void OnPlaced() override { ++placed; }
  void EndAttack() { RaiseAttackEvent(dusk::FSM::FINISHED); }

  const dusk::State* Current() const {
    const dusk::FixedUpdateFSM* fsm = AttackFsm();
    return fsm && fsm->IsRunning() ? fsm->CurrentState() : nullptr;
  }
  bool InStandBy() const { return Current() == _cycle.standBy.get(); }
  bool InPrepare() const { return Current() == _cycle.prepare.get(); }
  bool InAttack() const { return Current() == _attack.get(); }
  bool InCooldown() const { return Current() == _cycle.cooldown.get(); }

  void Serialize(engine::Archive& ar) { ar.Field("victimScanner", victimScanner); }

 protected:
  void OnInitialize() override {
    FindScanner();
    _attack = std::make_unique<dusk::SimpleAttack>(static_cast<dusk::ISimpleAttacker&>(*this));
    _cycle.Build(AddAttackMachine(), *this, *_attack);
  }

 private:
  dusk::AttackCycle _cycle;
  std::unique_ptr<dusk::SimpleAttack> _attack;
};

// A monster template of kind CountingKind, with a hand-fed scanner below it.
inline nlohmann::json CountingMonsterJson(int id, int level, const std::string& os = "Both",
                                          dusk::MonsterStats stats = {2, 0.1f, 0.5f, 1}) {
  return {
      {"name", "Counting_" + std::to_string(id) + "_L" + std::to_string(level)},
      {"components",
       {{{"type", "Monster"},
         {"fields",
          {{"os", os},
           {"info", {{"id", id}}},
           {"level", level},
           {"stats",
            {{"damage", stats.damage},
             {"previousDelay", stats.previousDelay},
             {"cooltime", stats.cooltime},
             {"speedMultiplier", stats.speedMultiplier}}},
           {"rendererObject", {{"ref", "look"}}}}}},
        {{"type", "CountingKind"}, {"fields", {{"victimScanner", {{"ref", "scanner"}}}}}}}},
      {"children",
       {{{"name", "Look"}, {"id", "look"}},
        {{"name", "Scanner"}, {"id", "scanner"}, {"components", {{{"type", "HandScanner"}}}}}}}};
}

inline std::shared_ptr<const engine::Template> TemplateOf(const nlohmann::json& j) {
  return std::make_shared<engine::Template>(j, "test " + j.value("name", std::string("monster")));
}

class MonsterScene : public visitortest::VisitorScene {
 protected:
  MonsterScene() {
    engine::ComponentRegistry& r = engine::ComponentRegistry::Global();
    dusk::RegisterMonsterComponents(r);
    r.Register<FakeVictim>("FakeVictim");
    r.Register<HandScanner>("HandScanner");
    r.Register<CountingKind>("CountingKind");
    _subscriptions.Add(dusk::EventBus::GetSubject<dusk::MonsterMerged>().Subscribe(
        [this](const dusk::MonsterMerged& e) { _merged.push_back(e); }));
  }

  // A stand-in victim; with a radius it also has a trigger capsule on the visitor layer, so
  // volumes and overlap tests find it.
  FakeVictim& Victim(float distanceLeft, const Vec3& position = Vec3(0, 0, 0), float radius = 0) {
    engine::GameObject& obj = _engine.CreateObject("Victim");
    obj.SetLayer(engine::kLayerVisitor);
    obj.transform().SetPosition(position);
    FakeVictim& v = obj.AddComponent<FakeVictim>();
    v.distanceLeft = distanceLeft;
    if (radius > 0) {
      auto& c = obj.AddComponent<engine::SphereCollider>();
      c.SetRadius(radius);
      c.SetIsTrigger(true);
    }
    return v;
  }

  HandScanner& Scanner(const std::string& name = "Scanner") {
    return _engine.CreateObject(name).AddComponent<HandScanner>();
  }

  // A trigger scanner of the given reach standing at `position`.
  dusk::TriggerVictimScanner& TriggerScanner(const Vec3& position, float radius) {
    engine::GameObject& obj = _engine.CreateObject("Reach");
    obj.transform().SetPosition(position);
    auto& c = obj.AddComponent<engine::SphereCollider>();
    c.SetRadius(radius);
    c.SetIsTrigger(true);
    return obj.AddComponent<dusk::TriggerVictimScanner>();
  }

  std::vector<dusk::MonsterMerged> _merged;
};

}  // namespace monstertest
