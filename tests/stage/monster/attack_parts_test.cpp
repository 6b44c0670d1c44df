// The attack building blocks: the cycle's timings, weapons, abductions, slow auras, the two
// projectiles and the object pool they live in.
#include <gtest/gtest.h>

#include "engine/anim/animation_clip.h"
#include "monster_test_scene.h"
#include "stage/monster/abduct_attacker.h"
#include "stage/monster/attack_guid.h"
#include "stage/monster/bullets.h"
#include "stage/monster/fx_interfaces.h"
#include "stage/monster/monster_weapon.h"
#include "stage/monster/object_pool.h"
#include "stage/monster/slow_aura.h"
#include "stage/visitor/visitor_hp.h"

using namespace monstertest;
using dusk::Monster;
using dusk::MonsterAttackType;

namespace {

class AttackParts : public MonsterScene {
 protected:
  // Builds an object from JSON and fails the test on any content error. It returns a reference, so
  // with no object there is nothing to return and it aborts; a fatal ASSERT cannot be used in a
  // function that returns a value.
  engine::GameObject& Instantiate(const nlohmann::json& j) {
    engine::Template t(j, "test part");
    engine::ContentReport report;
    engine::GameObject* obj = engine::Instantiate(t, nullptr, &report);
    EXPECT_TRUE(report.Ok()) << (report.errors.empty() ? "" : report.errors.front());
    if (!obj) std::abort();
    return *obj;
  }

  // An abductor with a hand-fed scanner and a carrying point, its events raised by hand.
  engine::GameObject& Abductor() {
    // The id and ref pairs wire the parts together: the attacker gets the child Carry as its
    // carrying point, plus the callback and the scanner that sit on the same object.
    return Instantiate({{"name", "Abductor"},
                        {"components",
                         {{{"type", "HandScanner"}, {"id", "scanner"}},
                          {{"type", "AbductAttackerAnimationCallback"}, {"id", "callback"}},
                          {{"type", "AbductAttacker"},
                           {"fields",
                            {{"abductParent", {{"ref", "carry"}}},
                             {"abductAttackerAnimationCallback", {{"ref", "callback"}}},
                             {"victimScanner", {{"ref", "scanner"}}}}}}}},
                        {"children", {{{"name", "Carry"}, {"id", "carry"}}}}});
  }

  // Hands the event straight to the callback component, so no animation has to play. The object
  // must carry that component, as the pointer is not checked.
  static void Raise(engine::GameObject& obj, const char* event) {
    engine::AnimationEvent e;
    e.name = event;
    obj.GetComponent<dusk::AbductAttackerAnimationCallback>()->OnAnimationEvent(e);
  }

  // A weapon with a trigger sphere around the given position. It comes without damage and switched
  // off; the test sets the damage and calls EnableAttack.
  engine::GameObject& Weapon(const Vec3& position, float radius) {
    engine::GameObject& obj = _engine.CreateObject("Weapon");
    obj.transform().SetPosition(position);
    auto& c = obj.AddComponent<engine::SphereCollider>();
    c.SetRadius(radius);
    c.SetIsTrigger(true);
    obj.AddComponent<dusk::MonsterWeapon>();
    return obj;
  }
};

// ---------------------------------------------------------------- the cycle

TEST_F(AttackParts, TheCardLevelShortensTheRestButNeverTheWindUp) {
  struct Case {
    int cardLevel;
    // At level 1 the rest is 0.7 / 0.02 = 35 steps. At level 6 it is 20 steps or 0.4 s, which
    // makes the divisor 1.75.
    int cooldownSteps;  // 0.7 s / m in steps of 0.02 s
  };
  for (const Case& c : {Case{1, 35}, Case{6, 20}}) {
    SCOPED_TRACE(c.cardLevel);
    // Each level gets its own pool and monster, so no cycle state carries over from the previous
    // case.
    dusk::MonsterPool pool;
    pool.InitializeWith({TemplateOf(CountingMonsterJson(7, 1, "Both", {1, 0.3f, 0.7f, 1}))});
    Monster* m = pool.GetMonsterInstance(7, 1);
    m->Initialize();
    m->SetLevel(c.cardLevel);
    auto& kind = *m->gameObject().GetComponent<CountingKind>();
    auto& scanner = *m->gameObject().GetComponentInChildren<HandScanner>();
    m->OnDeployed();
    Step();
    m->StartHunting();
    Step();
    ASSERT_TRUE(kind.InStandBy());
    // Without a victim the monster has to wait in stand-by, so the counting below starts from a
    // known point of the cycle.
    Step(3);
    EXPECT_TRUE(kind.InStandBy()) << "nobody in reach";
    EXPECT_EQ(kind.attacks, 0);
    scanner.Add(Victim(1));
    int prepare = 0, cooldown = 0;
    // Stopping at the second attack takes in two wind-ups but only the one rest between them. The
    // limit of 200 steps, 4 s, ends the loop if the monster never attacks.
    for (int i = 0; i < 200 && kind.attacks < 2; ++i) {
      Step();
      prepare += kind.InPrepare();
      cooldown += kind.InCooldown();
    }
    EXPECT_EQ(kind.attacks, 2);
    // Each wind-up lasts 0.3 / 0.02 = 15 steps at either level. The tolerance allows one step for
    // each phase counted: two wind-ups here, one rest on the next line.
    EXPECT_NEAR(prepare, 2 * 15, 2);
    EXPECT_NEAR(cooldown, c.cooldownSteps, 1);
    // Removed at once, so that this monster is gone before its pool and the next case begin.
    _engine.DestroyImmediate(m->gameObject());
  }
}

// ---------------------------------------------------------------- weapons

TEST_F(AttackParts, AWeaponHitsEachVictimOncePerResetAndOnlyWhileEnabled) {
  FakeVictim& v = Victim(1, Vec3(0, 0, 0), 0.4f);
  // Enough to survive every hit of 3, so a missing second hit cannot be explained by the victim's
  // death.
  v.hp = 100;
  engine::GameObject& obj = Weapon(Vec3(0, 0, 0), 1);
  auto& weapon = *obj.GetComponent<dusk::MonsterWeapon>();
  weapon.SetDamage(3);
  Step(2);
  EXPECT_TRUE(v.attacks.empty()) << "a weapon starts disabled";

  weapon.EnableAttack(77);
  Step(2);
  ASSERT_EQ(v.attacks.size(), 1u);
  EXPECT_EQ(v.attacks[0].damage, 3);
  EXPECT_EQ(v.attacks[0].guid, 77);
  EXPECT_EQ(v.attacks[0].attackType, MonsterAttackType::Hit);
  EXPECT_EQ(v.attacks[0].attacker.Get(), &obj);

  // Switching off and on again does not clear the record of victims already hit; only ResetHits
  // does. The victim stands inside the sphere throughout.
  weapon.DisableAttack();
  Step(2);
  weapon.EnableAttack();
  Step(2);
  EXPECT_EQ(v.attacks.size(), 1u) << "enabled again without ResetHits";

  weapon.DisableAttack();
  Step(2);
  weapon.ResetHits();
  engine::GameObject& lid = _engine.CreateObject("Lid");
  // From here on the hit names the lid as attacker instead of the weapon's own object.
  weapon.OverrideAttacker(&lid);
  // Enabled without an identifier, the weapon does not go on using the 77 it was given earlier.
  weapon.EnableAttack();
  Step(2);
  ASSERT_EQ(v.attacks.size(), 2u);
  EXPECT_EQ(v.attacks[1].attacker.Get(), &lid);
  EXPECT_NE(v.attacks[1].guid, 77);
}

// Two different parts of one attack share an identifier, and the boss counts that identifier once,
// whichever part arrives first.
TEST_F(AttackParts, AWeaponAndASeizureOfOneMoveCostABossOnePoint) {
  // The pause is cut to 0.02 s, a single step, so the boss can be targeted after the two steps
  // below.
  dusk::Visitor& boss = MakeReady("Visitor_Boss", [](nlohmann::json& j) {
    visitortest::ComponentFields(j, "Visitor")["panicPauseTime"] = 0.02;
  });
  boss.StartRunningImmediately();
  Step(2);
  ASSERT_TRUE(boss.IsTargetable());
  const int before = boss.HP()->Current();

  // Drawn once and handed to both the weapon and the abductor; this shared value is what makes
  // them one move.
  const int32_t guid = dusk::DrawAttackGuid();
  engine::GameObject& obj = Weapon(boss.transform().Position(), 3);
  auto& weapon = *obj.GetComponent<dusk::MonsterWeapon>();
  weapon.SetDamage(5);
  weapon.EnableAttack(guid);
  Step();
  // The damage is 5 but the boss loses a single point, so its health counts moves, not damage.
  EXPECT_EQ(boss.HP()->Current(), before - 1);

  engine::GameObject& abductor = Abductor();
  abductor.GetComponent<dusk::AbductAttacker>()->Attack({dusk::VictimRef(&boss)}, 1,
                                                        dusk::MonsterStats{5, 0, 1, 1}, guid);
  Raise(abductor, "Attack");
  EXPECT_EQ(boss.HP()->Current(), before - 1) << "the same move, the same identifier";
  // Without the last argument the attack does not share the earlier identifier, so it counts as a
  // new move.
  abductor.GetComponent<dusk::AbductAttacker>()->Attack({dusk::VictimRef(&boss)}, 1,
                                                        dusk::MonsterStats{5, 0, 1, 1});
  Raise(abductor, "Attack");
  EXPECT_EQ(boss.HP()->Current(), before - 2) << "a new move costs another point";
}

// ---------------------------------------------------------------- abductions

TEST_F(AttackParts, AnAbductionWhoseTargetsDiedSeizesOthersFromTheScanner) {
  engine::GameObject& obj = Abductor();
  auto& abductor = *obj.GetComponent<dusk::AbductAttacker>();
  auto& scanner = *obj.GetComponent<HandScanner>();
  FakeVictim& a = Victim(1);
  FakeVictim& b = Victim(2);
  // Added out of order of distance, so taking the first three from the scanner would pick the
  // wrong ones.
  std::vector<FakeVictim*> others = {&Victim(6), &Victim(3), &Victim(5), &Victim(4)};
  for (FakeVictim* v : {&a, &b}) scanner.Add(*v);
  for (FakeVictim* v : others) scanner.Add(*v);

  // Names two targets but allows three, so when both drop out the abductor has three places to
  // fill.
  abductor.Attack({dusk::VictimRef(&a), dusk::VictimRef(&b)}, 3, dusk::MonsterStats{1, 0, 1, 1});
  // The targets fail in two different ways between the order and the hit: one dies, the other
  // lives but can no longer be targeted. Neither may be seized, although both are still in the
  // scanner.
  a.Kill();
  b.targetable = false;
  Raise(obj, "Attack");
  EXPECT_TRUE(a.attacks.empty());
  EXPECT_TRUE(b.attacks.empty());
  // The three closest to the exit that are left: distances 3, 4 and 5.
  EXPECT_EQ(others[1]->attacks.size(), 1u);
  EXPECT_EQ(others[3]->attacks.size(), 1u);
  EXPECT_EQ(others[2]->attacks.size(), 1u);
  EXPECT_TRUE(others[0]->attacks.empty());
  EXPECT_EQ(others[1]->attacks[0].attackType, MonsterAttackType::Abduct);
  // The three seized victims hang under the carrying point until the animation completes.
  EXPECT_EQ(abductor.CarriedCount(), 3u);
  engine::Transform* carry = abductor.AbductParent();
  EXPECT_EQ(others[1]->transform().Parent(), carry);

  Raise(obj, "Attack");  // a second hit frame of the same animation seizes nobody
  EXPECT_EQ(others[0]->attacks.size(), 0u);

  Raise(obj, "AttackAnimationComplete");
  EXPECT_EQ(abductor.CarriedCount(), 0u);
  // On completion each carried victim is made to disappear exactly once and is detached, so none
  // stays a child of the abductor.
  for (FakeVictim* v : {others[1], others[2], others[3]}) {
    EXPECT_EQ(v->disappeared, 1);
    EXPECT_EQ(v->transform().Parent(), nullptr);
  }
}

TEST_F(AttackParts, AVictimThatSurvivesTheSeizureIsNotCarried) {
  engine::GameObject& obj = Abductor();
  auto& abductor = *obj.GetComponent<dusk::AbductAttacker>();
  FakeVictim& tough = Victim(1);
  // The seizure deals 2, leaving 5 - 2 = 3. Only a victim whom the hit brings down is carried off.
  tough.hp = 5;
  abductor.Attack({dusk::VictimRef(&tough)}, 1, dusk::MonsterStats{2, 0, 1, 1}, 9);
  Raise(obj, "Attack");
  EXPECT_EQ(tough.hp, 3);
  EXPECT_EQ(tough.attacks.at(0).guid, 9);
  EXPECT_EQ(tough.attacks.at(0).attacker.Get(), &obj);
  EXPECT_EQ(abductor.CarriedCount(), 0u);
  EXPECT_EQ(tough.transform().Parent(), nullptr);
  Raise(obj, "AttackAnimationComplete");
  // Completing the animation must not remove a victim that was hit but never carried.
  EXPECT_EQ(tough.disappeared, 0);
}

// ---------------------------------------------------------------- slow auras

class RecordingFX final : public dusk::IFXManager {
 public:
  int played = 0;
  // Creates a real effect object at the requested place, so that the tests can follow its parent
  // and see it stop, and counts the calls.
  engine::Handle<dusk::FXObject> PlayFX(int, const Vec3& position, const engine::Quat&) override {
    ++played;
    engine::GameObject& obj = engine::Engine::Get().CreateObject("Debuff");
    obj.transform().SetPosition(position);
    return obj.AddComponent<dusk::FXObject>().HandleAs<dusk::FXObject>();
  }
};

TEST_F(AttackParts, LeavingASlowAuraRestoresFullSpeedEvenInsideAnother) {
  RecordingFX fx;
  FakeVictim& v = Victim(1, Vec3(1, 0, 1), 0.3f);
  auto& collider = *v.gameObject().GetComponent<engine::Collider>();
  auto& first = _engine.CreateObject("Aura1").AddComponent<dusk::SlowAura>();
  auto& second = _engine.CreateObject("Aura2").AddComponent<dusk::SlowAura>();
  // Only the first aura gets an effect manager. The second slows without one, so the single effect
  // on the victim belongs to the first.
  first.SetFXManager(&fx);

  // The trigger calls are made by hand, which fixes the order of entering and leaving without
  // moving anything through physics.
  first.OnTriggerEnter(collider);
  EXPECT_FLOAT_EQ(v.speedMultiplier, 0.5f);
  ASSERT_EQ(fx.played, 1);
  engine::Transform* effect =
      v.transform().Children().empty() ? nullptr : v.transform().GetChild(0);
  ASSERT_NE(effect, nullptr) << "the effect rides on the victim";
  // The victim stands at height 0, so the effect sits 0.2 above its origin.
  EXPECT_NEAR(effect->Position().y, 0.2f, 1e-5f);
  second.OnTriggerEnter(collider);
  first.OnTriggerExit(collider);
  // Leaving sets the speed back to 1 outright instead of counting the auras, so the victim runs at
  // full speed although the second still lists it as slowed.
  EXPECT_FLOAT_EQ(v.speedMultiplier, 1.0f);
  EXPECT_FALSE(effect->gameObject().ActiveSelf()) << "its effect stopped";
  EXPECT_FALSE(first.IsSlowing(&v));
  EXPECT_TRUE(second.IsSlowing(&v));
}

TEST_F(AttackParts, ASlowAuraThatGoesLetsItsVictimsRunAndDeathStopsTheEffect) {
  RecordingFX fx;
  FakeVictim& v = Victim(1, Vec3(0, 0, 0), 0.3f);
  FakeVictim& w = Victim(2, Vec3(0, 0, 3), 0.3f);
  engine::GameObject& auraObj = _engine.CreateObject("Aura");
  auto& aura = auraObj.AddComponent<dusk::SlowAura>();
  aura.SetFXManager(&fx);
  aura.OnTriggerEnter(*v.gameObject().GetComponent<engine::Collider>());
  aura.OnTriggerEnter(*w.gameObject().GetComponent<engine::Collider>());
  // Fetched before the kill, so the test watches the same effect object afterwards.
  engine::Transform* effect = w.transform().GetChild(0);
  w.Kill();
  EXPECT_FALSE(effect->gameObject().ActiveSelf());
  // The aura must not be touched through its reference once it is destroyed; the handle can still
  // be asked whether it is alive.
  engine::Handle<engine::Component> auraHandle = aura.GetHandle();
  _engine.Destroy(auraObj);
  Step();
  // This victim never left the aura, so its speed can only come back through the aura's own
  // removal.
  EXPECT_FLOAT_EQ(v.speedMultiplier, 1.0f);
  EXPECT_FALSE(auraHandle.IsAlive());
}

TEST_F(AttackParts, ASlowAuraVolumeSlowsRealVisitorsOnlyWhileInside) {
  engine::GameObject& auraObj = _engine.CreateObject("Aura");
  auraObj.transform().SetPosition(Vec3(0, 0, 10));
  auto& box = auraObj.AddComponent<engine::BoxCollider>();
  // Centred on z = 10 with a depth of 2, the volume reaches from z = 9 to 11, ahead of the visitor
  // placed at z = 4.
  box.SetSize(Vec3(3, 2, 2));
  box.SetIsTrigger(true);
  auraObj.AddComponent<dusk::SlowAura>();
  dusk::Visitor& visitor = MakeRunning({}, Vec3(0, 0, 4));
  bool slowed = false;
  // Ends once the visitor has been slowed and is back at full speed. Speed 1 alone proves nothing,
  // as the visitor also has it before entering, so slowed remembers that 0.5 was seen. At most 600
  // steps, 12 s.
  for (int i = 0; i < 600 && !(slowed && visitor.SpeedMultiplier() == 1.0f); ++i) {
    Step();
    slowed = slowed || visitor.SpeedMultiplier() == 0.5f;
  }
  EXPECT_TRUE(slowed);
  EXPECT_FLOAT_EQ(visitor.SpeedMultiplier(), 1.0f);
}

// ---------------------------------------------------------------- projectiles and the pool

nlohmann::json CuckooJson() {
  // The visible part is a separate child named Look, so a test can see it hidden on impact while
  // the projectile object itself is still active.
  return {{"name", "Shell"},
          {"components",
           {{{"type", "CuckooBullet"}, {"fields", {{"mainRendererObject", {{"ref", "look"}}}}}}}},
          {"children", {{{"name", "Look"}, {"id", "look"}}}}};
}

// Same shape as the shell, but the look is wired to a field of another name.
nlohmann::json SirenJson() {
  return {{"name", "Wave"},
          {"components",
           {{{"type", "SirenBullet"}, {"fields", {{"mainRenderer", {{"ref", "look"}}}}}}}},
          {"children", {{{"name", "Look"}, {"id", "look"}}}}};
}

TEST_F(AttackParts, AShellHitsItsVictimOnceAndGoesBackToThePool) {
  auto prefab = TemplateOf(CuckooJson());
  dusk::ObjectPool& pool = *dusk::ObjectPool::Instance();
  pool.CreatePool(prefab, 2);
  pool.CreatePool(prefab, 5);  // only the first call counts
  EXPECT_EQ(pool.CountInactive(prefab.get()), 2);

  engine::GameObject& firer = _engine.CreateObject("Clock");
  FakeVictim& v = Victim(1, Vec3(0, 0, 6));
  engine::GameObject* shell = pool.Spawn(prefab, Vec3(0, 0, 0));
  ASSERT_NE(shell, nullptr);
  // One of the two prepared instances is now in use.
  EXPECT_EQ(pool.CountInactive(prefab.get()), 1);
  auto& bullet = *shell->GetComponent<dusk::CuckooBullet>();
  int hits = 0;
  _subscriptions.Add(bullet.OnHit().Subscribe([&](engine::rx::Unit) { ++hits; }));
  bullet.FireTo(firer, v);
  // The hit takes as long as the flight does, so the loop waits for it, at most 300 steps or 6 s.
  for (int i = 0; i < 300 && !bullet.HasHit(); ++i) Step();
  ASSERT_TRUE(bullet.HasHit());
  EXPECT_EQ(hits, 1);
  ASSERT_EQ(v.attacks.size(), 1u);
  EXPECT_EQ(v.attacks[0].damage, 1);
  EXPECT_EQ(v.attacks[0].attacker.Get(), &firer);
  // On impact only the look is switched off; the shell object goes back to the pool later.
  EXPECT_FALSE(shell->transform().Find("Look")->gameObject().ActiveSelf());
  // Just past the five seconds after which the shell returns. The checks that follow also show
  // that waiting causes no second hit.
  _engine.RunSeconds(5.2);
  EXPECT_EQ(hits, 1);
  EXPECT_FALSE(shell->ActiveSelf());
  EXPECT_EQ(pool.CountInactive(prefab.get()), 2) << "recycled after five seconds";
  // Both inactive instances are taken, so the shell must be one of them whatever order the pool
  // hands them out in.
  engine::GameObject* next = pool.Spawn(prefab, Vec3(0, 0, 0));
  engine::GameObject* after = pool.Spawn(prefab, Vec3(0, 0, 0));
  EXPECT_TRUE(next == shell || after == shell) << "and reused";
  EXPECT_EQ(pool.CountInactive(prefab.get()), 0);
}

TEST_F(AttackParts, AShellWhoseVictimDiedFliesOnToTheLastAimPointAndHurtsNobody) {
  engine::GameObject& firer = _engine.CreateObject("Clock");
  FakeVictim& v = Victim(1, Vec3(3, 0, 6));
  // Built directly, without a pool or a look, so flying and hitting must work without either.
  engine::GameObject& shell = _engine.CreateObject("Shell");
  auto& bullet = shell.AddComponent<dusk::CuckooBullet>();
  bullet.FireTo(firer, v);
  Step(5);
  // Remembered while the victim still lives; after the kill it is the only place the shell should
  // reach.
  const Vec3 aim = bullet.TargetPosition();
  v.Kill();
  v.transform().SetPosition(Vec3(-20, 0, -20));  // carried off; the shell no longer follows
  for (int i = 0; i < 300 && !bullet.HasHit(); ++i) Step();
  ASSERT_TRUE(bullet.HasHit());
  // The corpse was moved to (-20, 0, -20), so ending within 1.5 of the old aim point rules out
  // that the shell followed it.
  EXPECT_LT(glm::length(shell.transform().Position() - aim), 1.5f);
  EXPECT_TRUE(v.attacks.empty());
}

TEST_F(AttackParts, ProjectilesWhoseFirerIsGoneReturnAtOnce) {
  for (const nlohmann::json& j : {CuckooJson(), SirenJson()}) {
    SCOPED_TRACE(j["name"].get<std::string>());
    auto prefab = TemplateOf(j);
    dusk::ObjectPool& pool = *dusk::ObjectPool::Instance();
    pool.CreatePool(prefab, 1);
    engine::GameObject& firer = _engine.CreateObject("Firer");
    // Far enough away that neither projectile arrives within the few steps of this test, so a
    // return to the pool cannot come from a hit.
    FakeVictim& v = Victim(1, Vec3(0, 0, 30));
    engine::GameObject* shot = pool.Spawn(prefab, Vec3(0, 0, 0));
    // The prefab carries one of the two components, so exactly one of these lines fires.
    if (auto* c = shot->GetComponent<dusk::CuckooBullet>()) c->FireTo(firer, v);
    if (auto* s = shot->GetComponent<dusk::SirenBullet>()) s->FireTo(firer, v);
    Step(2);
    _engine.Destroy(firer);
    Step(2);
    EXPECT_FALSE(shot->ActiveSelf());
    EXPECT_EQ(pool.CountInactive(prefab.get()), 1);
    EXPECT_TRUE(v.attacks.empty());
  }
}

TEST_F(AttackParts, ASoundWaveBurstingAmongSevenHurtsAtMostFive) {
  engine::GameObject& firer = _engine.CreateObject("Siren");
  firer.transform().SetPosition(Vec3(0, 0, 0));
  FakeVictim& target = Victim(1, Vec3(0, 0, 6), 0.3f);
  std::vector<FakeVictim*> crowd = {&target};
  for (int i = 0; i < 6; ++i)
    crowd.push_back(&Victim(2, Vec3(-1.5f + 0.6f * static_cast<float>(i), 0, 6.5f), 0.3f));
  engine::GameObject& shot = Instantiate(SirenJson());
  auto& wave = *shot.GetComponent<dusk::SirenBullet>();
  int hits = 0;
  _subscriptions.Add(wave.OnHit().Subscribe([&](engine::rx::Unit) { ++hits; }));
  wave.FireTo(firer, target);
  for (int i = 0; i < 300 && !wave.HasHit(); ++i) Step();
  ASSERT_TRUE(wave.HasHit());
  EXPECT_EQ(hits, 1);
  int hurt = 0;
  std::vector<int32_t> guids;
  for (FakeVictim* v : crowd) {
    hurt += static_cast<int>(v->attacks.size());
    for (const dusk::AttackData& a : v->attacks) {
      EXPECT_EQ(a.damage, 1);
      // The wave names itself as attacker, unlike the shell, which names its firer.
      EXPECT_EQ(a.attacker.Get(), &shot);
      guids.push_back(a.guid);
    }
  }
  // Seven stand in the burst, but it hands out five hits and no more.
  EXPECT_EQ(hurt, 5);
  // std::unique only finds equal neighbours, hence the sort. If it returns the end, no identifier
  // occurs twice.
  std::sort(guids.begin(), guids.end());
  EXPECT_EQ(std::unique(guids.begin(), guids.end()), guids.end()) << "one identifier per victim";
  EXPECT_FALSE(shot.transform().Find("Look")->gameObject().ActiveSelf());
}

TEST_F(AttackParts, ASoundWaveWhoseVictimDiedBurstsWhereItWasAimed) {
  engine::GameObject& firer = _engine.CreateObject("Siren");
  FakeVictim& target = Victim(1, Vec3(0, 0, 6), 0.3f);
  engine::GameObject& shot = Instantiate(SirenJson());
  auto& wave = *shot.GetComponent<dusk::SirenBullet>();
  wave.FireTo(firer, target);
  // A few steps in flight first, so the wave has aimed at the living target before it dies.
  Step(3);
  target.Kill();
  target.transform().SetPosition(Vec3(0, 0, 40));
  for (int i = 0; i < 300 && !wave.HasHit(); ++i) Step();
  ASSERT_TRUE(wave.HasHit());
  // Aimed at z = 6, it bursts about one unit short, near 5. Had it followed the body to z = 40, it
  // would be far past that.
  EXPECT_NEAR(shot.transform().Position().z, 5.0f, 0.2f) << "within a unit of the aim point";
  EXPECT_TRUE(target.attacks.empty());
}

TEST_F(AttackParts, ThePoolDropsDestroyedInstancesAndDestroysStrangers) {
  auto prefab = TemplateOf(CuckooJson());
  dusk::ObjectPool& pool = *dusk::ObjectPool::Instance();
  pool.CreatePool(prefab, 2);
  engine::GameObject* a = pool.Spawn(prefab, Vec3(0, 0, 0));
  engine::GameObject* b = pool.Spawn(prefab, Vec3(0, 0, 0));
  engine::GameObject* c = pool.Spawn(prefab, Vec3(0, 0, 0));  // the pool grows
  ASSERT_TRUE(a && b && c);
  EXPECT_NE(a, b);
  EXPECT_NE(b, c);
  // The instance is destroyed while it waits inactive in the pool. The next Spawn has to pass over
  // it and return a living, active object.
  pool.Recycle(*a);
  _engine.DestroyImmediate(*a);
  engine::GameObject* d = pool.Spawn(prefab, Vec3(0, 0, 0));
  ASSERT_NE(d, nullptr);
  EXPECT_TRUE(d->ActiveSelf());

  engine::GameObject& stranger = _engine.CreateObject("Stranger");
  // Taken before the recycling, because the reference is no longer usable once the object is gone.
  engine::Handle<engine::GameObject> strangerHandle = stranger.GetHandle();
  pool.Recycle(stranger);
  Step();
  EXPECT_FALSE(strangerHandle.IsAlive());

  // No CreatePool call is made for this prefab. Spawn still delivers an instance, but Recycle has
  // no pool to put it in and marks it for destruction.
  auto unpooled = TemplateOf(SirenJson());
  engine::GameObject* loose = pool.Spawn(unpooled, Vec3(1, 0, 0));
  ASSERT_NE(loose, nullptr);
  pool.Recycle(*loose);
  EXPECT_TRUE(loose->IsDestroying());
}

}  // namespace
