// The cuckoo clock on the wall of a tiny house, firing its shells at real visitors: how a
// volley spreads over the victims in reach, when the clock is ready again, what it does
// with nobody to shoot at, and its three merge levels as the game loads them.
#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "engine/anim/animator.h"
#include "engine/physics/collider.h"
#include "kind_test_scene.h"
#include "stage/monster/bullets.h"
#include "stage/monster/kinds/kind_support.h"
#include "stage/monster/kinds/monster_cuckoo_clock.h"

using namespace kindtest;
using dusk::Monster;
using dusk::Monster_CuckooClock;
using dusk::Visitor;

namespace {

constexpr int CUCKOO_CLOCK = 2101;
// A wall slot's height; the clock faces +z into the room.
constexpr float WALL_HEIGHT = 1.5f;

nlohmann::json ClockJson(int level) {
  const std::string path = "Monsters/Monster_CuckooClock_L" + std::to_string(level);
  std::optional<nlohmann::json> j = engine::Resources::LoadJson(path);
  if (!j) {
    ADD_FAILURE() << "cannot load " << path;
    std::abort();
  }
  return *j;
}

nlohmann::json& ClockFields(nlohmann::json& j) {
  return visitortest::ComponentFields(j, "Monster_CuckooClock");
}

int HpOf(const Visitor& v) { return v.gameObject().GetComponent<dusk::VisitorHP>()->Current(); }

class CuckooClock : public KindScene {
 protected:
  Monster_CuckooClock& Clock(Monster& m) {
    auto* k = m.gameObject().GetComponent<Monster_CuckooClock>();
    if (!k) {
      ADD_FAILURE() << "no clock on " << m.gameObject().Name();
      std::abort();
    }
    return *k;
  }
  Monster& PlaceClock(const Vec3& at) { return PlaceHunting(CUCKOO_CLOCK, at); }
  float StepSeconds() const { return dusk::kinds::StepLength(); }
};

// One volley: `attackCount` shells over the victims in reach, surplus ones to the last of
// them, 0.15 seconds apart.
struct VolleyCase {
  int attackCount;
  int victims;
  std::vector<int> hitsPerVictim;  // sorted: which visitor comes first is the scanner's call
};

TEST_F(CuckooClock, AVolleySpreadsItsShellsOverTheVictimsInReach) {
  const VolleyCase cases[] = {
      {1, 1, {1}},
      {3, 1, {3}},        // every shell at the only victim
      {3, 2, {1, 2}},     // the third goes to the last target
      {2, 3, {0, 1, 1}},  // two targets only; the third visitor is left alone
  };
  float x = -24;
  for (const VolleyCase& c : cases) {
    SCOPED_TRACE(testing::Message() << c.attackCount << " shells, " << c.victims << " victims");
    nlohmann::json j = ClockJson(1);
    ClockFields(j)["attackCount"] = c.attackCount;
    // One volley per case: the clock rests long after it.
    visitortest::ComponentFields(j, "Monster")["stats"]["cooltime"] = 100;
    UseTemplates({j});
    x += 8;
    const Vec3 at(x, WALL_HEIGHT, -12);
    Monster& monster = PlaceClock(at);
    Monster_CuckooClock& clock = Clock(monster);
    std::vector<Visitor*> visitors;
    for (int i = 0; i < c.victims; ++i)
      visitors.push_back(&StandingVisitor(
          Vec3(at.x - 1 + static_cast<float>(i), 0, at.z + 2.5f + 0.5f * static_cast<float>(i)),
          10));

    // The shots, and the steps at which they leave the muzzle.
    std::vector<int> shotSteps;
    int step = 0;
    int landedAt = -1;
    bool readyBeforeLanding = false;
    ASSERT_TRUE(StepUntil(
        [&] {
          while (static_cast<int>(shotSteps.size()) < clock.ShellsFired())
            shotSteps.push_back(step);
          int hurt = 0;
          for (Visitor* v : visitors) hurt += 10 - HpOf(*v);
          if (hurt > 0 && landedAt < 0) landedAt = step;
          if (hurt == 0 && !shotSteps.empty() && clock.NextAttackReady()) readyBeforeLanding = true;
          ++step;
          return hurt == c.attackCount;
        },
        600));
    ASSERT_EQ(static_cast<int>(shotSteps.size()), c.attackCount);
    // 0.15 seconds apart, give or take the step on which each one is seen.
    for (size_t i = 1; i < shotSteps.size(); ++i)
      EXPECT_NEAR(static_cast<float>(shotSteps[i] - shotSteps[i - 1]) * StepSeconds(),
                  Monster_CuckooClock::SHOT_INTERVAL, StepSeconds() + 1e-4f);
    EXPECT_FALSE(readyBeforeLanding) << "not ready again while every shell is in the air";
    EXPECT_TRUE(clock.NextAttackReady()) << "ready again once a shell has landed";
    EXPECT_TRUE(clock.IsInCooldown());

    std::vector<int> hits;
    for (Visitor* v : visitors) hits.push_back(10 - HpOf(*v));
    std::sort(hits.begin(), hits.end());
    EXPECT_EQ(hits, c.hitsPerVictim);
    _manager.ResetMonsters();
    Step();
  }
  EXPECT_EQ(_log.Count(engine::LogLevel::Warning), 0);
  EXPECT_EQ(_log.Count(engine::LogLevel::Error), 0);
}

TEST_F(CuckooClock, ACooldownThatEndsFirstWaitsForTheShellToLand) {
  nlohmann::json j = ClockJson(1);
  visitortest::ComponentFields(j, "Monster")["stats"]["cooltime"] = 0.02;
  visitortest::ComponentFields(j, "Monster")["stats"]["previousDelay"] = 0.02;
  UseTemplates({j});
  const Vec3 at(0, WALL_HEIGHT, -12);
  Monster_CuckooClock& clock = Clock(PlaceClock(at));
  Visitor& v = StandingVisitor(Vec3(at.x, 0, at.z + 4.5f), 10);
  ASSERT_TRUE(StepUntil([&] { return clock.ShellsFired() == 1; }, 60));
  bool waited = false;
  ASSERT_TRUE(StepUntil(
      [&] {
        if (HpOf(v) < 10) return true;
        EXPECT_EQ(clock.ShellsFired(), 1) << "no second shot before the first lands";
        waited = waited || clock.IsInStandBy();
        return false;
      },
      300));
  EXPECT_TRUE(waited) << "the clock stood by with its cooldown over";
  EXPECT_TRUE(StepUntil([&] { return clock.ShellsFired() == 2; }, 30))
      << "and fires again soon after the shell lands";
}

TEST_F(CuckooClock, AVolleyUnderWayIsFiredToItsEndWhenTheHuntEnds) {
  nlohmann::json j = ClockJson(1);
  ClockFields(j)["attackCount"] = 3;
  UseTemplates({j});
  const Vec3 at(0, WALL_HEIGHT, -12);
  Monster_CuckooClock& clock = Clock(PlaceClock(at));
  Visitor& v = StandingVisitor(Vec3(at.x, 0, at.z + 3), 10);
  ASSERT_TRUE(StepUntil([&] { return clock.ShellsFired() == 1; }, 60));
  _manager.FinishHunting();
  ASSERT_TRUE(StepUntil([&] { return HpOf(v) == 7; }, 300));
  EXPECT_EQ(clock.ShellsFired(), 3);
  EXPECT_FALSE(clock.IsInStandBy() || clock.IsAttacking() || clock.IsInCooldown())
      << "the attack machine is stopped";
}

// With nobody to shoot at the clock never fires, and a victim lost during the wind-up sends
// it straight back to standing by, ready, without resting.
TEST_F(CuckooClock, WithNobodyToShootAtItFiresNothing) {
  const Vec3 at(0, WALL_HEIGHT, -12);
  Monster_CuckooClock& clock = Clock(PlaceClock(at));
  Step(120);
  EXPECT_TRUE(clock.IsInStandBy());
  EXPECT_EQ(clock.ShellsFired(), 0);

  // Out of reach: behind the clock's wall and far to its side.
  StandingVisitor(Vec3(at.x + 6, 0, at.z - 3));
  Step(120);
  EXPECT_TRUE(clock.IsInStandBy());
  EXPECT_EQ(clock.ShellsFired(), 0);

  Visitor& v = StandingVisitor(Vec3(at.x, 0, at.z + 2.5f));
  ASSERT_TRUE(StepUntil([&] { return !clock.IsInStandBy(); }, 60))
      << "a visitor starts the wind-up";
  v.TakeAttack(dusk::AttackData(nullptr, 100, dusk::MonsterAttackType::Hit, 7));
  ASSERT_TRUE(StepUntil([&] { return clock.IsInStandBy(); }, 60));
  Step(60);
  EXPECT_TRUE(clock.IsInStandBy()) << "no cooldown after the cancelled attack";
  EXPECT_TRUE(clock.NextAttackReady());
  EXPECT_EQ(clock.ShellsFired(), 0);
  EXPECT_EQ(_log.Count(engine::LogLevel::Error), 0);
}

// A clock whose shell template is missing says so and keeps going through its cycle; it is
// never left waiting for a shell that was never fired.
TEST_F(CuckooClock, AMissingShellTemplateIsReportedAndTheClockDoesNotStall) {
  nlohmann::json j = ClockJson(1);
  ClockFields(j)["bulletTemplate"] = {{"template", "Monsters/Shells/NoSuchShell"}};
  UseTemplates({j});
  const Vec3 at(0, WALL_HEIGHT, -12);
  Monster_CuckooClock& clock = Clock(PlaceClock(at));
  EXPECT_TRUE(_log.Contains(engine::LogLevel::Error, "shell template"));
  StandingVisitor(Vec3(at.x, 0, at.z + 2.5f), 10);
  ASSERT_TRUE(StepUntil([&] { return clock.IsInCooldown(); }, 120));
  ASSERT_TRUE(StepUntil([&] { return clock.IsInStandBy(); }, 600));
  EXPECT_TRUE(clock.NextAttackReady());
  EXPECT_TRUE(StepUntil([&] { return clock.IsInCooldown(); }, 120)) << "and attacks again";
  EXPECT_EQ(clock.ShellsFired(), 0);
}

TEST_F(CuckooClock, ThreeMergeLevelsEachFiringMoreAndReachingFurther) {
  float previousReach = 0;
  int previousCount = 0;
  for (int level = 1; level <= 3; ++level) {
    SCOPED_TRACE(level);
    engine::Template t(ClockJson(level), "template");
    engine::ContentReport report;
    engine::GameObject* obj =
        engine::Instantiate(t, Vec3(0), engine::QuatIdentity(), nullptr, &report);
    ASSERT_NE(obj, nullptr);
    EXPECT_TRUE(report.Ok()) << (report.errors.empty() ? "" : report.errors.front());
    EXPECT_TRUE(report.warnings.empty())
        << (report.warnings.empty() ? "" : report.warnings.front());
    Monster* m = obj->GetComponent<Monster>();
    ASSERT_NE(m, nullptr);
    EXPECT_EQ(m->Id(), CUCKOO_CLOCK);
    EXPECT_EQ(m->Level(), level);
    EXPECT_EQ(m->LocatePlaceType(), dusk::LocatePlaceType::Wall);
    m->Initialize();
    Monster_CuckooClock& clock = Clock(*m);
    ASSERT_NE(clock.Scanner(), nullptr);
    ASSERT_NE(clock.AttackFsm(), nullptr);
    // The shell loads and is a homing shell.
    auto shell = clock.ShellTemplate().Get();
    ASSERT_NE(shell, nullptr);
    engine::GameObject* s = engine::Instantiate(*shell);
    ASSERT_NE(s, nullptr);
    EXPECT_NE(s->GetComponent<dusk::CuckooBullet>(), nullptr);
    engine::Engine::Get().Destroy(*s);
    // The clock's animator knows the trigger the clock pulls.
    for (engine::Animator* a : obj->GetComponentsInChildren<engine::Animator>(true)) {
      ASSERT_NE(a->Controller(), nullptr) << a->gameObject().Name();
      EXPECT_TRUE(a->HasParameter(Monster_CuckooClock::TRIGGER_ATTACK));
    }
    auto* box = clock.Scanner()->gameObject().GetComponent<engine::BoxCollider>();
    ASSERT_NE(box, nullptr);
    const float reach = box->Size().x * box->Size().y * box->Size().z;
    EXPECT_GT(reach, previousReach);
    EXPECT_GT(clock.AttackCount(), previousCount);
    previousReach = reach;
    previousCount = clock.AttackCount();
    engine::Engine::Get().Destroy(*obj);
    Step();

    Monster* pooled = _pool.GetMonsterInstance(CUCKOO_CLOCK, level);
    ASSERT_NE(pooled, nullptr);
    EXPECT_EQ(_pool.HaveNextLevel(*pooled), level < 3);
    _pool.RecycleMonsterInstance(*pooled);
    Step();
  }
  EXPECT_EQ(_log.Count(engine::LogLevel::Warning), 0);
  EXPECT_EQ(_log.Count(engine::LogLevel::Error), 0);
}

}  // namespace
