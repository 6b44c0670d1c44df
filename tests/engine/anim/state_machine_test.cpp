// Parameters, conditions, triggers, exit times, any-state transitions and cross-fades.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <vector>

#include "anim_test_support.h"
#include "engine/core/log.h"

using namespace engine;
using animtest::AtExit;
using animtest::Build;
using animtest::EventClip;
using animtest::MakeRig;
using animtest::On;
using animtest::Rig;
using animtest::StepTimes;

namespace {

// Checks when an animator changes state and how the change looks on the parts. Each test describes
// states, parameters and transitions in controller data, builds a rig from it, sets parameters and
// steps by hand, then asks which state is current. Parameters keep their values between steps,
// while a trigger is used up by the transition it fires. A step that enters a state leaves it at
// time 0, and the next step is the first to move it, which explains many of the step counts below.
// The last group reads the parts themselves to check the blend during a fade and the return to
// rest.
float DegreesBetween(const Quat& a, const Quat& b) {
  // The dot product of two unit quaternions is the cosine of half the angle between them, hence
  // the factor 2. The absolute value is taken because q and -q are the same rotation. The limit of
  // 1 keeps a product slightly too large through rounding from turning acos into NaN.
  return 2 * std::acos(std::min(1.0f, std::fabs(glm::dot(a, b)))) * kRad2Deg;
}

// ---------------------------------------------------------------- one condition of each kind

struct ConditionCase {
  const char* label;
  // It carries the type, name and default value. The default must not satisfy the condition,
  // because the test first steps once without touching it.
  AnimatorParameter parameter;
  ConditionMode mode;
  float threshold;
  // Called once, between the step at the default value and the step that decides.
  std::function<void(Animator&)> set;
  // Whether the second step is expected to reach Target.
  bool fires;
};

class OneCondition : public ::testing::TestWithParam<ConditionCase> {};

TEST_P(OneCondition, DecidesWhetherIdleMovesOn) {
  const ConditionCase& c = GetParam();
  Engine e;
  AnimatorControllerData d;
  d.AddParameter(c.parameter);
  // The condition takes its name from the case's own parameter, so the two can't drift apart.
  d.AddState("Idle").transitions.push_back(On("Target", {{c.parameter.name, c.mode, c.threshold}}));
  d.AddState("Target");
  Rig rig = MakeRig(e, Build(std::move(d)));

  StepTimes(rig, 1, 0.02f);
  // If Idle had already been left, the final check could pass without the setter having done
  // anything, so the test stops here.
  ASSERT_TRUE(rig.animator->GetCurrentStateInfo().IsName("Idle")) << "holds at its default";
  c.set(*rig.animator);
  StepTimes(rig, 1, 0.02f);
  EXPECT_EQ(rig.animator->GetCurrentStateInfo().IsName("Target"), c.fires);
}

// Conditions that hold for a zero or false value need another default to begin with: the IfNot
// case starts at true and the NotEqual case at 3. Greater and Less are strict. A float of 1.5 is
// not greater than 1.5, and an int lowered from 5 to 2 is not less than 2.
INSTANTIATE_TEST_SUITE_P(
    Kinds, OneCondition,
    ::testing::Values(
        ConditionCase{"BoolIf", AnimatorParameter::Bool("panic"), ConditionMode::If, 0,
                      [](Animator& a) { a.SetBool("panic", true); }, true},
        ConditionCase{"BoolIfStillFalse", AnimatorParameter::Bool("panic"), ConditionMode::If, 0,
                      [](Animator& a) { a.SetBool("panic", false); }, false},
        ConditionCase{"BoolIfNot", AnimatorParameter::Bool("freeze", true), ConditionMode::IfNot, 0,
                      [](Animator& a) { a.SetBool("freeze", false); }, true},
        ConditionCase{"FloatGreater", AnimatorParameter::Float("speedMultiplier", 1),
                      ConditionMode::Greater, 1.5f,
                      [](Animator& a) { a.SetFloat("speedMultiplier", 1.6f); }, true},
        ConditionCase{"FloatGreaterNotAtThreshold", AnimatorParameter::Float("speedMultiplier", 1),
                      ConditionMode::Greater, 1.5f,
                      [](Animator& a) { a.SetFloat("speedMultiplier", 1.5f); }, false},
        ConditionCase{"FloatLess", AnimatorParameter::Float("attackSpeed", 1), ConditionMode::Less,
                      0.5f, [](Animator& a) { a.SetFloat("attackSpeed", 0.25f); }, true},
        ConditionCase{"FloatLessNotAtThreshold", AnimatorParameter::Float("attackSpeed", 1),
                      ConditionMode::Less, 0.5f,
                      [](Animator& a) { a.SetFloat("attackSpeed", 0.5f); }, false},
        ConditionCase{"IntEquals", AnimatorParameter::Int("phase"), ConditionMode::Equals, 3,
                      [](Animator& a) { a.SetInteger("phase", 3); }, true},
        ConditionCase{"IntEqualsOther", AnimatorParameter::Int("phase"), ConditionMode::Equals, 3,
                      [](Animator& a) { a.SetInteger("phase", 2); }, false},
        ConditionCase{"IntNotEqual", AnimatorParameter::Int("phase", 3), ConditionMode::NotEqual, 3,
                      [](Animator& a) { a.SetInteger("phase", -1); }, true},
        ConditionCase{"IntGreater", AnimatorParameter::Int("phase"), ConditionMode::Greater, 2,
                      [](Animator& a) { a.SetInteger("phase", 3); }, true},
        ConditionCase{"IntLess", AnimatorParameter::Int("phase", 5), ConditionMode::Less, 2,
                      [](Animator& a) { a.SetInteger("phase", 2); }, false},
        ConditionCase{"Trigger", AnimatorParameter::Trigger("Attack"), ConditionMode::If, 0,
                      [](Animator& a) { a.SetTrigger("Attack"); }, true},
        ConditionCase{
            "TriggerSetThenReset", AnimatorParameter::Trigger("Attack"), ConditionMode::If, 0,
            [](Animator& a) {
              // Both calls come before the next step, so no trigger is left when the conditions
              // are tested.
              a.SetTrigger("Attack");
              a.ResetTrigger("Attack");
            },
            false}),
    [](const ::testing::TestParamInfo<ConditionCase>& p) { return p.param.label; });

TEST(AnimatorConditions, AllConditionsOfATransitionMustHold) {
  Engine e;
  AnimatorControllerData d;
  d.AddParameter(AnimatorParameter::Bool("running"));
  d.AddParameter(AnimatorParameter::Float("speedMultiplier", 1));
  d.AddState("Idle").transitions.push_back(
      On("Run",
         {{"running", ConditionMode::If, 0}, {"speedMultiplier", ConditionMode::Greater, 0.1f}}));
  d.AddState("Run");
  Rig rig = MakeRig(e, Build(std::move(d)));
  // The default of 1 already exceeds the threshold of 0.1, so it is lowered first. Then just one
  // of the two conditions holds in the first step.
  rig.animator->SetFloat("speedMultiplier", 0);
  rig.animator->SetBool("running", true);
  StepTimes(rig, 1, 0.02f);
  EXPECT_TRUE(rig.animator->GetCurrentStateInfo().IsName("Idle"));
  rig.animator->SetFloat("speedMultiplier", 0.5f);
  StepTimes(rig, 1, 0.02f);
  EXPECT_TRUE(rig.animator->GetCurrentStateInfo().IsName("Run"));
}

// ---------------------------------------------------------------- triggers

// Idle -> Attack on the trigger; Attack returns to Idle at its end.
std::shared_ptr<const AnimatorController> AttackLoop() {
  AnimatorControllerData d;
  d.AddParameter(AnimatorParameter::Trigger("Attack"));
  d.AddState("Idle", EventClip("Idle", 1, true, {}))
      .transitions.push_back(On("Attack", {{"Attack", ConditionMode::If, 0}}));
  // At 0.02 s a step the attack takes five moving steps after the one that enters it, and its
  // event at 0.05 s falls between the second and the third.
  d.AddState("Attack", EventClip("Attack", 0.1f, false, {{0.05f, "Attack"}}))
      .transitions.push_back(AtExit("Idle", 1));
  return Build(std::move(d));
}

TEST(AnimatorTriggers, ATriggerStartsOneAttackAndIsUsedUp) {
  Engine e;
  Rig rig = MakeRig(e, AttackLoop());
  rig.animator->SetTrigger("Attack");
  // Reading a trigger does not use it up: the step below can still act on it.
  EXPECT_TRUE(rig.animator->GetBool("Attack"));
  StepTimes(rig, 1, 0.02f);
  EXPECT_TRUE(rig.animator->GetCurrentStateInfo().IsName("Attack"));
  EXPECT_FALSE(rig.animator->GetBool("Attack")) << "the transition consumed it";
  StepTimes(rig, 50, 0.02f);  // a second of game: Attack ends and Idle keeps playing
  EXPECT_TRUE(rig.animator->GetCurrentStateInfo().IsName("Idle"));
  // The count covers the entire run, so a second attack that had ended before the last step would
  // be found too.
  EXPECT_EQ(rig.log->StepsOf("Attack").size(), 1u) << "one trigger, one attack";
}

TEST(AnimatorTriggers, ATriggerSetWhereNoTransitionTestsItWaitsForOne) {
  Engine e;
  Rig rig = MakeRig(e, AttackLoop());
  rig.animator->SetTrigger("Attack");
  StepTimes(rig, 1, 0.02f);            // into Attack
  rig.animator->SetTrigger("Attack");  // Attack has no transition on it
  // These steps bring Attack to 0.06 s of its 0.1 s, so it is still playing and the trigger is
  // still waiting.
  StepTimes(rig, 3, 0.02f);
  EXPECT_TRUE(rig.animator->GetCurrentStateInfo().IsName("Attack"));
  EXPECT_TRUE(rig.animator->GetBool("Attack"));
  // The second of these steps reaches 0.1 s and returns to Idle. The third takes Idle's transition
  // on the waiting trigger, so Idle lasts no longer than one step.
  StepTimes(rig, 3, 0.02f);  // back in Idle, which uses the waiting trigger at once
  EXPECT_TRUE(rig.animator->GetCurrentStateInfo().IsName("Attack"));
  EXPECT_FALSE(rig.animator->GetBool("Attack"));
}

// ---------------------------------------------------------------- exit time

struct ExitCase {
  const char* label;
  float clipLength;
  bool loop;
  // Measured in clip lengths, not seconds: 0.5 of a 2 s clip is 1 s, and 2.0 of a 0.5 s loop is
  // also 1 s, the end of its second pass.
  float exitTime;
  float dt;
  int stepsBefore;  // steps that must still be in the state
};

class ExitTime : public ::testing::TestWithParam<ExitCase> {};

TEST_P(ExitTime, LeavesOnTheStepThatPassesIt) {
  const ExitCase& c = GetParam();
  Engine e;
  AnimatorControllerData d;
  d.AddState("Attack", EventClip("Attack", c.clipLength, c.loop, {}))
      .transitions.push_back(AtExit("Idle", c.exitTime));
  d.AddState("Idle");
  Rig rig = MakeRig(e, Build(std::move(d)));
  // With stepsBefore at 0 nothing is stepped here, and the check below sees the state the animator
  // starts in.
  StepTimes(rig, c.stepsBefore, c.dt);
  EXPECT_TRUE(rig.animator->GetCurrentStateInfo().IsName("Attack"));
  StepTimes(rig, 1, c.dt);
  EXPECT_TRUE(rig.animator->GetCurrentStateInfo().IsName("Idle"));
}

// The steps before leaving follow from exitTime * clipLength / dt, less one. HalfWay gives 0.5 *
// 2.0 / 0.1 = 10, so nine steps stay in Attack and the tenth leaves. An exit time of 0 is passed
// by the very first step.
INSTANTIATE_TEST_SUITE_P(
    Times, ExitTime,
    ::testing::Values(
        // Fifty float steps of 0.02 add up to a hair under 1; that still counts as the end.
        ExitCase{"EndOfOneSecondInPhysicsSteps", 1.0f, false, 1.0f, 0.02f, 49},
        ExitCase{"HalfWay", 2.0f, false, 0.5f, 0.1f, 9},
        ExitCase{"SecondLoopOfALoopingClip", 0.5f, true, 2.0f, 0.1f, 9},
        ExitCase{"AtTheStartOnTheFirstStep", 1.0f, true, 0.0f, 0.1f, 0}),
    [](const ::testing::TestParamInfo<ExitCase>& p) { return p.param.label; });

TEST(AnimatorExitTime, BelowOneItComesRoundEveryLoopAboveOneOnlyOnce) {
  Engine e;
  AnimatorControllerData d;
  d.AddParameter(AnimatorParameter::Bool("done"));
  d.AddParameter(AnimatorParameter::Bool("late"));
  // Both transitions are added through this reference before the next AddState, so it is no longer
  // in use should that call move the states already added.
  AnimatorState& idle = d.AddState("Loop", EventClip("Loop", 1, true, {}));
  idle.transitions.push_back(AtExit("Once", 1.5f, {{"late", ConditionMode::If, 0}}));
  idle.transitions.push_back(AtExit("Every", 0.5f, {{"done", ConditionMode::If, 0}}));
  d.AddState("Once");
  d.AddState("Every");
  Rig rig = MakeRig(e, Build(std::move(d)));
  // After 20 steps the play head is at 2.0. The 0.5 exit has come round at 0.5 and 1.5 and the 1.5
  // exit once, each time with its condition false.
  StepTimes(rig, 20, 0.1f);  // past 0.5 and 1.5 with both conditions false
  rig.animator->SetBool("late", true);
  rig.animator->SetBool("done", true);
  // A true condition alone is not enough: the exit time must also be passed in a step where the
  // condition holds. The next such moment is 2.5.
  StepTimes(rig, 4, 0.1f);  // normalised 2.4: neither exit has come round since
  EXPECT_TRUE(rig.animator->GetCurrentStateInfo().IsName("Loop"));
  StepTimes(rig, 1, 0.1f);  // 2.5: the every-loop exit comes again, the once one never
  EXPECT_TRUE(rig.animator->GetCurrentStateInfo().IsName("Every"));
}

// ---------------------------------------------------------------- any state, play, fades

TEST(AnimatorAnyState, FiresFromWhateverPlaysButNotIntoItselfUnlessAllowed) {
  Engine e;
  AnimatorControllerData d;
  d.AddParameter(AnimatorParameter::Bool("freeze"));
  d.AddParameter(AnimatorParameter::Trigger("Hit"));
  d.AddState("Idle").transitions.push_back(On("Walk", {{"freeze", ConditionMode::IfNot, 0}}));
  d.AddState("Walk");
  d.AddState("Frozen").transitions.push_back(On("Idle", {{"freeze", ConditionMode::IfNot, 0}}));
  d.AddState("Flinch", EventClip("Flinch", 1, false, {{0, "Flinch"}}));
  // The bool stays true for as long as the freeze lasts, so the transition's condition holds on
  // each step spent in Frozen. Not allowing it to enter its own target is what lets Frozen play
  // on.
  d.anyStateTransitions.push_back(On("Frozen", {{"freeze", ConditionMode::If, 0}}));
  AnimatorTransition flinch = On("Flinch", {{"Hit", ConditionMode::If, 0}});
  // Set on the copy before it is pushed, and needed for a hit during Flinch to start that state
  // again.
  flinch.canTransitionToSelf = true;
  d.anyStateTransitions.push_back(flinch);
  Rig rig = MakeRig(e, Build(std::move(d)));

  // With freeze false by default, Idle moves on to Walk in the first step.
  StepTimes(rig, 1, 0.02f);
  ASSERT_TRUE(rig.animator->GetCurrentStateInfo().IsName("Walk"));
  rig.animator->SetBool("freeze", true);
  // The first of these steps enters Frozen and the other two move it by 0.02 each, which gives the
  // 0.04 expected below. A restart on each step would leave it at 0.
  StepTimes(rig, 3, 0.02f);
  EXPECT_TRUE(rig.animator->GetCurrentStateInfo().IsName("Frozen"));
  EXPECT_FLOAT_EQ(rig.animator->GetCurrentStateInfo().normalizedTime, 0.04f)
      << "not restarted on every step while the bool holds";
  rig.animator->SetBool("freeze", false);
  // Two steps are needed because one transition is taken per step here: Frozen to Idle, then Idle
  // to Walk.
  StepTimes(rig, 2, 0.02f);
  ASSERT_TRUE(rig.animator->GetCurrentStateInfo().IsName("Walk"));

  rig.animator->SetTrigger("Hit");
  // Six steps have gone before. Step 7 enters Flinch and step 8 raises its event at time 0.
  StepTimes(rig, 6, 0.02f);
  EXPECT_TRUE(rig.animator->GetCurrentStateInfo().IsName("Flinch"));
  rig.animator->SetTrigger("Hit");
  // Step 13 enters Flinch afresh and step 14 raises the event at 0 again, which makes the second
  // entry 14.
  StepTimes(rig, 2, 0.02f);
  EXPECT_EQ(rig.log->StepsOf("Flinch"), (std::vector<int>{8, 14}))
      << "a second hit restarts the flinch";
}

TEST(AnimatorPlay, JumpsNowAndUnknownStatesChangeNothing) {
  Engine e;
  Rig rig = MakeRig(e, AttackLoop());
  // The start is given as a share of the clip, so 0.5 of the 0.1 s attack is 0.05 s. No step is
  // run before the state is read back, which shows that Play acts at once.
  rig.animator->Play("Attack", 0.5f);
  AnimatorStateInfo info = rig.animator->GetCurrentStateInfo();
  EXPECT_TRUE(info.IsName("Attack"));
  EXPECT_FLOAT_EQ(info.normalizedTime, 0.5f);
  EXPECT_FLOAT_EQ(info.length, 0.1f);
  EXPECT_FALSE(info.loop);

  LogCapture log;
  // The name is misspelt on purpose. The second call must neither change the state nor warn again.
  rig.animator->Play("Atack");
  rig.animator->Play("Atack");
  EXPECT_TRUE(rig.animator->GetCurrentStateInfo().IsName("Attack"));
  EXPECT_EQ(log.Count(LogLevel::Warning), 1) << "warned once";
  EXPECT_TRUE(log.Contains("Atack"));
}

TEST(AnimatorParameters, UnknownNamesAndWrongTypesAreWarnedOnceAndChangeNothing) {
  Engine e;
  Rig rig = MakeRig(e, AttackLoop());
  LogCapture log;
  rig.animator->SetBool("atack", true);
  rig.animator->SetBool("atack", true);
  // The name exists but belongs to a trigger. The call must not set it, and it brings the second
  // of the two warnings.
  rig.animator->SetFloat("Attack", 2);
  EXPECT_FALSE(rig.animator->GetBool("Attack"));
  EXPECT_EQ(rig.animator->GetFloat("Attack"), 0);
  // The repeated SetBool counts once and SetFloat once. The count is taken after the two reads
  // above, so asking for the trigger as a float adds no warning here.
  EXPECT_EQ(log.Count(LogLevel::Warning), 2);
  EXPECT_TRUE(log.Contains("\"atack\": there is no such parameter"));
  EXPECT_TRUE(log.Contains("the parameter is a Trigger"));
}

// Idle holds Body at x = 0, Attack at x = 10; a 0.1 s fade between them.
std::shared_ptr<const AnimatorController> FadeRig() {
  auto idle = std::make_shared<AnimationClip>("Idle", 1, true);
  // Both keys of each clip are equal, so the body's x depends on the fade alone: it is 10 times
  // the share of Attack, wherever the play heads are.
  idle->AddTrack(AnimationTrack::Position("Body", {{0, Vec3(0)}, {1, Vec3(0)}}));
  auto attack = std::make_shared<AnimationClip>("Attack", 1, false);
  attack->AddTrack(AnimationTrack::Position("Body", {{0, Vec3(10, 0, 0)}, {1, Vec3(10, 0, 0)}}));
  // Idle has no track for the arm, so during a fade this rotation blends with the arm's rest pose.
  // A single key holds for the whole clip.
  attack->AddTrack(AnimationTrack::Euler("Body/Arm_L", {{0, Vec3(0, 90, 0)}}));
  AnimatorControllerData d;
  d.AddParameter(AnimatorParameter::Trigger("Attack"));
  d.AddState("Idle", idle)
      .transitions.push_back(On("Attack", {{"Attack", ConditionMode::If, 0}}, 0.1f));
  d.AddState("Attack", attack);
  return Build(std::move(d));
}

TEST(AnimatorCrossFade, BlendsThePoseOverTheDuration) {
  Engine e;
  Rig rig = MakeRig(e, FadeRig());
  rig.animator->SetTrigger("Attack");
  // This step starts the fade at a share of 0, so the body has not moved yet. Idle remains the
  // current state until the fade is over, and Attack is reported as the next one.
  StepTimes(rig, 1, 0.02f);
  EXPECT_TRUE(rig.animator->IsInTransition());
  EXPECT_TRUE(rig.animator->GetCurrentStateInfo().IsName("Idle"));
  EXPECT_TRUE(rig.animator->GetNextStateInfo().IsName("Attack"));
  EXPECT_NEAR(rig.body->LocalPosition().x, 0, 1e-5f);
  StepTimes(rig, 2, 0.02f);
  EXPECT_NEAR(rig.body->LocalPosition().x, 4, 1e-4f);  // 0.04 of 0.1 s
  const Vec3 armForward = rig.arm->LocalRotation() * kForward;
  // Four tenths of the way from rest to 90 degrees is 36.
  EXPECT_NEAR(std::atan2(armForward.x, armForward.z) * kRad2Deg, 36, 1e-2f);
  // Three more steps bring the fade to 0.1 s, its full length, so Attack becomes the current state
  // and the body stands at 10.
  StepTimes(rig, 3, 0.02f);
  EXPECT_FALSE(rig.animator->IsInTransition());
  EXPECT_TRUE(rig.animator->GetCurrentStateInfo().IsName("Attack"));
  EXPECT_NEAR(rig.body->LocalPosition().x, 10, 1e-5f);
}

TEST(AnimatorCrossFade, ByHandItBlendsTheSameWay) {
  Engine e;
  Rig rig = MakeRig(e, FadeRig());
  rig.animator->CrossFade("Attack", 0.1f);
  // Called between steps, CrossFade begins the fade at once, so the first step already moves it.
  // Three steps give 0.06 of 0.1 s, or x = 6, and five finish it. A fade started by the trigger
  // needs one step more.
  StepTimes(rig, 3, 0.02f);
  EXPECT_NEAR(rig.body->LocalPosition().x, 6, 1e-4f);
  EXPECT_TRUE(rig.animator->GetNextStateInfo().IsName("Attack"));
  // Attack's clip is 1 s long, so its normalised time equals the seconds played. The next state's
  // play head moves during the fade too.
  EXPECT_NEAR(rig.animator->GetNextStateInfo().normalizedTime, 0.06f, 1e-6f);
  StepTimes(rig, 2, 0.02f);
  EXPECT_TRUE(rig.animator->GetCurrentStateInfo().IsName("Attack"));
  EXPECT_NEAR(rig.body->LocalPosition().x, 10, 1e-5f);
}

TEST(AnimatorCrossFade, PartsTheNewStateDoesNotKeyGoBackToRest) {
  Engine e;
  auto c = FadeRig();
  Rig rig = MakeRig(e, c);
  // This comes after the rig is made but before the first step, and it must still count as the
  // rest pose that the arm returns to.
  rig.arm->SetLocalEulerAngles(Vec3(0, 0, 30));  // its authored rest pose
  rig.animator->Play("Attack");
  StepTimes(rig, 1, 0.02f);
  // The clip's rotation replaces the rest pose and is not added to it: the arm stands at exactly
  // 90 degrees about y, without the 30 about z.
  EXPECT_NEAR(DegreesBetween(rig.arm->LocalRotation(), QuatFromEuler(Vec3(0, 90, 0))), 0, 0.05f);
  // Idle does not key the arm, so nothing in its clip would undo Attack's turn. The animator
  // itself has to put the rest pose back.
  rig.animator->Play("Idle");
  StepTimes(rig, 1, 0.02f);
  EXPECT_NEAR(DegreesBetween(rig.arm->LocalRotation(), QuatFromEuler(Vec3(0, 0, 30))), 0, 0.05f);
}

}  // namespace
