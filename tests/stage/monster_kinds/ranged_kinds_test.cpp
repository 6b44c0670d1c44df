// The kinds that burn an area, shout, sweep beams, vanish to their victims or send swords
// after them, hunting real visitors in a tiny house: each one's own attack, what each does
// when the victim it wound up for is gone, and the cases that shape their play.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <vector>

#include "engine/render/particles.h"
#include "kind_test_scene.h"
#include "stage/monster/kinds/kind_support.h"
#include "stage/monster/kinds/monster_fireplace.h"
#include "stage/monster/kinds/monster_laser.h"
#include "stage/monster/kinds/monster_medieval_armor.h"
#include "stage/monster/kinds/monster_siren_head.h"
#include "stage/monster/kinds/monster_slender_man.h"

using namespace kindtest;
using dusk::Monster;
using dusk::Visitor;

namespace {

// A wall slot's height; wall kinds face +z into the room.
constexpr float WALL_HEIGHT = 1.5f;

int HpOf(const Visitor& v) { return v.gameObject().GetComponent<dusk::VisitorHP>()->Current(); }

template <class K>
K& KindOf(Monster& m) {
  auto* k = m.gameObject().GetComponent<K>();
  if (!k) {
    ADD_FAILURE() << "not the kind expected: " << m.gameObject().Name();
    std::abort();
  }
  return *k;
}

nlohmann::json& StatsOf(nlohmann::json& j) {
  return visitortest::ComponentFields(j, "Monster")["stats"];
}

class RangedKinds : public KindScene {
 protected:
  float StepSeconds() const { return dusk::kinds::StepLength(); }

  // Visitors standing close jostle one another apart; these are put back on their spots
  // before every step, for as long as they can be attacked.
  // Made `from` a spot out of reach (it walks in at the next step), or made on it.
  Visitor& HeldVisitor(const Vec3& at, int hp, const Vec3& from = Vec3(0, -100, 0)) {
    Visitor& v = StandingVisitor(from.y > -99 ? from : at, hp);
    _held.push_back({&v, at});
    if (from.y <= -99) PutBack();
    return v;
  }
  void PutBack() {
    for (const Held& h : _held)
      if (h.visitor->IsTargetable()) h.visitor->transform().SetPosition(h.at);
  }
  bool StepHeld(const std::function<bool()>& done, int maxSteps) {
    for (int i = 0; i < maxSteps; ++i) {
      if (done()) return true;
      PutBack();
      Step();
    }
    return done();
  }
  static Vec3 Flat(Vec3 v) {
    v.y = 0;
    return v;
  }

 private:
  struct Held {
    Visitor* visitor;
    Vec3 at;
  };
  std::vector<Held> _held;
};

// ------------------------------------------------------------------ the hearth

struct BurstCase {
  const char* what;
  const char* visitor;
  float attackDuration;
  int hpLost;
};

// One burst puffs every 0.2 seconds while it lasts, burning everyone in reach each time with
// the burst's one attack: an ordinary visitor burns at every puff, a boss once.
TEST_F(RangedKinds, AHearthBurstBurnsAtEveryPuffAndABossOnce) {
  const BurstCase cases[] = {
      {"an ordinary visitor, a second's burst", "Visitor_Basic", 1, 5},
      {"a boss, a second's burst", "Visitor_Boss", 1, 1},
      {"an ordinary visitor, a short burst", "Visitor_Basic", 0.4f, 2},
  };
  float x = -24;
  for (const BurstCase& c : cases) {
    SCOPED_TRACE(c.what);
    nlohmann::json j = TemplateJson(FIREPLACE, 1);
    visitortest::ComponentFields(j, "Monster_Fireplace")["attackDuration"] = c.attackDuration;
    StatsOf(j)["cooltime"] = 100;  // one burst per case
    UseTemplates({j});
    x += 8;
    const Vec3 at(x, WALL_HEIGHT, -12);
    auto& hearth = KindOf<dusk::Monster_Fireplace>(PlaceHunting(FIREPLACE, at));
    ASSERT_NE(hearth.FireParticle(), nullptr);
    EXPECT_FALSE(hearth.FireParticle()->IsPlaying());
    Visitor& v = StandingVisitor(Vec3(at.x, 0, at.z + 2), 10, c.visitor);

    ASSERT_TRUE(StepUntil([&] { return hearth.IsAttacking(); }, 120));
    int steps = 0;
    bool firing = true;
    while (hearth.IsAttacking() && steps < 400) {
      firing = firing && hearth.FireParticle()->IsPlaying();
      Step();
      ++steps;
    }
    EXPECT_TRUE(firing) << "the fire burns for the whole burst";
    EXPECT_FALSE(hearth.FireParticle()->IsPlaying()) << "and goes out with it";
    EXPECT_NEAR(static_cast<float>(steps) * StepSeconds(), c.attackDuration, 2.5f * StepSeconds());
    EXPECT_TRUE(hearth.IsInCooldown());
    EXPECT_EQ(10 - HpOf(v), c.hpLost);
    _manager.ResetMonsters();
    Step();
  }
  EXPECT_EQ(_log.Count(engine::LogLevel::Warning), 0);
  EXPECT_EQ(_log.Count(engine::LogLevel::Error), 0);
}

// ------------------------------------------------------------------ the shouting figure

// The figure turns to its victim and shouts a wave along the ground; the wave bursts by the
// victim and throws at most five of those around it.
TEST_F(RangedKinds, ASirenWaveBurstsByItsVictimAndHurtsAtMostFive) {
  const Vec3 at(0, 0, -12);
  auto& siren = KindOf<dusk::Monster_SirenHead>(PlaceHunting(SIREN_HEAD, at));
  // Seven visitors in a tight crowd off to the figure's right.
  const Vec3 crowd(at.x + 2.0f, 0, at.z + 2.5f);
  const Vec3 offsets[] = {{0, 0, 0},         {-0.35f, 0, -0.3f}, {0.35f, 0, -0.3f},
                          {-0.35f, 0, 0.3f}, {0.35f, 0, 0.3f},   {0, 0, -0.45f},
                          {0, 0, 0.45f}};
  std::vector<Visitor*> visitors;
  for (const Vec3& o : offsets) visitors.push_back(&HeldVisitor(crowd + o, 10));

  ASSERT_TRUE(StepHeld([&] { return siren.WavesFired() == 1; }, 200));
  const Vec3 facing = siren.RendererTransform()->transform().Forward();
  EXPECT_GT(glm::dot(glm::normalize(Flat(facing)), glm::normalize(Flat(crowd - at))), 0.9f)
      << "it turned to face the crowd before it shouted";
  EXPECT_FALSE(siren.NextAttackReady()) << "not ready while its wave runs";
  auto hurt = [&] {
    int n = 0;
    for (Visitor* v : visitors) n += HpOf(*v) < 10 ? 1 : 0;
    return n;
  };
  ASSERT_TRUE(StepHeld([&] { return hurt() > 0; }, 200));
  EXPECT_EQ(hurt(), 5);
  for (Visitor* v : visitors) EXPECT_GE(HpOf(*v), 9) << "one point from the burst at most";
  EXPECT_TRUE(siren.NextAttackReady()) << "ready again once its wave has burst";
  EXPECT_EQ(_log.Count(engine::LogLevel::Warning), 0);
  EXPECT_EQ(_log.Count(engine::LogLevel::Error), 0);
}

TEST_F(RangedKinds, ASirenDoesNotShoutAgainBeforeItsWaveHasBurst) {
  nlohmann::json j = TemplateJson(SIREN_HEAD, 1);
  StatsOf(j)["cooltime"] = 0.02;
  StatsOf(j)["previousDelay"] = 0.02;
  UseTemplates({j});
  const Vec3 at(0, 0, -12);
  auto& siren = KindOf<dusk::Monster_SirenHead>(PlaceHunting(SIREN_HEAD, at));
  Visitor& v = StandingVisitor(Vec3(at.x, 0, at.z + 4.2f), 10);
  ASSERT_TRUE(StepUntil([&] { return siren.WavesFired() == 1; }, 60));
  bool waited = false;
  ASSERT_TRUE(StepUntil(
      [&] {
        if (HpOf(v) < 10) return true;
        EXPECT_EQ(siren.WavesFired(), 1) << "no second wave before the first bursts";
        waited = waited || siren.IsInStandBy();
        return false;
      },
      300));
  EXPECT_TRUE(waited) << "it stood by with its cooldown over";
  EXPECT_TRUE(StepUntil([&] { return siren.WavesFired() == 2; }, 30)) << "and shouts again soon";
}

// ------------------------------------------------------------------ the watching eyes

// A higher card level shortens the eyes' wind-up too; the sweep burns everyone in reach in
// the same step and nobody outside it.
TEST_F(RangedKinds, WatchingEyesWindUpFasterWithTheCardLevelAndBurnAllInReachAtOnce) {
  struct LevelCase {
    int cardLevel;
    float m;
  };
  const LevelCase cases[] = {{1, 1.0f}, {5, 1.6f}};
  float x = -24;
  for (const LevelCase& c : cases) {
    SCOPED_TRACE(c.cardLevel);
    _levels.levels[LASER] = c.cardLevel;
    x += 10;
    const Vec3 at(x, WALL_HEIGHT, -12);
    Monster& monster = PlaceHunting(LASER, at);
    auto& eyes = KindOf<dusk::Monster_Laser>(monster);
    EXPECT_EQ(eyes.BeamObjects().size(), 6u) << "three beams in each of two fans";
    EXPECT_FALSE(eyes.Beams()->ActiveSelf());
    EXPECT_FALSE(eyes.EyeLight()->ActiveSelf());
    // They wait behind the wall, then step into the room together.
    const Vec3 spots[] = {{at.x - 1, 0, at.z + 2}, {at.x, 0, at.z + 3}, {at.x + 1, 0, at.z + 1.5f}};
    std::vector<Visitor*> inReach;
    for (const Vec3& spot : spots) inReach.push_back(&StandingVisitor(spot - Vec3(0, 0, 8), 10));
    Visitor& outside = StandingVisitor(Vec3(at.x + 4, 0, at.z + 2), 10);
    Step(10);
    EXPECT_TRUE(eyes.IsInStandBy());
    for (size_t i = 0; i < inReach.size(); ++i) inReach[i]->transform().SetPosition(spots[i]);
    int steps = 0;
    bool lit = false;
    ASSERT_TRUE(StepUntil(
        [&] {
          lit = lit || eyes.EyeLight()->ActiveSelf();
          ++steps;
          return HpOf(*inReach[0]) < 10;
        },
        200));
    EXPECT_TRUE(lit) << "the eyes glow while they wind up";
    // From the step they come in: seen, stood by, wound up, swept.
    const float windUp = monster.Stats().previousDelay / c.m;
    EXPECT_GE(static_cast<float>(steps) * StepSeconds(), windUp);
    EXPECT_LE(static_cast<float>(steps) * StepSeconds(), windUp + 5 * StepSeconds());
    for (Visitor* v : inReach) EXPECT_EQ(10 - HpOf(*v), monster.Stats().damage) << "all at once";
    EXPECT_EQ(HpOf(outside), 10);
    EXPECT_TRUE(eyes.Beams()->ActiveSelf()) << "the beams sweep";
    EXPECT_TRUE(StepUntil([&] { return !eyes.Beams()->ActiveSelf(); },
                          static_cast<int>(dusk::Monster_Laser::BEAM_TIME / StepSeconds()) + 5));
    EXPECT_FALSE(eyes.EyeLight()->ActiveSelf());
    _manager.ResetMonsters();
    Step();
  }
  EXPECT_EQ(_log.Count(engine::LogLevel::Warning), 0);
  EXPECT_EQ(_log.Count(engine::LogLevel::Error), 0);
}

// ------------------------------------------------------------------ the faceless figure

TEST_F(RangedKinds, TheFacelessFigureReappearsBesideItsVictimStrikesAndGoesHomeAfterTheHunt) {
  const Vec3 at(0, 0, -12);
  Monster& monster = PlaceHunting(SLENDER_MAN, at);
  auto& figure = KindOf<dusk::Monster_SlenderMan>(monster);
  const Vec3 scale = figure.Figure()->transform().LocalScale();
  Visitor& v = StandingVisitor(Vec3(at.x + 2.5f, 0, at.z + 2.5f), 10);

  ASSERT_TRUE(StepUntil([&] { return figure.IsTeleporting(); }, 60));
  bool vanished = false;
  ASSERT_TRUE(StepUntil(
      [&] {
        vanished = vanished || figure.Figure()->transform().LocalScale().x < 0.05f;
        return !figure.IsTeleporting();
      },
      200));
  EXPECT_TRUE(vanished) << "it shrank away before it moved";
  EXPECT_LE(glm::length(Flat(monster.transform().Position() - v.transform().Position())),
            dusk::Monster_SlenderMan::REAPPEAR_RADIUS + 1e-3f);
  EXPECT_EQ(figure.LockedOnTarget(), &v);
  ASSERT_TRUE(StepUntil([&] { return figure.IsInCooldown(); }, 5));
  EXPECT_EQ(10 - HpOf(v), monster.Stats().damage);
  EXPECT_NEAR(figure.Figure()->transform().LocalScale().x, scale.x, 1e-3f) << "whole again";
  const Vec3 facing = figure.gameObject().transform().Find("Renderer")->Forward();
  const Vec3 toVictim = Flat(v.transform().Position() - monster.transform().Position());
  if (glm::length(toVictim) > 0.2f) {
    EXPECT_GT(glm::dot(glm::normalize(Flat(facing)), glm::normalize(toVictim)), 0.95f);
  }

  const Vec3 beside = monster.transform().Position();
  Step(20);
  EXPECT_EQ(monster.transform().Position(), beside) << "it stays by its victim while it rests";
  _manager.FinishHunting();
  ASSERT_TRUE(StepUntil([&] { return !monster.IsInHunting() && !figure.IsReturning(); }, 60));
  EXPECT_EQ(monster.transform().Position(), at);
  EXPECT_NEAR(glm::length(figure.Figure()->transform().LocalScale() - scale), 0, 1e-4f);
  EXPECT_EQ(_log.Count(engine::LogLevel::Warning), 0);
  EXPECT_EQ(_log.Count(engine::LogLevel::Error), 0);
}

// A victim by the edge of the floor: the figure comes back on the floor beside it every time,
// never in the air beyond the edge.
TEST_F(RangedKinds, TheFacelessFigureAlwaysReappearsOnTheFloor) {
  // The test floor ends at x = 20.
  const Vec3 at(16.5f, 0, -12);
  Monster& monster = PlaceHunting(SLENDER_MAN, at);
  auto& figure = KindOf<dusk::Monster_SlenderMan>(monster);
  Visitor& v = HeldVisitor(Vec3(19.7f, 0, -12), 100);
  for (int strike = 1; strike <= 6; ++strike) {
    SCOPED_TRACE(strike);
    ASSERT_TRUE(StepHeld([&] { return figure.Strikes() == strike; }, 400));
    const Vec3 p = monster.transform().Position();
    EXPECT_LT(p.x, 20.0f) << "beyond the edge of the floor";
    EXPECT_LE(glm::length(Flat(p - v.transform().Position())),
              dusk::Monster_SlenderMan::REAPPEAR_RADIUS + 1e-3f);
  }
}

// A victim that gets out of reach while the figure is away: it comes back where it vanished
// and stands by again, without striking and without resting.
TEST_F(RangedKinds, TheFacelessFigureWhoseVictimGotAwayReappearsWhereItVanished) {
  const Vec3 at(0, 0, -12);
  Monster& monster = PlaceHunting(SLENDER_MAN, at);
  auto& figure = KindOf<dusk::Monster_SlenderMan>(monster);
  Visitor& v = StandingVisitor(Vec3(at.x + 1.5f, 0, at.z + 2), 10);
  ASSERT_TRUE(StepUntil([&] { return figure.IsTeleporting(); }, 60));
  Step(3);
  v.transform().SetPosition(Vec3(at.x + 20, 0, at.z));
  ASSERT_TRUE(StepUntil([&] { return !figure.IsTeleporting(); }, 200));
  EXPECT_TRUE(figure.IsInStandBy());
  EXPECT_EQ(monster.transform().Position(), at);
  EXPECT_EQ(HpOf(v), 10);
  EXPECT_EQ(figure.Strikes(), 0);
  EXPECT_GT(figure.Figure()->transform().LocalScale().x, 0.5f) << "seen again";
}

// ------------------------------------------------------------------ no victim left

// The victim a kind wound up for dies of something else first: each kind plays its empty
// move and comes back to stand by.
struct NoTargetCase {
  int id;
  Vec3 visitorOffset;  // from the monster, on the floor
  bool rests;          // rests its cooldown after the empty move
  int minSteps;        // the empty move lasts this many steps, give or take
  int maxSteps;
};

struct Phase {
  bool standBy = false;
  bool attacking = false;
  bool cooldown = false;
};

Phase PhaseOfMonster(const Monster& m) {
  const engine::GameObject& o = m.gameObject();
  if (auto* k = o.GetComponent<dusk::Monster_Fireplace>())
    return {k->IsInStandBy(), k->IsAttacking(), k->IsInCooldown()};
  if (auto* k = o.GetComponent<dusk::Monster_SirenHead>())
    return {k->IsInStandBy(), k->IsAttacking(), k->IsInCooldown()};
  if (auto* k = o.GetComponent<dusk::Monster_Laser>())
    return {k->IsInStandBy(), k->IsAttacking(), k->IsInCooldown()};
  // The figure winds up inside its vanishing.
  if (auto* k = o.GetComponent<dusk::Monster_SlenderMan>())
    return {k->IsInStandBy(), k->IsTeleporting() || k->IsAttacking(), k->IsInCooldown()};
  ADD_FAILURE() << "not a kind of this table: " << o.Name();
  return {};
}

// The armour has no attack machine: no phase to read.
Phase PhaseOfMonsterOrNone(const Monster& m) {
  if (m.gameObject().GetComponent<dusk::Monster_MedievalArmor>()) return {};
  return PhaseOfMonster(m);
}

TEST_F(RangedKinds, WithNobodyLeftToAttackEachKindPlaysItsEmptyMove) {
  const NoTargetCase cases[] = {
      // A burst at nobody still lasts its second.
      {FIREPLACE, Vec3(0, 0, 2), true, 49, 52},
      // No wave shouted at nobody.
      {SIREN_HEAD, Vec3(1, 0, 2), false, 0, 2},
      // The beams sweep the empty room.
      {LASER, Vec3(0, 0, 2), true, 0, 2},
      // Back where it vanished once the wind-up is over.
      {SLENDER_MAN, Vec3(1.5f, 0, 2), false, 1, 45},
  };
  float x = -24;
  for (const NoTargetCase& c : cases) {
    SCOPED_TRACE(KindName(c.id));
    x += 8;
    const bool wall = c.id == FIREPLACE || c.id == LASER;
    const Vec3 at(x, wall ? WALL_HEIGHT : 0.0f, -12);
    Monster& monster = PlaceHunting(c.id, at);
    Visitor& v = StandingVisitor(Vec3(at.x, 0, at.z) + c.visitorOffset);
    ASSERT_TRUE(StepUntil([&] { return !PhaseOfMonster(monster).standBy; }, 60))
        << "a visitor in reach starts the wind-up";
    v.TakeAttack(dusk::AttackData(nullptr, 100, dusk::MonsterAttackType::Hit, 7));
    Step();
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
    EXPECT_EQ(monster.transform().Position(), at) << "nobody went anywhere";
    if (auto* siren = monster.gameObject().GetComponent<dusk::Monster_SirenHead>()) {
      EXPECT_EQ(siren->WavesFired(), 0);
      EXPECT_TRUE(siren->NextAttackReady());
    }
    _manager.ResetMonsters();
    Step();
  }
  EXPECT_EQ(_log.Count(engine::LogLevel::Error), 0);
}

// ------------------------------------------------------------------ the armour's swords

std::vector<dusk::MedievalArmorSword*> SwordsOf(const dusk::Monster_MedievalArmor& armor) {
  std::vector<dusk::MedievalArmorSword*> out;
  for (const auto& s : armor.Swords()) out.push_back(s.Get());
  return out;
}

// Two swords, three victims: the swords go after the two that come first, and the third is
// taken only once a sword is free again.
TEST_F(RangedKinds, ArmourSwordsGoAfterTheBestVictimsAndTheRestWaitForAFreeSword) {
  const Vec3 at(0, 0, -12);
  Monster& monster = PlaceHunting(MEDIEVAL_ARMOR, at);
  auto& armor = KindOf<dusk::Monster_MedievalArmor>(monster);
  const std::vector<dusk::MedievalArmorSword*> swords = SwordsOf(armor);
  ASSERT_EQ(swords.size(), 2u);
  // They come into reach together, from far off.
  for (const Vec3& p : {Vec3(-1.5f, 0, 2), Vec3(0, 0, 2.5f), Vec3(1.5f, 0, 2)})
    HeldVisitor(at + p, 20, at + p + Vec3(12, 0, 0));
  EXPECT_EQ(swords[0]->LockedOnTarget(), nullptr);
  ASSERT_TRUE(
      StepHeld([&] { return swords[0]->LockedOnTarget() && swords[1]->LockedOnTarget(); }, 10));
  const std::vector<dusk::VictimRef> best = armor.Scanner()->GetEveryTarget();
  ASSERT_EQ(best.size(), 3u);
  EXPECT_EQ(swords[0]->LockedOnTarget(), best[0].Get()) << "the first sword takes the best";
  EXPECT_EQ(swords[1]->LockedOnTarget(), best[1].Get());
  dusk::IVictim* third = best[2].Get();
  EXPECT_FALSE(armor.IsTargeted(third));

  // Swords strike again and again while their victims stand; the third waits.
  StepHeld([] { return false; }, 150);
  EXPECT_FALSE(armor.IsTargeted(third));
  EXPECT_GE(swords[0]->Strikes() + swords[1]->Strikes(), 2);
  // The first victim dies of something else: its sword is free, and goes after the third.
  const int freed = swords[0]->LockedOnTarget() == best[0].Get() ? 0 : 1;
  best[0].Get()->TakeAttack(dusk::AttackData(nullptr, 100, dusk::MonsterAttackType::Hit, 9));
  ASSERT_TRUE(StepHeld([&] { return armor.IsTargeted(third); }, 200));
  EXPECT_EQ(swords[freed]->LockedOnTarget(), third);

  // With the hunt over the swords let go and stay where they are.
  _manager.FinishHunting();
  ASSERT_TRUE(StepUntil([&] { return swords[0]->IsFree() && swords[1]->IsFree(); }, 200));
  const Vec3 left = swords[0]->transform().Position();
  Step(30);
  EXPECT_EQ(swords[0]->LockedOnTarget(), nullptr);
  EXPECT_EQ(swords[0]->transform().Position(), left);
  EXPECT_EQ(_log.Count(engine::LogLevel::Warning), 0);
  EXPECT_EQ(_log.Count(engine::LogLevel::Error), 0);
}

struct SwordCase {
  const char* what;
  int visitorHp;
  int cardLevel;
  bool survives;
};

// A sword rises above its victim, drops and cuts; a victim that survives and stays in reach
// is struck again after the sword's rest (cooltime / m), one that dies leaves the sword free.
TEST_F(RangedKinds, ASwordStrikesItsVictimAgainAfterItsRestOrIsFreedByItsDeath) {
  const SwordCase cases[] = {
      {"survives, struck again", 20, 1, true},
      {"survives, a quicker rest at card level 3", 20, 3, true},
      {"cut in two at the first strike", 2, 1, false},
  };
  float x = -24;
  for (const SwordCase& c : cases) {
    SCOPED_TRACE(c.what);
    _levels.levels[MEDIEVAL_ARMOR] = c.cardLevel;
    x += 10;
    const Vec3 at(x, 0, -12);
    Monster& monster = PlaceHunting(MEDIEVAL_ARMOR, at);
    auto& armor = KindOf<dusk::Monster_MedievalArmor>(monster);
    dusk::MedievalArmorSword& sword = *SwordsOf(armor).front();
    Visitor& v = StandingVisitor(at + Vec3(0, 0, 2.5f), c.visitorHp);

    bool rose = false;
    ASSERT_TRUE(StepUntil(
        [&] {
          rose =
              rose || sword.transform().Position().y > dusk::MedievalArmorSword::SEEK_HEIGHT - 1.0f;
          return sword.Strikes() == 1;
        },
        200));
    EXPECT_TRUE(rose) << "it rose high above its victim first";
    EXPECT_LT(glm::length(Flat(sword.transform().Position() - v.transform().Position())), 0.6f)
        << "and came down on it";
    EXPECT_EQ(c.visitorHp - HpOf(v), c.survives ? monster.Stats().damage : c.visitorHp);
    ASSERT_TRUE(StepUntil([&] { return sword.IsStuck(); }, 5));
    const Vec3 struck = sword.transform().Position();
    int stuck = 0;
    while (sword.IsStuck() && stuck < 400) {
      EXPECT_EQ(sword.transform().Position(), struck) << "it stays where it struck";
      Step();
      ++stuck;
    }
    const float rest = monster.Stats().cooltime / (1 + 0.15f * static_cast<float>(c.cardLevel - 1));
    EXPECT_NEAR(static_cast<float>(stuck) * StepSeconds(), rest, 1.5f * StepSeconds());
    if (c.survives) {
      EXPECT_TRUE(sword.IsSeeking()) << "after the same victim again";
      EXPECT_EQ(sword.LockedOnTarget(), &v);
      EXPECT_TRUE(StepUntil([&] { return sword.Strikes() == 2; }, 200));
    } else {
      EXPECT_TRUE(WasKilled(v));
      EXPECT_TRUE(sword.IsFree());
      EXPECT_EQ(sword.LockedOnTarget(), nullptr);
      EXPECT_FALSE(armor.IsTargeted(&v));
    }
    _manager.ResetMonsters();
    Step();
  }
  EXPECT_EQ(_log.Count(engine::LogLevel::Warning), 0);
  EXPECT_EQ(_log.Count(engine::LogLevel::Error), 0);
}

// ------------------------------------------------------------------ broken templates

struct BrokenCase {
  int id;
  const char* field;    // taken out of the kind's fields, or pointed at nothing
  bool pointAtNothing;  // a template reference to a file that is not there
  const char* said;     // what the error says
  bool stillHurts;      // the kind still hurts a visitor in reach without the part
};

// A template missing a part of its kind says so when the monster is made and never stalls:
// the kind goes on through its cycle, and hurts what it still can.
TEST_F(RangedKinds, ATemplateMissingAPartIsReportedAndTheKindGoesOn) {
  const BrokenCase cases[] = {
      {SIREN_HEAD, "bulletTemplate", true, "wave template", false},
      {LASER, "laserTemplate", true, "beam template", true},
      {SLENDER_MAN, "slenderManTransform", false, "no figure", true},
      {MEDIEVAL_ARMOR, "swords", false, "no swords", false},
  };
  float x = -24;
  for (const BrokenCase& c : cases) {
    SCOPED_TRACE(KindName(c.id));
    nlohmann::json j = TemplateJson(c.id, 1);
    nlohmann::json& fields =
        visitortest::ComponentFields(j, std::string("Monster_") + KindName(c.id));
    if (c.pointAtNothing)
      fields[c.field] = {{"template", "Monsters/Shells/NoSuchPart"}};
    else
      fields.erase(c.field);
    UseTemplates({j});
    _log.Clear();
    x += 10;
    const bool wall = c.id == LASER;
    const Vec3 at(x, wall ? WALL_HEIGHT : 0.0f, -12);
    Monster& monster = PlaceHunting(c.id, at);
    EXPECT_TRUE(_log.Contains(engine::LogLevel::Error, c.said));
    Visitor& v = StandingVisitor(Vec3(at.x, 0, at.z + 2), 20);
    int rests = 0;
    bool resting = false;
    for (int i = 0; i < 600 && rests < 2; ++i) {
      const bool now = PhaseOfMonsterOrNone(monster).cooldown;
      if (now && !resting) ++rests;
      resting = now;
      Step();
    }
    if (c.id != MEDIEVAL_ARMOR) {
      EXPECT_EQ(rests, 2) << "it attacks and rests, again and again";
    }
    EXPECT_EQ(HpOf(v) < 20, c.stillHurts);
    _manager.ResetMonsters();
    Step();
  }
}

}  // namespace
