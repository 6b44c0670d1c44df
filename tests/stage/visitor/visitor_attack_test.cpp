// Taking attacks: who may be hurt when, one kill per step, and how a kill and an exit in the
// same step resolve.
#include <gtest/gtest.h>

#include <algorithm>

#include "visitor_test_scene.h"

using namespace visitortest;
using dusk::MonsterAttackType;
using dusk::VisitorFSM;
namespace vs = dusk::visitor_states;

namespace {

// Puts visitors into a chosen state, attacks them and reads back hit points, sounds, events and
// state. TakeAttack changes hit points and targetability inside the call and returns true for a
// killing blow, while the state machine acts on a kill or an arrival in the following Step. The
// order of calls and steps is therefore what these tests are about. Tests that loop over cases end
// each round with Remove and a Step, so that the next visitor starts without the last one.
class VisitorAttack : public VisitorScene {};

// Brings a visitor into each state an attack may find it in.
enum class Where { Idle, Panic, Running, Teleporting, Dead, Exit };

// Here accepted means that the attack costs a hit point and makes a sound. It is not TakeAttack's
// return value, which is false in all six rows because one point of damage never kills here.
struct RefusalCase {
  const char* name;
  Where where;
  bool accepted;
};

TEST_F(VisitorAttack, OnlyARunningVisitorCanBeHurt) {
  for (const RefusalCase& c :
       {RefusalCase{"idle", Where::Idle, false}, RefusalCase{"panic", Where::Panic, false},
        RefusalCase{"running", Where::Running, true},
        RefusalCase{"teleporting", Where::Teleporting, false},
        RefusalCase{"dead", Where::Dead, false}, RefusalCase{"exit", Where::Exit, false}}) {
    SCOPED_TRACE(c.name);
    Visitor& v = MakeReady("Visitor_Basic", [](nlohmann::json& j) {
      ComponentFields(j, "VisitorHP")["hpMax"] = 5;
      // Five physics steps of pause, so the single Step in the Panic row leaves the visitor still
      // in Panic when it is attacked.
      ComponentFields(j, "Visitor")["panicPauseTime"] = 0.1;
    });
    switch (c.where) {
      case Where::Idle:
        Step();
        break;
      case Where::Panic:
        v.StartRunning();
        Step();
        ASSERT_TRUE(IsIn<vs::Panic>(v));
        break;
      case Where::Running:
        v.StartRunningImmediately();
        Step();
        break;
      case Where::Teleporting:
        v.StartRunningImmediately();
        Step();
        // Teleporting is entered from Running, so the visitor needs one Step to start running and
        // another to act on this event.
        v.RaiseEvent(VisitorFSM::TELEPORT);
        Step();
        ASSERT_TRUE(IsIn<vs::Teleporting>(v));
        break;
      case Where::Dead:
        v.StartRunningImmediately();
        Step();
        ASSERT_TRUE(v.TakeAttack(Attack(100)));
        Step();
        ASSERT_TRUE(IsIn<vs::Dead>(v));
        break;
      case Where::Exit:
        v.StartRunningImmediately();
        Step();
        v.SetArrived();
        Step();
        ASSERT_TRUE(IsIn<vs::Exit>(v));
        break;
    }
    // Read after the setup, because the Dead row has already gone from 5 to -95 by now. The
    // running row goes from 5 to 4.
    const int before = v.HP()->Current();
    // Drops the sounds of the setup, such as those of the killing blow in the Dead row, so that
    // the count below belongs to this attack.
    _sounds.clear();
    EXPECT_FALSE(v.TakeAttack(Attack(1, MonsterAttackType::Hit, 99)));
    EXPECT_EQ(v.HP()->Current(), c.accepted ? before - 1 : before);
    EXPECT_EQ(_sounds.size(), c.accepted ? 1u : 0u);
    EXPECT_EQ(v.IsTargetable(), c.where == Where::Running);
    v.Remove();
    Step();
  }
}

TEST_F(VisitorAttack, TwoKillsInOneStepReportOneKillAndPublishOnce) {
  Visitor& v = MakeRunning([](nlohmann::json& j) { ComponentFields(j, "VisitorHP")["hpMax"] = 3; });
  EXPECT_TRUE(v.IsTargetable());
  EXPECT_TRUE(v.TakeAttack(Attack(10, MonsterAttackType::Hit, 1)));
  // Already out of reach inside the killing call, though the machine has not moved yet.
  EXPECT_FALSE(v.IsTargetable());
  // The state still says Running until the next Step, so a second attack has to be refused by
  // something other than the state.
  EXPECT_TRUE(v.IsInRunningState());
  EXPECT_FALSE(v.TakeAttack(Attack(10, MonsterAttackType::Stab, 2)));
  // 3 - 10 gives -7: hit points are not clamped at zero, and a second accepted blow would have
  // left -17.
  EXPECT_EQ(v.HP()->Current(), -7);

  // The kill is reported by the step that enters Dead, not by TakeAttack, so all three counters
  // still stand at zero here.
  Heard before = HeardFrom(v);
  EXPECT_EQ(before.killed + before.victimKilled + before.busKilled, 0);
  Step();
  EXPECT_TRUE(IsIn<vs::Dead>(v));
  // Further steps spent in Dead must not report the kill again.
  Step(10);
  Heard after = HeardFrom(v);
  EXPECT_EQ(after.killed, 1);
  EXPECT_EQ(after.victimKilled, 1);
  EXPECT_EQ(after.busKilled, 1);
}

// The order of the two calls made within one step, and whether the visitor ends up in Dead (true)
// or in Exit (false).
struct RaceCase {
  const char* name;
  bool killFirst;
  bool endsDead;
};

TEST_F(VisitorAttack, KilledAndExitInOneStepTheLastOneDecides) {
  for (const RaceCase& c :
       {RaceCase{"killed then exit", true, false}, RaceCase{"exit then killed", false, true}}) {
    SCOPED_TRACE(c.name);
    Visitor& v = MakeRunning();
    if (c.killFirst) {
      ASSERT_TRUE(v.TakeAttack(Attack(100)));
      v.SetArrived();
    } else {
      v.SetArrived();
      // Still running until the next step: the attack lands and is the last word.
      ASSERT_TRUE(v.TakeAttack(Attack(100)));
    }
    Step();
    EXPECT_EQ(IsIn<vs::Dead>(v), c.endsDead);
    EXPECT_EQ(IsIn<vs::Exit>(v), !c.endsDead);
    Step(3);
    Heard h = HeardFrom(v);
    EXPECT_EQ(h.killed, c.endsDead ? 1 : 0);
    EXPECT_EQ(h.busKilled, c.endsDead ? 1 : 0);
    // Running is left exactly once whichever call wins, while the kill is reported only if Dead is
    // entered.
    EXPECT_EQ(h.exitRunning, 1);
    v.Remove();
    Step();
  }
}

TEST_F(VisitorAttack, DeathAndExitSwitchOffTheVisitorsParts) {
  Visitor& dead = MakeRunning();
  Visitor& out = MakeRunning({}, Vec3(3, 0, 0));
  EXPECT_TRUE(dead.MainCollider()->Enabled());
  EXPECT_TRUE(dead.GetAnimator()->GetBool(Visitor::kParamRunning));
  ASSERT_TRUE(dead.TakeAttack(Attack(100)));
  out.SetArrived();
  Step();

  EXPECT_FALSE(dead.MainCollider()->Enabled());
  EXPECT_FALSE(dead.GetAnimator()->Enabled());
  EXPECT_FALSE(dead.ExclamationMark()->ActiveSelf());
  // A dead visitor stays visible as a body. One that got out has its body hidden, though its own
  // object stays active.
  EXPECT_TRUE(dead.Renderer()->gameObject().ActiveSelf());

  EXPECT_FALSE(out.MainCollider()->Enabled());
  EXPECT_FALSE(out.GetAnimator()->GetBool(Visitor::kParamRunning));
  EXPECT_FALSE(out.GetAnimator()->GetBool(Visitor::kParamPanic));
  EXPECT_FALSE(out.Renderer()->gameObject().ActiveSelf());
  EXPECT_TRUE(out.gameObject().ActiveSelf());
}

TEST_F(VisitorAttack, PanicShowsTheMarkForThePauseThenRuns) {
  Visitor& v = MakeReady("Visitor_Basic", [](nlohmann::json& j) {
    ComponentFields(j, "Visitor")["panicPauseTime"] = 0.1;  // five physics steps
  });
  EXPECT_FALSE(v.ExclamationMark()->ActiveSelf());
  EXPECT_FALSE(v.MainCollider()->Enabled());
  v.StartRunning();
  Step();
  ASSERT_TRUE(IsIn<vs::Panic>(v));
  EXPECT_TRUE(v.ExclamationMark()->ActiveSelf());
  EXPECT_TRUE(v.GetAnimator()->GetBool(Visitor::kParamPanic));
  const Vec3 start = v.transform().Position();
  // The step that entered Panic does not count towards the pause. After it come these four steps
  // still in Panic, and the fifth starts the run, which makes six steps from StartRunning.
  Step(4);
  EXPECT_TRUE(IsIn<vs::Panic>(v)) << "the pause ends in its fifth step";
  EXPECT_EQ(v.transform().Position(), start);
  Step();
  EXPECT_TRUE(v.IsInRunningState());
  EXPECT_FALSE(v.ExclamationMark()->ActiveSelf());
  EXPECT_TRUE(v.MainCollider()->Enabled());
  EXPECT_TRUE(v.GetAnimator()->GetBool(Visitor::kParamPanic)) << "it runs in panic";
  EXPECT_EQ(HeardFrom(v).startRunning, 1);
  // PANIC has no effect once the visitor has left Idle.
  v.StartRunning();
  Step();
  EXPECT_TRUE(v.IsInRunningState());
}

TEST_F(VisitorAttack, HitSoundsFollowTheAttackType) {
  const std::vector<int> hit = {201, 202};
  const std::vector<int> abduct = {211};
  for (MonsterAttackType type :
       {MonsterAttackType::Hit, MonsterAttackType::Abduct, MonsterAttackType::Burn,
        MonsterAttackType::Stab, MonsterAttackType::Cut}) {
    SCOPED_TRACE(static_cast<int>(type));
    Visitor& v =
        MakeRunning([](nlohmann::json& j) { ComponentFields(j, "VisitorHP")["hpMax"] = 9; });
    _sounds.clear();
    EXPECT_FALSE(v.TakeAttack(Attack(1, type)));
    ASSERT_EQ(_sounds.size(), 1u);
    // Abduct has a sound list of its own and the other four types share one. Any entry of the
    // right list will do, since the test does not fix which one is picked.
    const std::vector<int>& expected = type == MonsterAttackType::Abduct ? abduct : hit;
    EXPECT_NE(std::find(expected.begin(), expected.end(), _sounds[0]), expected.end());
    EXPECT_TRUE(v.HitFX()->IsPlaying());
    v.Remove();
    Step();
  }
}

TEST_F(VisitorAttack, AnInvincibleVisitorRefusesEveryAttackUntilItWearsOff) {
  Visitor& v = MakeRunning([](nlohmann::json& j) { ComponentFields(j, "VisitorHP")["hpMax"] = 4; });
  v.HP()->SetInvincibleFor(0.5f);
  EXPECT_FALSE(v.TakeAttack(Attack(1)));
  EXPECT_EQ(v.HP()->Current(), 4);
  // The two waits straddle the half second: 0.45 s is still inside it, 0.55 s is past it.
  _engine.RunSeconds(0.45);
  EXPECT_TRUE(v.HP()->IsInvincible());
  _engine.RunSeconds(0.1);
  EXPECT_FALSE(v.HP()->IsInvincible());
  // False again, but for another reason than before: the attack lands and does not kill. Only the
  // hit points, now 3, tell the two apart.
  EXPECT_FALSE(v.TakeAttack(Attack(1)));
  EXPECT_EQ(v.HP()->Current(), 3);
}

TEST_F(VisitorAttack, InitialisingAgainStartsTheVisitorOver) {
  Visitor& v = MakeRunning([](nlohmann::json& j) { ComponentFields(j, "VisitorHP")["hpMax"] = 4; });
  v.SetSpeedMultiplier(0.5f);
  EXPECT_FLOAT_EQ(v.GetAnimator()->GetFloat(Visitor::kParamSpeedMultiplier), 0.5f);
  EXPECT_FALSE(v.TakeAttack(Attack(3)));
  // Kept for comparing addresses only. Its machine is gone after the next step, so it must not be
  // dereferenced from then on.
  dusk::Running* oldRunning = v.RunningState();

  v.Initialize();
  EXPECT_FLOAT_EQ(v.SpeedMultiplier(), 1.0f);
  EXPECT_FLOAT_EQ(v.GetAnimator()->GetFloat(Visitor::kParamSpeedMultiplier), 1.0f);
  EXPECT_EQ(v.HP()->Current(), 4);
  EXPECT_TRUE(IsIn<vs::Idle>(v));
  EXPECT_NE(v.RunningState(), oldRunning);
  EXPECT_EQ(HeardFrom(v).exitRunning, 1) << "the old machine left Running";
  Step(3);  // the old machine is gone at the end of the step and must not be stepped after
  EXPECT_EQ(v.gameObject().GetComponents<dusk::VisitorFSM>().size(), 1u);
  EXPECT_TRUE(IsIn<vs::Idle>(v));
  EXPECT_FALSE(v.IsTargetable());
  EXPECT_TRUE(std::find(dusk::VisitorRunningSystem::Runnings().begin(),
                        dusk::VisitorRunningSystem::Runnings().end(),
                        oldRunning) == dusk::VisitorRunningSystem::Runnings().end());
}

TEST_F(VisitorAttack, AnEnemyCountsItselfAndItsSplitChildren) {
  Visitor& basic = MakeReady();
  Visitor& splitter = MakeReady("Visitor_Splitter");
  EXPECT_EQ(basic.EnemyCount(), 1);
  // The splitter itself plus the two children returned by GetSplit.
  EXPECT_EQ(splitter.EnemyCount(), 3);
  EXPECT_EQ(splitter.GetSplit().size(), 2u);
  EXPECT_EQ(splitter.CoinReward(), 10);
  EXPECT_TRUE(splitter.IsAlive());
  EXPECT_FALSE(splitter.IsBoss());
  EXPECT_TRUE(MakeReady("Visitor_Boss").IsBoss());
}

TEST_F(VisitorAttack, DisappearingAndRemovingAreSafeAtAnyTime) {
  Visitor& v = MakeRunning();
  v.Disappear();
  EXPECT_FALSE(v.gameObject().ActiveSelf());
  EXPECT_FALSE(v.IsTargetable());
  EXPECT_FALSE(v.TakeAttack(Attack(100)));
  // Disappear leaves Running at once, with no Step in between.
  EXPECT_EQ(HeardFrom(v).exitRunning, 1);
  // The reference v must not be used once the Step below has destroyed the object. The handle can
  // still be asked whether it is alive.
  engine::Handle<engine::GameObject> obj = v.gameObject().GetHandle();
  v.Remove();
  v.Remove();
  Step();
  EXPECT_FALSE(obj.IsAlive());
}

}  // namespace
