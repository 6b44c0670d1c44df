// What single kinds do beyond their main attack: a bed hand that closes on a group, a coffin
// whose lid and seizure cost a boss one point, a plush that strikes a survivor twice, tongues
// that stab for one point and drop even the survivors, and what the figures and the carpet's
// rolled-up bodies do when the hunt stops.
#include <gtest/gtest.h>

#include "engine/render/components.h"
#include "kind_test_scene.h"
#include "stage/monster/abduct_attacker.h"
#include "stage/monster/kinds/kind_support.h"
#include "stage/monster/kinds/monster_bed.h"
#include "stage/monster/kinds/monster_carpet.h"
#include "stage/monster/kinds/monster_dracula.h"
#include "stage/monster/kinds/monster_huggy_wuggy.h"
#include "stage/monster/kinds/monster_impostor.h"
#include "stage/monster/kinds/monster_pool.h"
#include "stage/monster/kinds/monster_ring.h"
#include "stage/monster/monster_weapon.h"
#include "stage/visitor/visitor_body_controller.h"

using namespace kindtest;
using dusk::BodyStateType;
using dusk::Monster;
using dusk::Visitor;

namespace {

class KindDetails : public KindScene {};

TEST_F(KindDetails, ABedHandThatReachesAGroupSeizesAllOfIt) {
  Monster& bed = PlaceHunting(BED);
  auto& kind = *bed.gameObject().GetComponent<dusk::Monster_Bed>();
  // Three visitors shoulder to shoulder; the hand aims at one of them.
  Visitor& a = StandingVisitor(Vec3(0, 0, 2));
  Visitor& b = StandingVisitor(Vec3(0.2f, 0, 2.15f));
  Visitor& c = StandingVisitor(Vec3(-0.2f, 0, 2.15f));
  // Held together as in a doorway (the crowd would spread them out otherwise).
  const Vec3 spots[3] = {a.transform().Position(), b.transform().Position(),
                         c.transform().Position()};
  ASSERT_TRUE(StepUntil(
      [&] {
        if (kind.VictimsInHand().empty()) {
          int i = 0;
          for (Visitor* v : {&a, &b, &c}) v->transform().SetPosition(spots[i++]);
        }
        return kind.VictimsInHand().size() == 3;
      },
      200));
  ASSERT_TRUE(StepUntil([&] { return kind.IsInCooldown(); }, 200));
  for (Visitor* v : {&a, &b, &c}) {
    EXPECT_TRUE(WasKilled(*v));
    EXPECT_FALSE(v->gameObject().ActiveSelf()) << "drawn under the bed";
  }
  EXPECT_EQ(kind.Hand()->LocalPosition(), Vec3(0, 0.15f, 0.2f)) << "back where it started";
  EXPECT_TRUE(kind.VictimsInHand().empty());
}

TEST_F(KindDetails, ABedStoppedWithBodiesInItsHandLetsThemGo) {
  Monster& bed = PlaceHunting(BED);
  auto& kind = *bed.gameObject().GetComponent<dusk::Monster_Bed>();
  Visitor& v = StandingVisitor(Vec3(0, 0, 2));
  ASSERT_TRUE(StepUntil([&] { return v.transform().Parent() == kind.VictimsParent(); }, 200));
  bed.gameObject().SetActive(false);
  EXPECT_FALSE(v.gameObject().ActiveSelf());
  EXPECT_EQ(v.transform().Parent(), nullptr) << "not kept inside the bed's hierarchy";
}

TEST_F(KindDetails, ACoffinLidAndItsSeizureCostABossOnePoint) {
  Monster& coffin = PlaceHunting(DRACULA);
  auto& kind = *coffin.gameObject().GetComponent<dusk::Monster_Dracula>();
  // Beside the lid's hinge, where the swinging lid sweeps through.
  Visitor& boss = StandingVisitor(Vec3(-1.3f, 0, 0), 0, "Visitor_Boss");
  const int before = boss.HP()->Current();
  ASSERT_GT(before, 1);
  int lidHits = 0;
  ASSERT_TRUE(StepUntil([&] { return kind.IsAttacking(); }, 100));
  const int32_t guid = kind.AttackGuid();
  EXPECT_EQ(kind.CoffinWeapon()->AttackGuid(), guid);
  ASSERT_TRUE(StepUntil(
      [&] {
        if (boss.HP()->Current() < before) ++lidHits;
        return kind.AttackObject()->ActiveSelf();
      },
      200));
  EXPECT_GT(lidHits, 0) << "the lid struck before the figure came";
  // The figure seizes it too, with the lid's identifier: still one point.
  auto* figure =
      coffin.gameObject().GetComponentInChildren<dusk::AbductAttackerAnimationCallback>(true);
  ASSERT_NE(figure, nullptr);
  int atSeizure = -1;
  engine::rx::CompositeDisposable watch;
  watch.Add(
      figure->OnAttack().Subscribe([&](engine::rx::Unit) { atSeizure = boss.HP()->Current(); }));
  ASSERT_TRUE(StepUntil([&] { return atSeizure >= 0; }, 300));
  EXPECT_EQ(atSeizure, before - 1);
  // The closing lid is a blow of its own.
  ASSERT_TRUE(StepUntil([&] { return !kind.AttackObject()->ActiveSelf(); }, 300));
  ASSERT_TRUE(StepUntil([&] { return !kind.CoffinWeapon()->IsAttackEnabled(); }, 300));
  EXPECT_EQ(boss.HP()->Current(), before - 2);
}

TEST_F(KindDetails, APlushWithTwoBlowsAndOneSurvivorStrikesItTwice) {
  Monster& plush = PlaceHunting(HUGGY_WUGGY, Vec3(0, 0, 0), 2);
  auto& kind = *plush.gameObject().GetComponent<dusk::Monster_HuggyWuggy>();
  Visitor& v = StandingVisitor(Vec3(1, 0, 1.5f), 20);
  ASSERT_TRUE(StepUntil([&] { return kind.IsAttacking(); }, 100));
  ASSERT_TRUE(StepUntil([&] { return !kind.IsAttacking(); }, 200));
  EXPECT_EQ(v.HP()->Current(), 20 - 2 * plush.Stats().damage);
  EXPECT_TRUE(v.IsTargetable());
}

TEST_F(KindDetails, APlushTurnsTowardsTheVictimItHasItsEyeOn) {
  Monster& plush = PlaceHunting(HUGGY_WUGGY);
  auto& kind = *plush.gameObject().GetComponent<dusk::Monster_HuggyWuggy>();
  Visitor& v = StandingVisitor(Vec3(2, 0, 0), 20);
  Step(40);
  const Vec3 look = kind.LookAtPosition();
  EXPECT_NEAR(look.x, v.transform().Position().x, 1e-3f);
  EXPECT_NEAR(look.z, v.transform().Position().z, 1e-3f);
  const Vec3 facing = plush.transform().Find("Visual")->Forward();
  EXPECT_GT(facing.x, 0.95f) << "faces the victim on its right";
}

TEST_F(KindDetails, TonguesStabForOnePointAndDropEvenTheSurvivors) {
  // The template's damage does not matter to a stab.
  nlohmann::json j = TemplateJson(IMPOSTOR, 2);
  visitortest::ComponentFields(j, "Monster")["stats"]["damage"] = 7;
  UseTemplates({j});
  Monster& impostor = PlaceHunting(IMPOSTOR, Vec3(0, 0, 0), 2);
  auto& kind = *impostor.gameObject().GetComponent<dusk::Monster_Impostor>();
  Visitor& a = StandingVisitor(Vec3(0.6f, 0, 2), 5);
  Visitor& b = StandingVisitor(Vec3(-0.6f, 0, 2), 5);
  ASSERT_TRUE(StepUntil([&] { return kind.IsAttacking(); }, 100));
  EXPECT_EQ(kind.TonguePairCount(), 2u);
  EXPECT_EQ(a.HP()->Current(), 4);
  EXPECT_EQ(b.HP()->Current(), 4);
  ASSERT_TRUE(StepUntil([&] { return !kind.IsAttacking(); }, 200));
  EXPECT_EQ(a.Body()->BodyState(), BodyStateType::Ragdoll);
  EXPECT_EQ(b.Body()->BodyState(), BodyStateType::Ragdoll);
}

TEST_F(KindDetails, AFigureStoppedMidSeizureStillCarriesItsCatchOff) {
  Monster& ring = PlaceHunting(RING, Vec3(0, 1.5f, 0));
  auto& kind = *ring.gameObject().GetComponent<dusk::Monster_Ring>();
  Visitor& v = StandingVisitor(Vec3(0, 0, 2.5f));
  ASSERT_TRUE(StepUntil([&] { return WasKilled(v); }, 300));
  _manager.FinishHunting();
  ASSERT_TRUE(StepUntil([&] { return !v.gameObject().ActiveSelf(); }, 200));
  EXPECT_EQ(v.transform().Parent(), nullptr);
  EXPECT_FALSE(kind.AttackObject()->ActiveSelf()) << "the figure went back into the screen";
  EXPECT_TRUE(ring.IsInIdle());
  // Shown in front of the screen only.
  auto* halfSpace = kind.AttackObject()
                        ->transform()
                        .Find("Body")
                        ->gameObject()
                        .GetComponent<dusk::VisibleHalfSpace>();
  ASSERT_NE(halfSpace, nullptr);
  EXPECT_TRUE(halfSpace->IsVisible(ring.transform().Position() + Vec3(0, 0, 1)));
  EXPECT_FALSE(halfSpace->IsVisible(ring.transform().Position() + Vec3(0, 0, -1)));
  EXPECT_EQ(halfSpace->GetVector(dusk::VisibleHalfSpace::VISIBLE_VECTOR).w, 0.0f);
}

TEST_F(KindDetails, ACarpetAtCardLevelSixRollsUpFasterAndRestsLess) {
  _levels.levels[CARPET] = 6;
  Monster& carpet = PlaceHunting(CARPET);
  auto& kind = *carpet.gameObject().GetComponent<dusk::Monster_Carpet>();
  EXPECT_FLOAT_EQ(kind.Stats().speedMultiplier, 1.75f);
  EXPECT_EQ(kind.Stats().damage, carpet.Stats().damage);
  auto* animator = carpet.transform().Find("Visual")->gameObject().GetComponent<engine::Animator>();
  EXPECT_FLOAT_EQ(animator->GetFloat("attackSpeed"), 1.75f);
}

}  // namespace

namespace {

class KindRemoval : public KindScene {};

// Whether `t` lies somewhere below `root`.
bool IsBelow(const engine::Transform* t, const engine::Transform& root) {
  for (const engine::Transform* p = t ? t->Parent() : nullptr; p; p = p->Parent())
    if (p == &root) return true;
  return false;
}

// A monster removed (the house reset after a failure) while it holds its catch: the dead are
// let go and gone, never destroyed with the monster, and their wave still counts them.
TEST_F(KindRemoval, AMonsterRemovedWhileHoldingItsCatchLetsItGo) {
  struct Case {
    int id;
    Vec3 visitorOffset;
  };
  const Case cases[] = {
      {CARPET, Vec3(0.5f, 0, 0.4f)},
      {POOL, Vec3(2.5f, 0, 1)},
      {RING, Vec3(0, 0, 2.5f)},
      {DRACULA, Vec3(2.4f, 0, 1.2f)},
  };
  float x = -24;
  for (const Case& c : cases) {
    SCOPED_TRACE(KindName(c.id));
    x += 6;
    const Vec3 at(x, c.id == RING ? 1.5f : 0.0f, -12);
    Monster& monster = PlaceHunting(c.id, at);
    Visitor& v = StandingVisitor(Vec3(at.x, 0, at.z) + c.visitorOffset);
    const engine::Handle<Visitor> handle = v.HandleAs<Visitor>();
    ASSERT_TRUE(StepUntil([&] { return IsBelow(&v.transform(), monster.transform()); }, 400));
    _manager.RemoveMonster(monster);
    Step(2);
    ASSERT_TRUE(handle.IsAlive()) << "not destroyed with the monster";
    // Hidden the step it died, it still told its death, once: its wave counts it.
    EXPECT_EQ(std::count(_killed.begin(), _killed.end(), &v), 1);
    EXPECT_EQ(v.transform().Parent(), nullptr);
    EXPECT_FALSE(v.gameObject().ActiveSelf());
  }
}

TEST_F(KindDetails, AFishSwallowsOnlyWhomItsBiteKilled) {
  Monster& pool = PlaceHunting(POOL);
  auto& kind = *pool.gameObject().GetComponent<dusk::Monster_Pool>();
  Visitor& target = StandingVisitor(Vec3(2.5f, 0, 1));
  // Stabbed to death by someone else a moment ago, still upright beside the target.
  Visitor& corpse = StandingVisitor(Vec3(2.7f, 0, 1.1f));
  corpse.TakeAttack(dusk::AttackData(nullptr, 100, dusk::MonsterAttackType::Stab, 11));
  ASSERT_FALSE(corpse.IsTargetable());
  ASSERT_TRUE(StepUntil([&] { return kind.SwallowedCount() > 0; }, 300));
  EXPECT_EQ(kind.SwallowedCount(), 1u);
  ASSERT_TRUE(StepUntil([&] { return !target.gameObject().ActiveSelf(); }, 300));
  EXPECT_TRUE(WasKilled(target));
  EXPECT_TRUE(corpse.gameObject().ActiveSelf()) << "left where it fell";
  EXPECT_EQ(corpse.transform().Parent(), nullptr);
}

TEST_F(KindDetails, ACardLevelSixRestsOneOverOnePointSevenFiveOfItsCooldown) {
  _levels.levels[BED] = 6;
  Monster& bed = PlaceHunting(BED);
  auto& kind = *bed.gameObject().GetComponent<dusk::Monster_Bed>();
  StandingVisitor(Vec3(0, 0, 2), 50);
  ASSERT_TRUE(StepUntil([&] { return kind.IsInCooldown(); }, 300));
  int steps = 0;
  while (kind.IsInCooldown() && steps < 1000) {
    Step();
    ++steps;
  }
  // Counted down by 0.02 per step, the entry step included, until below 0.
  const float rest = bed.Stats().cooltime / 1.75f;
  EXPECT_NEAR(steps * 0.02f, rest, 0.021f);
}

TEST_F(KindDetails, AFigureShowsOnlyThePartsInFrontOfItsScreen) {
  Monster& ring = PlaceHunting(RING, Vec3(0, 1.5f, 0));
  auto& kind = *ring.gameObject().GetComponent<dusk::Monster_Ring>();
  auto* halfSpace = kind.AttackObject()->GetComponentInChildren<dusk::VisibleHalfSpace>(true);
  ASSERT_NE(halfSpace, nullptr);
  kind.AttackObject()->SetActive(true);  // the figure, shown as an attack would
  Step();
  int shown = 0;
  int hidden = 0;
  for (auto* part :
       halfSpace->gameObject().GetComponentsInChildren<engine::render::MeshRenderer>(true)) {
    const bool inFront = halfSpace->IsVisible(part->transform().Position());
    EXPECT_EQ(part->Enabled(), inFront) << part->gameObject().Name();
    (inFront ? shown : hidden) += 1;
  }
  EXPECT_GT(shown, 0);
  EXPECT_GT(hidden, 0) << "the figure waits behind the screen";
}

}  // namespace

namespace {

class BrokenTemplates : public KindScene {};

// A template that lacks a part its kind needs says so once and never leaves its monster stuck
// in an attack: the monster keeps coming back to rest or stand by.
TEST_F(BrokenTemplates, AKindMissingAPartSaysSoAndKeepsCycling) {
  struct Case {
    int id;
    const char* field;  // of the kind's component, dropped from the template
    Vec3 visitorOffset;
  };
  const Case cases[] = {
      {BED, "hand", Vec3(0, 0, 2)},
      {CARPET, "carpetAnimationCallback", Vec3(0.5f, 0, 0.4f)},
      {POOL, "fishAnimationCallback", Vec3(2.5f, 0, 1)},
      {RING, "abductAttacker", Vec3(0, 0, 2.5f)},
      {DRACULA, "coffinAnimationCallback", Vec3(2.4f, 0, 1.2f)},
      {HUGGY_WUGGY, "huggyWuggyAnimationCallback", Vec3(1, 0, 1.5f)},
      {IMPOSTOR, "animationCallback", Vec3(0, 0, 2.2f)},
  };
  float x = -24;
  for (const Case& c : cases) {
    SCOPED_TRACE(KindName(c.id));
    nlohmann::json j = TemplateJson(c.id, 1);
    const std::string kindType = std::string("Monster_") + KindName(c.id);
    ASSERT_EQ(visitortest::ComponentFields(j, kindType).erase(c.field), 1u);
    UseTemplates({j});
    const size_t errorsBefore = _log.Count(engine::LogLevel::Error);
    x += 5.5f;
    const Vec3 at(x, c.id == RING ? 1.5f : 0.0f, -12);
    Monster& monster = PlaceHunting(c.id, at);
    EXPECT_GT(_log.Count(engine::LogLevel::Error), errorsBefore) << "the template is reported";
    StandingVisitor(Vec3(at.x, 0, at.z) + c.visitorOffset, 50);
    auto* kind = dynamic_cast<dusk::MonsterKind*>(monster.Variation());
    ASSERT_NE(kind, nullptr);
    // Leaves StandBy for its move and comes back to it.
    bool left = false;
    bool cameBack = false;
    dusk::FixedUpdateFSM* fsm = kind->AttackFsm();
    const dusk::State* first = fsm->CurrentState();
    for (int i = 0; i < 600 && !cameBack; ++i) {
      Step();
      const dusk::State* now = fsm->CurrentState();
      if (now != first) left = true;
      if (left && now == first) cameBack = true;
    }
    EXPECT_TRUE(cameBack) << "back to stand by after its move";
    EXPECT_EQ(_log.Count(engine::LogLevel::Error), errorsBefore + 1) << "said once, not per move";
    _manager.ResetMonsters();
    Step();
  }
}

}  // namespace
