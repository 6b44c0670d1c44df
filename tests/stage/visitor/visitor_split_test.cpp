// Hit points of bosses and ordinary visitors, and the split children that burst out of a
// dying visitor: where they land, how they land, and what happens when no road is near.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "stage/visitor/visitor_splitter.h"
#include "visitor_test_scene.h"

using namespace visitortest;
using dusk::MonsterAttackType;
using dusk::VisitorSplitter;
namespace vs = dusk::visitor_states;

namespace {

class VisitorHitPoints : public VisitorScene {};

struct DamageCase {
  const char* name;
  bool boss;
  int hpMax;
  int damage;
  int guid;
  bool applied;
  int left;
};

TEST_F(VisitorHitPoints, BossesCountAttackIdentifiersOrdinaryVisitorsCountDamage) {
  // Applied in order to one visitor per kind.
  const DamageCase cases[] = {
      {"boss, heavy blow", true, 3, 50, 7, true, 2},
      {"boss, same swing again", true, 3, 50, 7, false, 2},
      {"boss, next swing", true, 3, 1, 8, true, 1},
      {"ordinary", false, 5, 7, 7, true, -2},
  };
  dusk::VisitorHP* boss = nullptr;
  dusk::VisitorHP* ordinary = nullptr;
  for (const DamageCase& c : cases) {
    SCOPED_TRACE(c.name);
    dusk::VisitorHP*& hp = c.boss ? boss : ordinary;
    if (!hp) {
      Visitor& v = MakeReady("Visitor_Basic", [&](nlohmann::json& j) {
        ComponentFields(j, "VisitorHP")["hpMax"] = c.hpMax;
        ComponentFields(j, "VisitorHP")["isBoss"] = c.boss;
      });
      hp = v.HP();
    }
    EXPECT_EQ(hp->TakeDamage(Attack(c.damage, MonsterAttackType::Hit, c.guid)), c.applied);
    EXPECT_EQ(hp->Current(), c.left);
  }
  EXPECT_TRUE(ordinary->IsDead());
  EXPECT_FALSE(boss->IsDead());
}

TEST_F(VisitorHitPoints, ASwingSeenBeforeLeavesABossWithoutEffectOrSound) {
  Visitor& v = MakeRunning([](nlohmann::json& j) {
    ComponentFields(j, "VisitorHP")["hpMax"] = 3;
    ComponentFields(j, "VisitorHP")["isBoss"] = true;
  });
  EXPECT_FALSE(v.TakeAttack(Attack(50, MonsterAttackType::Hit, 7)));
  v.HitFX()->Stop(true);
  _sounds.clear();
  EXPECT_FALSE(v.TakeAttack(Attack(50, MonsterAttackType::Hit, 7)));
  EXPECT_EQ(v.HP()->Current(), 2);
  EXPECT_FALSE(v.HitFX()->IsPlaying());
  EXPECT_TRUE(_sounds.empty());
  EXPECT_FALSE(v.TakeAttack(Attack(50, MonsterAttackType::Hit, 8)));
  EXPECT_TRUE(v.TakeAttack(Attack(1, MonsterAttackType::Hit, 9)));
}

TEST_F(VisitorHitPoints, AttackIdentifiersComeFromTheSharedGenerator) {
  engine::Random::InitState(42);
  const dusk::AttackData a(nullptr, 1, MonsterAttackType::Hit);
  const dusk::AttackData b(nullptr, 1, MonsterAttackType::Hit);
  engine::Random::InitState(42);
  const dusk::AttackData again(nullptr, 1, MonsterAttackType::Hit);
  EXPECT_EQ(a.guid, again.guid);
  EXPECT_NE(a.guid, b.guid);
  EXPECT_NE(a.guid, std::numeric_limits<int32_t>::max());
}

TEST_F(VisitorHitPoints, CopyingHitPointsTakesTheCurrentValue) {
  Visitor& hurt = MakeReady(
      "Visitor_Basic", [](nlohmann::json& j) { ComponentFields(j, "VisitorHP")["hpMax"] = 5; });
  Visitor& fresh = MakeReady();
  ASSERT_TRUE(hurt.HP()->TakeDamage(Attack(3)));
  Visitor::CopyHP(hurt, fresh);
  EXPECT_EQ(fresh.HP()->Current(), 2);
}

class VisitorSplit : public VisitorScene {
 protected:
  // The splitter running, then killed where it stands.
  Visitor& KillSplitter(const Vec3& at = Vec3(0, 0, 0), engine::Transform* parent = nullptr) {
    Visitor& v = MakeReady(
        "Visitor_Splitter",
        [](nlohmann::json& j) { ComponentFields(j, "Visitor")["panicPauseTime"] = 0.02; }, at);
    if (parent) v.transform().SetParent(parent);
    for (const engine::Handle<Visitor>& child : v.GetSplit()) {
      child->Initialize();
      child->SetExitPoint(kExit);
      Listen(*child);
      child->StartRunning();  // as the wave does: the hidden children hear the start too
    }
    v.StartRunning();
    Step(2);
    EXPECT_TRUE(v.IsInRunningState());
    _killedAt = v.transform().Position();
    EXPECT_TRUE(v.TakeAttack(Attack(100)));
    return v;
  }
  Vec3 _killedAt{0, 0, 0};
};

TEST_F(VisitorSplit, ChildrenBurstOutAndLandWhereTheirSeedsSay) {
  engine::GameObject& waveRoot = _engine.CreateObject("Wave");
  Visitor& parent = KillSplitter(Vec3(0, 0, 0), &waveRoot.transform());
  ASSERT_EQ(parent.GetSplit().size(), 2u);
  EXPECT_FALSE(parent.Renderer()->gameObject().ActiveSelf());

  std::vector<VisitorSplitter::Toss> planned;
  for (const engine::Handle<Visitor>& h : parent.GetSplit()) {
    Visitor& child = *h;
    EXPECT_TRUE(child.gameObject().ActiveInHierarchy());
    EXPECT_EQ(child.transform().Parent(), &waveRoot.transform()) << "beside its parent";
    EXPECT_FALSE(child.MainCollider()->Enabled());
    EXPECT_EQ(child.GetPathProvider(), parent.GetPathProvider());
    planned.push_back(VisitorSplitter::PlanToss(child.transform().Position(), child.RandomSeed()));
    EXPECT_TRUE(planned.back().onRoad);
    const float r = glm::distance(planned.back().landing, child.transform().Position());
    EXPECT_GE(r, 2.5f - 1e-3f);
    EXPECT_LE(r, 3.5f + 1e-3f);
    EXPECT_GE(planned.back().duration, 0.4f);
    EXPECT_LE(planned.back().duration, 0.6f);
  }
  EXPECT_NE(planned[0].landing, planned[1].landing) << "each child has its own seed";

  // Mid-flight the children are high in the air and cannot be hurt.
  Step(12);
  for (const engine::Handle<Visitor>& h : parent.GetSplit()) {
    EXPECT_GT(h->transform().Position().y, 2.0f);
    EXPECT_FALSE(h->IsTargetable());
  }
  _engine.RunSeconds(0.4);
  for (size_t i = 0; i < 2; ++i) {
    Visitor& child = *parent.GetSplit()[i];
    SCOPED_TRACE(i);
    EXPECT_LT(child.transform().Position().y, 0.2f) << "down on the floor";
    // Landed on the spot and then started running from it (its panic pause is short).
    EXPECT_LT(glm::distance(child.transform().Position(), planned[i].landing), 1.0f);
    EXPECT_TRUE(child.HP()->IsInvincible());
    EXPECT_TRUE(child.IsInRunningState());
    EXPECT_FALSE(child.TakeAttack(Attack(100))) << "invincible for half a second after landing";
  }
  _engine.RunSeconds(0.6);
  for (const engine::Handle<Visitor>& h : parent.GetSplit()) {
    EXPECT_TRUE(h->IsTargetable());
    EXPECT_TRUE(h->MainCollider()->Enabled());
  }
}

TEST_F(VisitorSplit, ChildrenNobodyMadeReadyRunAfterTheirToss) {
  // As a generator leaves them: only the parent is initialised and started.
  Visitor& parent = MakeReady("Visitor_Splitter", [](nlohmann::json& j) {
    ComponentFields(j, "Visitor")["panicPauseTime"] = 0.02;
  });
  parent.StartRunning();
  Step(2);
  ASSERT_TRUE(parent.TakeAttack(Attack(100)));
  _engine.RunSeconds(1.5);
  for (const engine::Handle<Visitor>& h : parent.GetSplit()) {
    EXPECT_TRUE(h->IsInRunningState());
    EXPECT_EQ(h->GetPathProvider(), parent.GetPathProvider());
  }
}

TEST_F(VisitorSplit, TheSameSeedGivesTheSameTossEveryTime) {
  const VisitorSplitter::Toss a = VisitorSplitter::PlanToss(Vec3(1, 0, 2), 11);
  engine::Random::InitState(999);  // whatever happened in between
  const VisitorSplitter::Toss b = VisitorSplitter::PlanToss(Vec3(1, 0, 2), 11);
  EXPECT_EQ(a.landing, b.landing);
  EXPECT_EQ(a.duration, b.duration);
  EXPECT_EQ(a.attempts, b.attempts);
  const VisitorSplitter::Toss other = VisitorSplitter::PlanToss(Vec3(1, 0, 2), 12);
  EXPECT_NE(a.landing, other.landing);
}

// A road of one narrow strip: candidates off it are drawn again closer in, and the first
// one over the road is taken.
class VisitorSplitNarrowRoad : public VisitorScene {
 protected:
  VisitorSplitNarrowRoad() : VisitorScene(engine::kLayerDefault) {
    engine::GameObject& strip = _engine.CreateObject("Strip");
    strip.SetLayer(engine::kLayerRoad);
    strip.transform().SetPosition(Vec3(0, -0.05f, 0));
    strip.AddComponent<engine::BoxCollider>().SetSize(Vec3(0.6f, 0.1f, 8));
  }
};

TEST_F(VisitorSplitNarrowRoad, MissesShrinkTheRadiusUntilTheRoadIsFound) {
  int retried = 0;
  for (int seed = 1; seed <= 40; ++seed) {
    SCOPED_TRACE(seed);
    const VisitorSplitter::Toss t = VisitorSplitter::PlanToss(Vec3(0, 0, 0), seed);
    ASSERT_TRUE(t.onRoad);
    // The strip, and the hundredths of a unit the physics rounds every box out by.
    EXPECT_LE(std::fabs(t.landing.x), 0.3f + 0.05f);
    EXPECT_EQ(t.landing.y, 0.0f) << "at the child's own height";
    const float r = glm::length(t.landing);
    const float scale = std::pow(VisitorSplitter::kRetryScale, static_cast<float>(t.attempts - 1));
    EXPECT_GE(r, 2.5f * scale - 1e-3f);
    EXPECT_LE(r, 3.5f * scale + 1e-3f);
    if (t.attempts > 1) ++retried;
  }
  EXPECT_GT(retried, 20) << "most first draws miss a strip this narrow";
}

// No road anywhere: the bounded search gives up and the child stays where its parent died.
class VisitorSplitNoRoad : public VisitorSplit {
 protected:
  VisitorSplitNoRoad() { _engine.ActiveScene().Find("Floor")->SetLayer(engine::kLayerDefault); }
};

TEST_F(VisitorSplitNoRoad, ARunOutSearchLandsTheChildWhereItStands) {
  const VisitorSplitter::Toss t = VisitorSplitter::PlanToss(Vec3(2, 0, 3), 11);
  EXPECT_FALSE(t.onRoad);
  EXPECT_EQ(t.attempts, VisitorSplitter::kMaxLandingAttempts);
  EXPECT_EQ(t.landing, Vec3(2, 0, 3));
  EXPECT_GE(t.duration, 0.4f);

  engine::LogCapture log;
  Visitor& parent = KillSplitter(Vec3(2, 0, 3));
  EXPECT_TRUE(log.Contains(engine::LogLevel::Warning, "found no road"));
  _engine.RunSeconds(0.7);
  for (const engine::Handle<Visitor>& h : parent.GetSplit()) {
    // Up and down on the spot, then on with the run like any landed child.
    EXPECT_LT(h->transform().Position().y, 0.2f);
    EXPECT_TRUE(h->IsInRunningState());
  }
  // And on to the end of the path, so the wave they belong to can end.
  _engine.RunSeconds(20);
  for (const engine::Handle<Visitor>& h : parent.GetSplit()) EXPECT_TRUE(IsIn<vs::Exit>(*h));
}

TEST_F(VisitorSplitNoRoad, ARunOutSearchOffTheFloorComesDownOnTheNearestFloor) {
  // The floor (and its walkable mesh) ends at x = 20.
  struct Case {
    const char* name;
    Vec3 start;
    float minX, maxX;  // where it lands across; it stays at its own depth
  };
  const Case cases[] = {
      {"on the floor: where it stands", Vec3(2, 0, 3), 2, 2},
      {"just past the edge: onto the floor", Vec3(21.2f, 0, 3), 18.5f, 20.05f},
      {"no floor within reach: where it stands", Vec3(30, 0, 3), 30, 30},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const VisitorSplitter::Toss t = VisitorSplitter::PlanToss(c.start, 11);
    const VisitorSplitter::Toss same = VisitorSplitter::PlanToss(Vec3(2, 0, 3), 11);
    EXPECT_FALSE(t.onRoad);
    EXPECT_GE(t.landing.x, c.minX);
    EXPECT_LE(t.landing.x, c.maxX);
    EXPECT_NEAR(t.landing.z, 3, 0.3f);
    EXPECT_NEAR(t.landing.y, 0, 0.3f);
    EXPECT_EQ(t.duration, same.duration) << "the fallback draws nothing of its own";
  }
}

// A steep, narrow ramp is the only road: the candidates, tested at the child's own height,
// nearly all miss it until the radius has shrunk to almost nothing.
class VisitorSplitRamp : public VisitorSplit {
 protected:
  VisitorSplitRamp() {
    _engine.ActiveScene().Find("Floor")->SetLayer(engine::kLayerDefault);
    engine::GameObject& ramp = _engine.CreateObject("Ramp");
    ramp.SetLayer(engine::kLayerRoad);
    ramp.transform().SetRotation(engine::QuatAngleAxis(-55, Vec3(1, 0, 0)));
    ramp.AddComponent<engine::BoxCollider>().SetSize(Vec3(0.6f, 0.1f, 12));
  }
};

TEST_F(VisitorSplitRamp, ChildrenSplitOnARampLandAndRunToTheEnd) {
  for (int seed = 1; seed <= 40; ++seed) {
    SCOPED_TRACE(seed);
    const VisitorSplitter::Toss t = VisitorSplitter::PlanToss(Vec3(0, 0, 0), seed);
    EXPECT_LE(t.attempts, VisitorSplitter::kMaxLandingAttempts);
    // On the ramp (and the hundredths the physics rounds a box out by), or where it stood.
    EXPECT_LE(std::fabs(t.landing.x), 0.3f + 0.08f);
    EXPECT_LE(std::fabs(t.landing.z), 0.5f);
  }

  Visitor& parent = KillSplitter(Vec3(0, 0, 0));
  _engine.RunSeconds(1);
  for (const engine::Handle<Visitor>& h : parent.GetSplit()) {
    EXPECT_LT(h->transform().Position().y, 0.2f) << "down again";
    EXPECT_TRUE(h->IsInRunningState());
  }
  _engine.RunSeconds(20);
  for (const engine::Handle<Visitor>& h : parent.GetSplit()) EXPECT_TRUE(IsIn<vs::Exit>(*h));
}

}  // namespace
