// Whom a scanner picks: unlocked victims first, then the closest to the exit; sticky
// targets; GetTargets locking; teleports; the shared set; trigger volumes with real visitors.
#include <gtest/gtest.h>

#include "monster_test_scene.h"

using namespace monstertest;
using dusk::VictimRef;
using dusk::VictimScanner;

namespace {

// Feeds scanners victims with chosen distances and checks whom they pick and lock. Add only puts a
// victim in range; a query such as GetTarget drops those that cannot be attacked, chooses and
// locks. A lock is held twice, in the scanner's own list and in a set shared by all scanners, so
// one scanner's earlier query changes another's choice and the order of calls within a test
// matters. The last test replaces the hand-fed scanner with a trigger volume and a real visitor.
class Scanning : public MonsterScene {};

std::vector<dusk::IVictim*> Raw(const std::vector<VictimRef>& refs) {
  std::vector<dusk::IVictim*> out;
  for (const VictimRef& r : refs) out.push_back(r.Get());
  return out;
}

TEST_F(Scanning, AVictimNobodyAttacksComesFirstEvenWhenFarther) {
  FakeVictim& near = Victim(2);
  FakeVictim& far = Victim(9);
  HandScanner& other = Scanner("Other");
  other.Add(near);
  // This query, not the Add before it, is what locks near and makes it second choice for the next
  // scanner.
  ASSERT_EQ(other.GetTarget(), &near);

  HandScanner& scanner = Scanner();
  scanner.Add(near);
  scanner.Add(far);
  EXPECT_EQ(scanner.GetTarget(), &far);
  // Once both are taken the exit decides again.
  HandScanner& third = Scanner("Third");
  third.Add(far);
  third.Add(near);
  EXPECT_EQ(third.GetTarget(), &near);
}

TEST_F(Scanning, ALockedVictimStaysTheTargetWhileInReach) {
  FakeVictim& first = Victim(6);
  HandScanner& scanner = Scanner();
  scanner.Add(first);
  ASSERT_EQ(scanner.GetTarget(), &first);
  FakeVictim& closer = Victim(1);
  scanner.Add(closer);
  EXPECT_EQ(scanner.GetTarget(), &first);
  scanner.Remove(first);  // left the reach
  EXPECT_EQ(scanner.GetTarget(), &closer);
  EXPECT_FALSE(VictimScanner::IsLockedByAnyScanner(&first));
}

TEST_F(Scanning, GetTargetsKeepsTheLockedAndLocksTheBestOfTheRest) {
  HandScanner& scanner = Scanner();
  FakeVictim& locked = Victim(8);
  scanner.Add(locked);
  ASSERT_EQ(scanner.GetTarget(), &locked);
  FakeVictim& a = Victim(5);
  FakeVictim& b = Victim(2);
  FakeVictim& c = Victim(7);
  FakeVictim& d = Victim(3);
  for (FakeVictim* v : {&a, &b, &c, &d}) scanner.Add(*v);

  // The lock at distance 8 keeps its place at the front; of 5, 2, 7 and 3 the two nearest fill the
  // remaining places, b at 2 and then d at 3.
  EXPECT_EQ(Raw(scanner.GetTargets(3)), (std::vector<dusk::IVictim*>{&locked, &b, &d}));
  EXPECT_EQ(Raw(scanner.LockedOnVictims()), (std::vector<dusk::IVictim*>{&locked, &b, &d}));
  for (FakeVictim* v : {&locked, &b, &d}) EXPECT_TRUE(VictimScanner::IsLockedByAnyScanner(v));
  EXPECT_FALSE(VictimScanner::IsLockedByAnyScanner(&a));
  // Asked again, the same three; asked for fewer, the oldest locks.
  EXPECT_EQ(Raw(scanner.GetTargets(3)), (std::vector<dusk::IVictim*>{&locked, &b, &d}));
  EXPECT_EQ(Raw(scanner.GetTargets(1)), (std::vector<dusk::IVictim*>{&locked}));
  EXPECT_TRUE(scanner.GetTargets(0).empty());
}

TEST_F(Scanning, VictimsThatCannotBeAttackedAreDroppedAtTheNextQuery) {
  struct Case {
    const char* name;
    std::function<void(FakeVictim&)> spoil;
  };
  for (const Case& c :
       {Case{"killed", [](FakeVictim& v) { v.Kill(); }},
        Case{"not running", [](FakeVictim& v) { v.targetable = false; }},
        Case{"destroyed", [this](FakeVictim& v) { _engine.DestroyImmediate(v.gameObject()); }},
        Case{"teleported", [](FakeVictim& v) { v.Teleport(); }}}) {
    SCOPED_TRACE(c.name);
    HandScanner& scanner = Scanner();
    FakeVictim& v = Victim(1);
    FakeVictim& other = Victim(4);
    scanner.Add(v);
    scanner.Add(other);
    ASSERT_EQ(scanner.GetTarget(), &v);
    // No Step follows, so the queries themselves must leave v out. In the destroyed case v no
    // longer exists, and below only its address is used.
    c.spoil(v);
    EXPECT_TRUE(scanner.HaveTarget());
    EXPECT_EQ(scanner.GetTarget(), &other);
    EXPECT_EQ(scanner.GetEveryTarget().size(), 1u);
    EXPECT_EQ(Raw(scanner.GetTargets(5)), (std::vector<dusk::IVictim*>{&other}));
    EXPECT_FALSE(VictimScanner::IsLockedByAnyScanner(&v));
    _engine.DestroyImmediate(scanner.gameObject());
  }
}

TEST_F(Scanning, AVictimBackInReachAfterCleaningIsFollowedAfresh) {
  HandScanner& scanner = Scanner();
  FakeVictim& v = Victim(1);
  scanner.Add(v);
  v.targetable = false;
  // Nobody called Remove: the query itself takes v out of the range list, which is why a later Add
  // is needed to follow it again.
  EXPECT_FALSE(scanner.HaveTarget());  // cleaned out, still touching the volume
  v.targetable = true;
  scanner.Add(v);
  scanner.Add(v);  // a repeated report adds nothing
  EXPECT_EQ(scanner.VictimsInRange().size(), 1u);
  EXPECT_EQ(scanner.GetTarget(), &v);
  v.Teleport();
  EXPECT_FALSE(scanner.IsVictimInRange(&v));
  EXPECT_FALSE(scanner.HaveTarget());
}

TEST_F(Scanning, EqualVictimsKeepTheirOrderOfArrival) {
  HandScanner& scanner = Scanner();
  std::vector<FakeVictim*> same;
  for (int i = 0; i < 12; ++i) {
    same.push_back(&Victim(3));
    scanner.Add(*same.back());
  }
  // NaN compares false with every number, so a bare less-than would give no consistent sorting
  // order; the scanner has to place such a victim on purpose.
  FakeVictim& lost = Victim(std::numeric_limits<float>::quiet_NaN());
  scanner.Add(lost);
  FakeVictim& best = Victim(1);
  scanner.Add(best);
  const std::vector<VictimRef>& every = scanner.GetEveryTarget();
  ASSERT_EQ(every.size(), 14u);
  EXPECT_EQ(every.front().Get(), &best);
  // best sits at index 0, so the twelve equal victims take 1 to 12 and lost takes 13.
  for (size_t i = 0; i < same.size(); ++i) EXPECT_EQ(every[i + 1].Get(), same[i]) << i;
  EXPECT_EQ(every.back().Get(), &lost) << "a victim without a distance goes last";
}

TEST_F(Scanning, DisablingEmptiesTheListsButNotTheSharedSet) {
  HandScanner& scanner = Scanner();
  FakeVictim& v = Victim(1);
  scanner.Add(v);
  ASSERT_EQ(scanner.GetTarget(), &v);
  scanner.gameObject().SetActive(false);
  EXPECT_TRUE(scanner.VictimsInRange().empty());
  EXPECT_TRUE(scanner.LockedOnVictims().empty());
  EXPECT_TRUE(VictimScanner::IsLockedByAnyScanner(&v));
  v.Teleport();  // its follower went with the lists
  scanner.gameObject().SetActive(true);
  EXPECT_FALSE(scanner.HaveTarget());
}

TEST_F(Scanning, AVictimThatDiedWhileLockedNeverMarksAnother) {
  // Counted relative to the start, since the set is shared and may hold locks of other scanners.
  const size_t before = VictimScanner::GlobalLockedCount();
  HandScanner& scanner = Scanner();
  FakeVictim& v = Victim(1);
  scanner.Add(v);
  ASSERT_EQ(scanner.GetTarget(), &v);
  scanner.gameObject().SetActive(false);  // the lock is left in the shared set
  EXPECT_EQ(VictimScanner::GlobalLockedCount(), before + 1);
  // Were the entry kept, a new victim created at the same address would count as locked from the
  // start.
  _engine.DestroyImmediate(v.gameObject());
  EXPECT_EQ(VictimScanner::GlobalLockedCount(), before);
}

TEST_F(Scanning, ATriggerVolumeFollowsRealVisitorsInAndOut) {
  // For a visitor passing on x = 0 the centre is 2 away, so a radius of 2.5 covers z from 8.5 to
  // 11.5, as √(2.5² − 2²) = 1.5, before the visitor's own size is added.
  dusk::TriggerVictimScanner& scanner = TriggerScanner(Vec3(2, 0, 10), 2.5f);
  dusk::Visitor& visitor = MakeRunning({}, Vec3(0, 0, 4));
  int stepsInReach = 0;
  bool sawIt = false;
  for (int i = 0; i < 400 && !(sawIt && !scanner.HaveTarget()); ++i) {
    Step();
    if (scanner.HaveTarget()) {
      sawIt = true;
      ++stepsInReach;
      EXPECT_EQ(scanner.GetTarget(), &visitor);
    }
  }
  EXPECT_TRUE(sawIt);
  EXPECT_GT(stepsInReach, 5);
  EXPECT_FALSE(scanner.IsVictimInRange(&visitor)) << "it ran out of reach";
}

}  // namespace
