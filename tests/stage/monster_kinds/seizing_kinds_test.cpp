// The seven seizing kinds hunting real visitors in a tiny house: each kills in its own way
// (seized and carried off, rolled up and spat out, swallowed, stabbed and dropped), and each
// rests when the victim it wound up for is gone before the attack.
#include <gtest/gtest.h>

#include "engine/physics/rigidbody.h"
#include "kind_test_scene.h"
#include "stage/monster/abduct_attacker.h"
#include "stage/monster/kinds/monster_bed.h"
#include "stage/monster/kinds/monster_carpet.h"
#include "stage/monster/kinds/monster_dracula.h"
#include "stage/monster/kinds/monster_huggy_wuggy.h"
#include "stage/monster/kinds/monster_impostor.h"
#include "stage/monster/kinds/monster_pool.h"
#include "stage/monster/kinds/monster_ring.h"
#include "stage/visitor/visitor_body_controller.h"

using namespace kindtest;
using dusk::BodyStateType;
using dusk::Monster;
using dusk::Visitor;

namespace {

// The attack machine as the tests read it, whatever the kind.
struct Phase {
  bool standBy = false;
  bool attacking = false;
  bool cooldown = false;
};

template <class K>
Phase PhaseOf(const K& k) {
  return {k.IsInStandBy(), k.IsAttacking(), k.IsInCooldown()};
}

Phase PhaseOfMonster(const Monster& m) {
  const engine::GameObject& o = m.gameObject();
  if (auto* k = o.GetComponent<dusk::Monster_Bed>()) return PhaseOf(*k);
  if (auto* k = o.GetComponent<dusk::Monster_Carpet>()) return PhaseOf(*k);
  if (auto* k = o.GetComponent<dusk::Monster_Pool>()) return PhaseOf(*k);
  if (auto* k = o.GetComponent<dusk::Monster_Ring>()) return PhaseOf(*k);
  if (auto* k = o.GetComponent<dusk::Monster_Dracula>()) return PhaseOf(*k);
  if (auto* k = o.GetComponent<dusk::Monster_HuggyWuggy>()) return PhaseOf(*k);
  if (auto* k = o.GetComponent<dusk::Monster_Impostor>()) return PhaseOf(*k);
  ADD_FAILURE() << "not a seizing kind: " << o.Name();
  return {};
}

// Where a killed visitor ends up.
enum class Way {
  CarriedOff,  // held by the monster while it moves, then gone
  SpatOut,     // rolled up inside, then thrown out limp
  Dropped,     // left lying as a ragdoll
};

struct KillCase {
  int id;
  Vec3 visitorOffset;  // from the monster
  int visitorHp;
  Way way;
  // The part of the monster that holds the dead (CarriedOff and SpatOut).
  std::function<engine::Transform*(Monster&)> holder;
};

engine::Transform* ObjectTransform(Monster& m, const char* name) {
  engine::Transform* t = m.transform().Find(name);
  if (!t) ADD_FAILURE() << "no " << name << " in " << m.gameObject().Name();
  return t;
}

class SeizingKinds : public KindScene {};

TEST_F(SeizingKinds, EachKindKillsAVisitorInItsOwnWay) {
  const KillCase cases[] = {
      {BED, Vec3(0, 0, 2), 2, Way::CarriedOff,
       [](Monster& m) {
         return m.gameObject().GetComponent<dusk::Monster_Bed>()->VictimsParent();
       }},
      {CARPET, Vec3(0.5f, 0, 0.4f), 2, Way::SpatOut,
       [](Monster& m) { return ObjectTransform(m, "Visual/CarpetBone1/CarpetBone2/CarpetBone3"); }},
      {POOL, Vec3(2.5f, 0, 1), 2, Way::CarriedOff,
       [](Monster& m) { return ObjectTransform(m, "FishPoint/FishYaw/FishBody/Mouth"); }},
      {RING, Vec3(0, 0, 2.5f), 2, Way::CarriedOff,
       [](Monster& m) {
         return m.gameObject().GetComponent<dusk::Monster_Ring>()->Abductor()->AbductParent();
       }},
      // Beside the coffin, out of the lid's swing: the figure from the screen seizes it.
      {DRACULA, Vec3(2.4f, 0, 1.2f), 2, Way::CarriedOff,
       [](Monster& m) {
         return m.gameObject().GetComponent<dusk::Monster_Dracula>()->Abductor()->AbductParent();
       }},
      {HUGGY_WUGGY, Vec3(1, 0, 1.5f), 2, Way::Dropped, nullptr},
      // A stab takes one point: a visitor of one point dies of it.
      {IMPOSTOR, Vec3(0, 0, 2.2f), 1, Way::Dropped, nullptr},
  };
  float x = -24;
  for (const KillCase& c : cases) {
    SCOPED_TRACE(KindName(c.id));
    // Each case on its own stretch of the floor; a wall kind hangs at head height.
    x += 5.5f;
    const Vec3 at(x, c.id == RING ? 1.5f : 0.0f, -12);
    Monster& monster = PlaceHunting(c.id, at);
    engine::Transform* holder = c.holder ? c.holder(monster) : nullptr;
    if (c.holder) {
      ASSERT_NE(holder, nullptr);
    }
    Visitor& v = StandingVisitor(Vec3(at.x, 0, at.z) + c.visitorOffset, c.visitorHp);

    bool held = false;
    float spitHeight = -100;
    float boneAtSpit = 0;
    ASSERT_TRUE(StepUntil(
        [&] {
          if (holder && v.transform().Parent() == holder) held = true;
          if (c.way == Way::SpatOut && held && v.transform().Parent() == nullptr &&
              spitHeight < -99) {
            spitHeight = v.transform().Position().y;
            boneAtSpit = v.Body()->RootBone()->transform().Position().y;
          }
          switch (c.way) {
            case Way::CarriedOff:
              return held && !v.gameObject().ActiveSelf();
            case Way::SpatOut:
              return spitHeight > -99;
            case Way::Dropped:
              return WasKilled(v);
          }
          return false;
        },
        900))
        << "killed " << WasKilled(v) << " held " << held;
    EXPECT_TRUE(WasKilled(v));
    switch (c.way) {
      case Way::CarriedOff:
        EXPECT_EQ(v.transform().Parent(), nullptr) << "let go before it disappears";
        break;
      case Way::SpatOut:
        EXPECT_NEAR(spitHeight, at.y + dusk::Monster_Carpet::SPIT_HEIGHT, 1e-3f);
        EXPECT_TRUE(v.gameObject().ActiveSelf());
        EXPECT_EQ(v.Body()->BodyState(), BodyStateType::Ragdoll);
        EXPECT_NEAR(v.transform().LocalScale().x, 1.0f, 1e-4f) << "its own size again";
        Step(5);
        EXPECT_GT(v.Body()->RootBone()->transform().Position().y, boneAtSpit + 0.3f)
            << "thrown upwards";
        break;
      case Way::Dropped:
        Step(60);  // the Impostor drops its victims when its mouth closes
        EXPECT_TRUE(v.gameObject().ActiveSelf());
        EXPECT_EQ(v.Body()->BodyState(), BodyStateType::Ragdoll);
        break;
    }
    _manager.ResetMonsters();
    Step();
  }
  // Every parameter a kind sets exists on its animators, every part it needs is there.
  EXPECT_EQ(_log.Count(engine::LogLevel::Warning), 0);
  EXPECT_EQ(_log.Count(engine::LogLevel::Error), 0);
}

// The victim a kind wound up for dies of something else before the attack: each kind plays
// its no-target path and comes back to stand by for the next.
struct NoTargetCase {
  int id;
  Vec3 visitorOffset;
  // Rests its cooldown after the empty attack (the others go straight back to StandBy).
  bool rests;
  // Steps the empty attack lasts, at most (and at least, for kinds that play it out).
  int minSteps;
  int maxSteps;
};

TEST_F(SeizingKinds, WithNobodyLeftToAttackEachKindPlaysItsEmptyMove) {
  const NoTargetCase cases[] = {
      {BED, Vec3(0, 0, 2), true, 0, 2},
      // Unfolds without waiting for bodies: 2.667 - 1.1 x 0.2 = 2.445 s.
      {CARPET, Vec3(0.5f, 0, 0.4f), true, 122, 124},
      {POOL, Vec3(2.5f, 0, 1), false, 0, 2},
      {RING, Vec3(0, 0, 2.5f), true, 40, 120},
      {DRACULA, Vec3(2.4f, 0, 1.2f), true, 40, 200},
      // Swings once at nobody: attackAnimationLength / m.
      {HUGGY_WUGGY, Vec3(1, 0, 1.5f), true, 49, 52},
      {IMPOSTOR, Vec3(0, 0, 2.2f), true, 0, 2},
  };
  float x = -24;
  for (const NoTargetCase& c : cases) {
    SCOPED_TRACE(KindName(c.id));
    x += 5.5f;
    const Vec3 at(x, c.id == RING ? 1.5f : 0.0f, -12);
    Monster& monster = PlaceHunting(c.id, at);
    Visitor& v = StandingVisitor(Vec3(at.x, 0, at.z) + c.visitorOffset);
    ASSERT_TRUE(StepUntil([&] { return !PhaseOfMonster(monster).standBy; }, 60))
        << "a visitor in reach starts the wind-up";
    // Killed by someone else during the wind-up.
    v.TakeAttack(dusk::AttackData(nullptr, 100, dusk::MonsterAttackType::Hit, 7));
    ASSERT_TRUE(StepUntil([&] { return PhaseOfMonster(monster).attacking; }, 60));
    _killed.clear();
    int steps = 0;
    while (PhaseOfMonster(monster).attacking && steps < 400) {
      Step();
      ++steps;
    }
    EXPECT_GE(steps, c.minSteps);
    EXPECT_LE(steps, c.maxSteps);
    const Phase after = PhaseOfMonster(monster);
    EXPECT_EQ(after.cooldown, c.rests);
    EXPECT_EQ(after.standBy, !c.rests);
    EXPECT_TRUE(_killed.empty());
    if (c.id == POOL) {
      EXPECT_FALSE(
          monster.gameObject().GetComponent<dusk::Monster_Pool>()->FishPoint()->ActiveSelf())
          << "no fish leaps at nobody";
    }
    _manager.ResetMonsters();
    Step();
  }
}

}  // namespace
