// The haunted painting on the wall of a tiny house: its ghost lunges out at
// real visitors and back, hitting on both ways; with nobody left it still
// lunges and rests; and its three merge levels as the game loads them.
#include <gtest/gtest.h>

#include "engine/anim/animator.h"
#include "engine/physics/collider.h"
#include "kind_test_scene.h"
#include "stage/monster/kinds/monster_valack.h"

using namespace kindtest;
using dusk::Monster;
using dusk::Monster_Valack;
using dusk::Visitor;

namespace {

// Drives a wall monster through wind-up, lunge and cooldown in a stepped scene, and checks its
// ghost, its two pictures and the visitor along the way. The behaviour tests first place a hunting
// painting, then stand a visitor in front of it, since that is what starts the wind-up, and wait
// for the attack states in order. They share the scene's manager, kill list and log, so the looped
// cases reset the monsters between runs. The last test skips the hunt and builds the merge levels
// straight from their content, then fetches them from the pool.
constexpr int VALACK = 2201;
// The painting hangs 1.5 above the floor, so visitors are given y 0 instead of the painting's own
// height.
constexpr float WALL_HEIGHT = 1.5f;

// Level 2 loads "Monsters/Monster_Valack_L2". ADD_FAILURE does not leave the function, so the
// abort is what keeps an empty optional from being dereferenced.
nlohmann::json PaintingJson(int level) {
  const std::string path = "Monsters/Monster_Valack_L" + std::to_string(level);
  std::optional<nlohmann::json> j = engine::Resources::LoadJson(path);
  if (!j) {
    ADD_FAILURE() << "cannot load " << path;
    std::abort();
  }
  return *j;
}

int HpOf(const Visitor& v) { return v.gameObject().GetComponent<dusk::VisitorHP>()->Current(); }

class Valack : public KindScene {
 protected:
  // Returns a reference, so there is nothing to hand back when the component is absent; the
  // failure is recorded and the run aborts.
  Monster_Valack& Painting(Monster& m) {
    auto* k = m.gameObject().GetComponent<Monster_Valack>();
    if (!k) {
      ADD_FAILURE() << "no painting on " << m.gameObject().Name();
      std::abort();
    }
    return *k;
  }
  // Relative to the ghost's parent, so a home position can be compared wherever the painting
  // hangs.
  Vec3 GhostLocal(Monster_Valack& p) { return p.Ghost()->transform().LocalPosition(); }
};

struct LungeCase {
  const char* what;
  int level;
  float visitorZ;  // in front of the painting, on the ghost's line
  int visitorHp;
  // Total over the whole lunge: 4 at level 1 is two passes of 2. It is not compared when the
  // visitor is killed.
  int damageTaken;
  bool killed;
};

// The ghost passes the visitor on its way out and again on its way back; a
// visitor it would kill is thrown at the first pass.
TEST_F(Valack, TheGhostHitsOnTheWayOutAndAgainOnTheWayBack) {
  const LungeCase cases[] = {
      {"level 1, survives both passes", 1, 1.3f, 10, 4, false},
      {"level 3 hits harder", 3, 1.6f, 10, 6, false},
      {"killed at the first pass", 1, 1.3f, 2, 2, true},
  };
  float x = -24;
  for (const LungeCase& c : cases) {
    SCOPED_TRACE(c.what);
    // Puts the three paintings at x -16, -8 and 0, well away from each other's visitors.
    x += 8;
    const Vec3 at(x, WALL_HEIGHT, -12);
    Monster& monster = PlaceHunting(VALACK, at, c.level);
    Monster_Valack& painting = Painting(monster);
    // Taken before the visitor arrives, while the ghost is still at rest.
    const Vec3 home = GhostLocal(painting);
    EXPECT_TRUE(painting.PictureIdle()->ActiveSelf());
    EXPECT_FALSE(painting.PictureAttack()->ActiveSelf());
    Visitor& v = StandingVisitor(Vec3(at.x, 0, at.z + c.visitorZ), c.visitorHp);

    ASSERT_TRUE(StepUntil([&] { return painting.IsPreparing(); }, 60));
    EXPECT_FALSE(painting.PictureIdle()->ActiveSelf()) << "the portrait screams while winding up";
    EXPECT_TRUE(painting.PictureAttack()->ActiveSelf());
    ASSERT_TRUE(StepUntil([&] { return painting.IsLunging(); }, 60));
    bool reachedDest = false;
    // The destination is reached in the middle of the lunge and left again, so the sighting is
    // latched while stepping; by the end the ghost is home.
    ASSERT_TRUE(StepUntil(
        [&] {
          const Vec3 d =
              painting.Ghost()->transform().Position() - painting.DestPos()->transform().Position();
          reachedDest = reachedDest || glm::length(d) < 0.05f;
          return !painting.IsLunging();
        },
        200));
    EXPECT_TRUE(reachedDest);
    EXPECT_TRUE(painting.IsInCooldown());
    // Compared without a tolerance, so even a small leftover offset fails.
    EXPECT_EQ(GhostLocal(painting), home) << "the ghost is back exactly where it was";
    EXPECT_FALSE(painting.Ghost()->IsAttackEnabled());
    EXPECT_TRUE(painting.PictureIdle()->ActiveSelf());
    EXPECT_FALSE(painting.PictureAttack()->ActiveSelf());
    if (c.killed) {
      EXPECT_TRUE(WasKilled(v));
    } else {
      EXPECT_FALSE(WasKilled(v));
      // For the first case this is 10 - 6 = 4.
      EXPECT_EQ(c.visitorHp - HpOf(v), c.damageTaken);
    }
    _manager.ResetMonsters();
    Step();
  }
  EXPECT_EQ(_log.Count(engine::LogLevel::Warning), 0);
  EXPECT_EQ(_log.Count(engine::LogLevel::Error), 0);
}

// The victim dies of something else during the wind-up: the ghost still lunges
// through the empty room, comes home, and the painting rests before it stands
// by again.
TEST_F(Valack, WithNobodyLeftTheGhostLungesAtNothingAndThePaintingRests) {
  const Vec3 at(0, WALL_HEIGHT, -12);
  Monster_Valack& painting = Painting(PlaceHunting(VALACK, at));
  // Shows that time alone does not start an attack, so the wind-up below comes from the visitor.
  Step(60);
  EXPECT_TRUE(painting.IsInStandBy()) << "nobody in reach: it waits";
  Visitor& v = StandingVisitor(Vec3(at.x, 0, at.z + 1.3f));
  ASSERT_TRUE(StepUntil([&] { return painting.IsPreparing(); }, 60));
  v.TakeAttack(dusk::AttackData(nullptr, 100, dusk::MonsterAttackType::Hit, 7));
  ASSERT_TRUE(StepUntil([&] { return painting.IsLunging(); }, 60));
  // Forgets the death caused by the hit above, so the check below sees just what the lunge itself
  // killed.
  _killed.clear();
  ASSERT_TRUE(StepUntil([&] { return !painting.IsLunging(); }, 200));
  EXPECT_TRUE(painting.IsInCooldown());
  EXPECT_TRUE(_killed.empty());
  EXPECT_TRUE(painting.PictureIdle()->ActiveSelf());
}

TEST_F(Valack, ALungeUnderWayWhenTheHuntEndsStillBringsTheGhostHome) {
  const Vec3 at(0, WALL_HEIGHT, -12);
  Monster_Valack& painting = Painting(PlaceHunting(VALACK, at));
  const Vec3 home = GhostLocal(painting);
  StandingVisitor(Vec3(at.x, 0, at.z + 1.3f), 10);
  ASSERT_TRUE(StepUntil([&] { return painting.IsLunging(); }, 120));
  // Lets the ghost get under way, so the hunt ends in the middle of its flight.
  Step(5);
  _manager.FinishHunting();
  ASSERT_TRUE(StepUntil([&] { return !painting.IsLunging(); }, 200));
  EXPECT_EQ(GhostLocal(painting), home);
  EXPECT_TRUE(painting.PictureIdle()->ActiveSelf());
  EXPECT_FALSE(painting.PictureAttack()->ActiveSelf());
}

TEST_F(Valack, ThreeMergeLevelsEachReachingFurther) {
  // Starting from zero makes level 1 prove a positive reach and lunge; later levels must beat the
  // one before.
  float previousReach = 0;
  float previousLunge = 0;
  for (int level = 1; level <= 3; ++level) {
    SCOPED_TRACE(level);
    engine::Template t(PaintingJson(level), "template");
    engine::ContentReport report;
    engine::GameObject* obj =
        engine::Instantiate(t, Vec3(0), engine::QuatIdentity(), nullptr, &report);
    ASSERT_NE(obj, nullptr);
    EXPECT_TRUE(report.Ok()) << (report.errors.empty() ? "" : report.errors.front());
    EXPECT_TRUE(report.warnings.empty())
        << (report.warnings.empty() ? "" : report.warnings.front());
    Monster* m = obj->GetComponent<Monster>();
    ASSERT_NE(m, nullptr);
    EXPECT_EQ(m->Id(), VALACK);
    EXPECT_EQ(m->Level(), level);
    EXPECT_EQ(m->LocatePlaceType(), dusk::LocatePlaceType::Wall);
    // This object was instantiated directly, not placed by the manager, so the test initializes it
    // by hand before reading its parts.
    m->Initialize();
    Monster_Valack& painting = Painting(*m);
    ASSERT_NE(painting.Scanner(), nullptr);
    ASSERT_NE(painting.AttackFsm(), nullptr);
    ASSERT_NE(painting.Ghost(), nullptr);
    ASSERT_NE(painting.DestPos(), nullptr);
    EXPECT_EQ(painting.Ghost()->Damage(), m->Stats().damage);
    for (engine::Animator* a : obj->GetComponentsInChildren<engine::Animator>(true))
      EXPECT_NE(a->Controller(), nullptr) << a->gameObject().Name();
    auto* box = painting.Scanner()->gameObject().GetComponent<engine::BoxCollider>();
    ASSERT_NE(box, nullptr);
    // The volume of the scanner box: sizes 2, 1 and 3 would give 6. Growth is required of the
    // product, not of each side.
    const float reach = box->Size().x * box->Size().y * box->Size().z;
    // World distance from the resting ghost to its turning point, measured with no lunge started.
    const float lunge = glm::length(painting.DestPos()->transform().Position() -
                                    painting.Ghost()->transform().Position());
    EXPECT_GT(reach, previousReach);
    EXPECT_GT(lunge, previousLunge);
    previousReach = reach;
    previousLunge = lunge;
    // The pointers into this object, such as m and painting, must not be used from here on.
    engine::Engine::Get().Destroy(*obj);
    Step();

    Monster* pooled = _pool.GetMonsterInstance(VALACK, level);
    ASSERT_NE(pooled, nullptr);
    // Expected true for levels 1 and 2 and false for 3, the last merge level.
    EXPECT_EQ(_pool.HaveNextLevel(*pooled), level < 3);
    _pool.RecycleMonsterInstance(*pooled);
    Step();
  }
  EXPECT_EQ(_log.Count(engine::LogLevel::Warning), 0);
  EXPECT_EQ(_log.Count(engine::LogLevel::Error), 0);
}

}  // namespace
