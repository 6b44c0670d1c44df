// The sample monster of the game's template folder, placed on a point beside the visitors'
// path, hunting real visitors: it seizes the one that comes within reach, carries it off and
// rests before the next.
#include <gtest/gtest.h>

#include "monster_test_scene.h"
#include "stage/monster/abduct_attacker.h"
#include "stage/monster/sample_abductor.h"
#include "stage/visitor/visitor_hp.h"

using namespace monstertest;
using dusk::Monster;

namespace {

// Runs template-folder monsters against real visitors through a real pool and manager, one Step at
// a time. A test places its monsters, switches hunting on through the manager and gives the state
// machines two steps to follow before a visitor runs. Results are read from two sources: _killed,
// which the VisitorKilled subscription fills in order of death, and the parent of a visitor's
// transform, which tells whose hand carries it.
class Hunt : public MonsterScene {
 protected:
  Hunt() {
    _pool.Initialize();
    _subscriptions.Add(dusk::EventBus::GetSubject<dusk::VisitorKilled>().Subscribe(
        [this](const dusk::VisitorKilled& e) { _killed.push_back(e.visitor); }));
  }

  Monster& Place(const Vec3& point) {
    Monster* m = _manager.GetMonsterInstance(9001);
    // Aborts when no monster can be made, because gtest's ASSERT macros cannot be used in a
    // function that returns a value.
    if (!m) std::abort();
    m->transform().SetPosition(point);
    _manager.Deploy(*m);
    Step();  // on its slot, in Idle
    return *m;
  }

  // _manager is built from _phase and _pool, so both must be declared before it: members are
  // constructed in this order and destroyed in reverse.
  FixedPhase _phase;
  dusk::MonsterPool _pool;
  dusk::MonsterManager _manager{_pool, nullptr, _phase};
  std::vector<dusk::Visitor*> _killed;
};

TEST_F(Hunt, APlacedMonsterSeizesAPassingVisitorAndCarriesItOff) {
  Monster& monster = Place(Vec3(2, 0, 10));
  _phase.hunting = true;
  _manager.StartHunting();
  Step(2);
  ASSERT_TRUE(monster.IsInHunting());
  auto& kind = *monster.gameObject().GetComponent<dusk::SampleAbductor>();
  engine::Transform* hand = kind.Abductor()->AbductParent();
  ASSERT_NE(hand, nullptr);

  dusk::Visitor& visitor = MakeRunning({}, Vec3(0, 0, 4));
  engine::Handle<engine::GameObject> body = visitor.gameObject().GetHandle();
  bool carried = false;
  for (int i = 0; i < 600 && !(carried && !visitor.gameObject().ActiveSelf()); ++i) {
    Step();
    // Latched, because the parent is cleared again by the time the loop ends and a single late
    // look would miss the ride.
    carried = carried || visitor.transform().Parent() == hand;
  }
  ASSERT_EQ(_killed, (std::vector<dusk::Visitor*>{&visitor}));
  EXPECT_TRUE(carried) << "the dead ride the hand until the seizing animation ends";
  EXPECT_FALSE(visitor.gameObject().ActiveSelf()) << "and then disappear";
  EXPECT_EQ(visitor.transform().Parent(), nullptr);
  Step(3);
  EXPECT_TRUE(kind.IsInCooldown() || kind.IsInStandBy());
}

TEST_F(Hunt, AMonsterThatStopsHuntingSeizesNobody) {
  Monster& monster = Place(Vec3(2, 0, 10));
  _manager.StartHunting();
  Step(2);
  _manager.FinishHunting();
  Step(2);
  ASSERT_TRUE(monster.IsInIdle());
  dusk::Visitor& visitor = MakeRunning({}, Vec3(0, 0, 4));
  // Runs until the visitor can no longer be attacked, at most 400 steps; the full hit points below
  // show that no seizure ended it.
  for (int i = 0; i < 400 && visitor.IsTargetable(); ++i) Step();
  EXPECT_TRUE(_killed.empty());
  EXPECT_EQ(visitor.HP()->Current(), visitor.HP()->HPMax());
}

TEST_F(Hunt, TwoMonstersSpreadTheirAttacksOverTwoVisitors) {
  Monster& first = Place(Vec3(2, 0, 11));
  Monster& second = Place(Vec3(-2, 0, 11));
  _manager.StartHunting();
  Step(2);
  ASSERT_TRUE(first.IsInHunting() && second.IsInHunting());
  auto handOf = [](Monster& m) {
    return m.gameObject().GetComponent<dusk::SampleAbductor>()->Abductor()->AbductParent();
  };
  // Two visitors at the pace this was measured at: slower ones stay in one monster's reach
  // long enough for it to seize both.
  auto pace = [](nlohmann::json& j) { visitortest::ComponentFields(j, "Visitor")["panicSpeed"] = 4.0; };
  dusk::Visitor& a = MakeRunning(pace, Vec3(0, 0, 6));
  dusk::Visitor& b = MakeRunning(pace, Vec3(0.5f, 0, 5));
  std::map<dusk::Visitor*, engine::Transform*> carriedBy;
  for (int i = 0; i < 600 && _killed.size() < 2; ++i) {
    Step();
    for (dusk::Visitor* v : {&a, &b})
      if (engine::Transform* p = v->transform().Parent()) carriedBy[v] = p;
  }
  ASSERT_EQ(_killed.size(), 2u);
  // The loop stops in the step that reports the second kill, and the hand may take that visitor
  // only afterwards, so one more step is read.
  Step();
  for (dusk::Visitor* v : {&a, &b})
    if (engine::Transform* p = v->transform().Parent()) carriedBy[v] = p;
  ASSERT_EQ(carriedBy.size(), 2u);
  EXPECT_NE(carriedBy[&a], carriedBy[&b]) << "each monster seized a visitor of its own";
  for (auto& [v, hand] : carriedBy) EXPECT_TRUE(hand == handOf(first) || hand == handOf(second));
}

}  // namespace
