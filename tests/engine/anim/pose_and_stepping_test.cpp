// Clips posing the parts below the animator, and the engine stepping animators by their
// update mode.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "anim_test_support.h"
#include "engine/anim/animator_system.h"
#include "engine/core/log.h"

using namespace engine;
using animtest::Build;
using animtest::EventClip;
using animtest::MakeRig;
using animtest::Rig;
using animtest::StepTimes;

namespace {

// Checks how clips move the parts of a rig, which clock drives an animator, and what happens to
// the parts when pose writing is culled. The pose tests step an animator directly and compare
// local positions, scales and rotations with values worked out by hand. The stepping tests run
// whole engine frames instead and read the play head back in seconds, so that scaled, unscaled and
// physics time can be told apart. The culling tests move two rigs of one controller through the
// same steps, with the rig that always animates as the reference for the culled one.
std::shared_ptr<const AnimatorController> Playing(std::shared_ptr<AnimationClip> clip) {
  AnimatorControllerData d;
  d.AddState("Play", std::move(clip));
  return Build(std::move(d));
}

// ---------------------------------------------------------------- keyframes

struct KeyCase {
  const char* label;
  KeyInterpolation interpolation;
  bool loop;
  // The seconds are given to a single Step from the start, so this is also the play head before
  // looping or clamping.
  float time;
  float expectedX;
};

class ArmPosition : public ::testing::TestWithParam<KeyCase> {};

// The arm's x is keyed 0 at 0 s, 2 at 1 s and 0 at 2 s.
TEST_P(ArmPosition, FollowsTheKeys) {
  const KeyCase& c = GetParam();
  Engine e;
  auto clip = std::make_shared<AnimationClip>("Swing", 2, c.loop);
  // The y value is 1 in every key, so the second check below notices a blend that disturbs a
  // component which should stay constant.
  clip->AddTrack(AnimationTrack::Position(
      "Body/Arm_L", {{0, Vec3(0, 1, 0)}, {1, Vec3(2, 1, 0)}, {2, Vec3(0, 1, 0)}}, c.interpolation));
  Rig rig = MakeRig(e, Playing(clip));
  rig.animator->Step(c.time);
  EXPECT_NEAR(rig.arm->LocalPosition().x, c.expectedX, 1e-5f);
  EXPECT_NEAR(rig.arm->LocalPosition().y, 1, 1e-6f);
}

// The linear cases follow from the keys: at 0.25 s x is 0.25 * 2 = 0.5, and at 1.5 s it is halfway
// from 2 back to 0. For the smooth case, 3 * 0.25² - 2 * 0.25³ = 0.15625, times 2 gives 0.3125. At
// 2.5 s the looping clip wraps to 0.5 s and reads 1, while at 3.5 s the clip that plays once stays
// on its last key.
INSTANTIATE_TEST_SUITE_P(
    Interpolations, ArmPosition,
    ::testing::Values(KeyCase{"LinearQuarter", KeyInterpolation::Linear, false, 0.25f, 0.5f},
                      KeyCase{"LinearOnAKey", KeyInterpolation::Linear, false, 1.0f, 2.0f},
                      KeyCase{"LinearLaterSegment", KeyInterpolation::Linear, false, 1.5f, 1.0f},
                      // Flat tangents at every key here: the smoothstep of the segment.
                      KeyCase{"SmoothQuarter", KeyInterpolation::Smooth, false, 0.25f, 0.3125f},
                      KeyCase{"StepHolds", KeyInterpolation::Step, false, 0.9f, 0.0f},
                      KeyCase{"StepNextKey", KeyInterpolation::Step, false, 1.2f, 2.0f},
                      KeyCase{"PastTheEndHolds", KeyInterpolation::Linear, false, 3.5f, 0.0f},
                      KeyCase{"PastTheEndLoops", KeyInterpolation::Linear, true, 2.5f, 1.0f}),
    [](const ::testing::TestParamInfo<KeyCase>& p) { return p.param.label; });

TEST(AnimatorPose, SmoothTangentsPassThroughTheNeighbours) {
  Engine e;
  auto clip = std::make_shared<AnimationClip>("Rise", 2, false);
  clip->AddTrack(AnimationTrack::Scale("Body", {{0, Vec3(1)}, {1, Vec3(2)}, {2, Vec3(3)}},
                                       KeyInterpolation::Smooth));
  Rig rig = MakeRig(e, Playing(clip));
  rig.animator->Step(0.5f);
  // Tangent 0 at the first key, 1 (= (3 - 1) / 2) at the middle one: h00 * 1 + h01 * 2 +
  // h11 * 1 with s = 0.5.
  EXPECT_NEAR(rig.body->LocalScale().x, 0.5f * 1 + 0.5f * 2 - 0.125f, 1e-5f);
}

TEST(AnimatorPose, RotationTracksTurnTheirPart) {
  Engine e;
  auto clip = std::make_shared<AnimationClip>("Turn", 1, false);
  // The two tracks give their keys in different forms, one as Euler degrees and the other as
  // quaternions. Both should be halfway, at 45 degrees, after half a second.
  clip->AddTrack(AnimationTrack::Euler("Body", {{0, Vec3(0)}, {1, Vec3(0, 90, 0)}}));
  clip->AddTrack(AnimationTrack::Rotation("Body/Arm_L",
                                          {{0, QuatIdentity()}, {1, QuatAngleAxis(-90, kRight)}}));
  Rig rig = MakeRig(e, Playing(clip));
  rig.arm->SetLocalScale(Vec3(2));  // not keyed: left alone
  rig.animator->Step(0.5f);
  // The rotation is checked by where it sends the forward axis, which avoids comparing quaternions
  // whose signs may differ. A turn about y shows in x and z.
  const Vec3 bodyForward = rig.body->LocalRotation() * kForward;
  EXPECT_NEAR(std::atan2(bodyForward.x, bodyForward.z) * kRad2Deg, 45, 1e-3f);
  // The arm's rotation is local, so the body's own turn does not enter into it. Turning by -90
  // degrees about the right axis lifts forward towards +y, hence the angle is taken from y and z.
  const Vec3 armForward = rig.arm->LocalRotation() * kForward;
  EXPECT_NEAR(std::atan2(armForward.y, armForward.z) * kRad2Deg, 45, 1e-2f);
  EXPECT_EQ(rig.arm->LocalScale(), Vec3(2));
}

TEST(AnimatorPose, ACycleOffsetParameterShiftsWhereTheLoopIs) {
  Engine e;
  auto clip = std::make_shared<AnimationClip>("Run", 1, true);
  clip->AddTrack(AnimationTrack::Position("Body", {{0, Vec3(0)}, {1, Vec3(1, 0, 0)}}));
  AnimatorControllerData d;
  d.AddParameter(AnimatorParameter::Float("timeOffset"));
  d.AddState("Run", clip).cycleOffsetParameter = "timeOffset";
  auto c = Build(std::move(d));
  Rig first = MakeRig(e, c);
  // Both rigs share one controller, but parameter values belong to each animator. Setting the
  // offset on the second leaves the first at its default.
  Rig second = MakeRig(e, c);
  second.animator->SetFloat("timeOffset", 0.75f);
  first.animator->Step(0.5f);
  second.animator->Step(0.5f);
  EXPECT_NEAR(first.body->LocalPosition().x, 0.5f, 1e-5f);
  EXPECT_NEAR(second.body->LocalPosition().x, 0.25f, 1e-5f);  // 0.5 + 0.75, wrapped
}

TEST(AnimatorPose, AMissingPartIsWarnedOnceAndTheOthersStillMove) {
  Engine e;
  auto clip = std::make_shared<AnimationClip>("Wave", 1, true);
  // The rig has no Arm_R at this point. Its track comes before the body's, so the test also shows
  // that an unbound track does not stop the ones after it.
  clip->AddTrack(AnimationTrack::Position("Body/Arm_R", {{0, Vec3(0)}, {1, Vec3(1)}}));
  clip->AddTrack(AnimationTrack::Position("Body", {{0, Vec3(0)}, {1, Vec3(1)}}));
  Rig rig = MakeRig(e, Playing(clip));
  // Capturing starts after the rig is made and before the first step, and the one warning is
  // counted over all three steps.
  LogCapture log;
  StepTimes(rig, 3, 0.1f);
  EXPECT_EQ(log.Count(LogLevel::Warning), 1);
  EXPECT_TRUE(log.Contains("\"Body/Arm_R\""));
  EXPECT_NEAR(rig.body->LocalPosition().x, 0.3f, 1e-5f);

  // A part that arrives later is found by a rebind.
  GameObject& armR = e.CreateObject("Arm_R", rig.body);
  // Rebinding looks the parts up again without moving the play head: after three steps of 0.1 the
  // next one puts the new arm at 0.4, not 0.1.
  rig.animator->Rebind();
  StepTimes(rig, 1, 0.1f);
  EXPECT_NEAR(armR.transform().LocalPosition().x, 0.4f, 1e-5f);
}

TEST(AnimatorPose, APartDestroyedUnderTheAnimatorIsSkipped) {
  Engine e;
  auto clip = std::make_shared<AnimationClip>("Wave", 1, true);
  clip->AddTrack(AnimationTrack::Position("Body/Arm_L", {{0, Vec3(0)}, {1, Vec3(1)}}));
  clip->AddTrack(AnimationTrack::Position("Body", {{0, Vec3(0)}, {1, Vec3(1)}}));
  Rig rig = MakeRig(e, Playing(clip));
  // One step with the arm still present lets the animator use that part before it is destroyed.
  StepTimes(rig, 1, 0.1f);
  // From here on rig.arm refers to a destroyed object and must not be used. Only the body is
  // checked, at 0.2 after two steps.
  e.DestroyImmediate(rig.arm->gameObject());
  StepTimes(rig, 1, 0.1f);
  EXPECT_NEAR(rig.body->LocalPosition().x, 0.2f, 1e-5f);
}

// ---------------------------------------------------------------- stepping by the engine

std::shared_ptr<const AnimatorController> LongLoop() {
  AnimatorControllerData d;
  // At 100 s the clip doesn't come near its end in these tests, so the event at 0.1 s is passed at
  // most once.
  d.AddState("Run", EventClip("Run", 100, true, {{0.1f, "Step"}}));
  return Build(std::move(d));
}

// Play-head seconds of the current state.
double Seconds(const Animator& a) {
  // Normalised time counts in clip lengths, so multiplying by the length gives seconds: 0.01 of a
  // 100 s clip is 1 s. The cast comes first so that the product is formed in double.
  const AnimatorStateInfo info = a.GetCurrentStateInfo();
  return static_cast<double>(info.normalizedTime) * info.length;
}

TEST(AnimatorStepping, EachModeFollowsItsOwnClock) {
  Engine e;
  // A scale other than 1 is needed here, because at 1 the normal and unscaled clocks would agree
  // and a mix-up would go unnoticed.
  e.SetTimeScale(2);
  Rig normal = MakeRig(e, LongLoop(), AnimatorUpdateMode::Normal);
  Rig unscaled = MakeRig(e, LongLoop(), AnimatorUpdateMode::UnscaledTime);
  Rig physics = MakeRig(e, LongLoop(), AnimatorUpdateMode::AnimatePhysics);
  e.RunFrames(30);
  EXPECT_NEAR(Seconds(*normal.animator), 1.0, 1e-4);    // 30 frames of 1/60 at scale 2
  EXPECT_NEAR(Seconds(*unscaled.animator), 0.5, 1e-4);  // real time
  // The expected time comes from the engine's own count of physics steps, 0.02 s each, because the
  // number of whole steps in 30 frames depends on rounding in the accumulated time.
  EXPECT_NEAR(Seconds(*physics.animator), 0.02 * static_cast<double>(e.Time().fixedStepCount),
              1e-4);
  // Without this the check above would also pass if no physics step had run, as 0 equals 0.
  EXPECT_GT(e.Time().fixedStepCount, 0);
  EXPECT_EQ(e.Service<AnimatorSystem>().Count(AnimatorUpdateMode::AnimatePhysics), 1u);

  e.SetTimeScale(0);
  // The value is remembered and later compared exactly, since a scale of 0 must add nothing at
  // all. The unscaled animator meanwhile gains five frames of 1/60 s.
  const double frozenAt = Seconds(*normal.animator);
  e.RunFrames(5);
  EXPECT_EQ(Seconds(*normal.animator), frozenAt) << "a paused game holds its animators";
  EXPECT_NEAR(Seconds(*unscaled.animator), 0.5 + 5.0 / 60, 1e-4);
}

TEST(AnimatorStepping, PhysicsAnimatorsStepOnlyInPhysicsSteps) {
  Engine e;
  Rig rig = MakeRig(e, LongLoop(), AnimatorUpdateMode::AnimatePhysics);
  e.Frame();  // 1/60 s: not yet a whole physics step
  EXPECT_EQ(e.Time().fixedStepCount, 0);
  EXPECT_EQ(Seconds(*rig.animator), 0);
  // Twelve frames in all make 0.2 s, enough to pass the event at 0.1 s once.
  e.RunFrames(11);
  EXPECT_EQ(Seconds(*rig.animator) > 0, true);
  EXPECT_NEAR(Seconds(*rig.animator), 0.02 * static_cast<double>(e.Time().fixedStepCount), 1e-5);
  // The count has to be right before the first element is read.
  ASSERT_EQ(rig.log->heard.size(), 1u);
  EXPECT_TRUE(rig.log->heard[0].inFixedStep) << "raised inside the physics step";

  // Switching mode moves it to the frame clock.
  rig.animator->SetUpdateMode(AnimatorUpdateMode::Normal);
  const double before = Seconds(*rig.animator);
  const int64_t steps = e.Time().fixedStepCount;
  e.RunFrames(6);
  // Six frames of 1/60 s are 0.1 s. An animator still stepped by the physics clock as well would
  // gain about twice that.
  EXPECT_NEAR(Seconds(*rig.animator) - before, 0.1, 1e-4);
  // Physics steps did run during those six frames, so the result above is not due to their
  // absence.
  EXPECT_GT(e.Time().fixedStepCount, steps);
}

TEST(AnimatorStepping, DisabledOrInactiveAnimatorsDoNothingAndStartOverWhenBack) {
  Engine e;
  AnimatorControllerData d;
  d.AddParameter(AnimatorParameter::Trigger("Attack"));
  d.AddParameter(AnimatorParameter::Bool("panic"));
  d.AddState("Idle", EventClip("Idle", 10, true, {}))
      .transitions.push_back(animtest::On("Attack", {{"Attack", ConditionMode::If, 0}}));
  d.AddState("Attack", EventClip("Attack", 10, false, {{0.05f, "Attack"}}));
  Rig rig = MakeRig(e, Build(std::move(d)));
  rig.animator->SetTrigger("Attack");
  rig.animator->SetBool("panic", true);
  // The first frame enters Attack and the second moves it to 1/60 s, short of its event at 0.05 s.
  // The log is therefore still empty when the animator is disabled.
  e.RunFrames(2);
  ASSERT_TRUE(rig.animator->GetCurrentStateInfo().IsName("Attack"));

  rig.animator->SetEnabled(false);
  // A trigger set while disabled must not start anything, however many frames go by.
  rig.animator->SetTrigger("Attack");
  e.RunFrames(10);
  EXPECT_TRUE(rig.log->heard.empty());
  EXPECT_TRUE(rig.animator->GetCurrentStateInfo().IsName("Idle")) << "back to the start";
  EXPECT_EQ(Seconds(*rig.animator), 0);

  rig.animator->SetEnabled(true);
  rig.animator->SetTrigger("Attack");
  // The object is switched off before any frame can use the trigger just set, so the trigger is
  // still pending when the animator goes inactive.
  rig.root->SetActive(false);
  e.RunFrames(10);
  EXPECT_TRUE(rig.log->heard.empty());
  // GetBool on a trigger tells whether it is set and not yet used.
  EXPECT_FALSE(rig.animator->GetBool("Attack")) << "triggers are cleared on the way out";
  EXPECT_TRUE(rig.animator->GetBool("panic")) << "other values stay as the game set them";

  rig.root->SetActive(true);
  rig.animator->SetTrigger("Attack");
  // One frame enters Attack and five more bring it to about 0.083 s, past the event at 0.05 s. It
  // is the only event in the log from the whole test.
  e.RunFrames(6);
  EXPECT_EQ(rig.log->Names(), std::vector<std::string>{"Attack"});
}

TEST(AnimatorStepping, AnAnimatorGoneWithItsObjectLeavesTheSystem) {
  Engine e;
  Rig a = MakeRig(e, LongLoop());
  Rig b = MakeRig(e, LongLoop());
  e.RunFrames(2);
  // The pointers in a are not used after this. The frames that follow show that the system can go
  // on stepping without that animator.
  e.Destroy(*a.root);
  e.RunFrames(2);
  EXPECT_EQ(e.Service<AnimatorSystem>().Count(AnimatorUpdateMode::Normal), 1u);
  // The other animator got all four frames, two before the destruction and two after.
  EXPECT_NEAR(Seconds(*b.animator), 4.0 / 60, 1e-4);
}

}  // namespace

namespace {

// ---------------------------------------------------------------- culling

// An arm that swings in "Idle" and is raised in "Wave", with an event in each, a cross-fade
// between them on a trigger.
std::shared_ptr<const AnimatorController> SwingAndWave() {
  auto idle = EventClip("Idle", 1, true, {{0.1f, "Step"}});
  idle->AddTrack(AnimationTrack::Position("Body/Arm_L", {{0, Vec3(0, 1, 0)}, {1, Vec3(2, 1, 0)}}));
  auto wave = EventClip("Wave", 1, true, {{0.1f, "Wave"}});
  // The arm's height differs between the clips, 1 in Idle and 3 to 4 in Wave, so a pose taken from
  // the wrong state or the wrong moment of the fade would show.
  wave->AddTrack(AnimationTrack::Position("Body/Arm_L", {{0, Vec3(0, 3, 0)}, {1, Vec3(0, 4, 0)}}));
  // Only Wave keys the body, so during the fade its rotation has to be blended with something
  // other than an Idle key.
  wave->AddTrack(AnimationTrack::Euler("Body", {{0, Vec3(0)}, {1, Vec3(0, 90, 0)}}));
  AnimatorControllerData d;
  d.AddParameter(AnimatorParameter::Trigger("Wave"));
  d.AddState("Idle", idle)
      .transitions.push_back(animtest::On("Wave", {{"Wave", ConditionMode::If, 0}}, 0.2f));
  d.AddState("Wave", wave);
  return Build(std::move(d));
}

// The comparison is exact, without a tolerance, because both rigs go through the same steps and a
// pose put on late must be the same one. The arm's position and the body's rotation are what the
// two clips key.
void ExpectSamePose(const Rig& a, const Rig& b) {
  EXPECT_EQ(a.arm->LocalPosition(), b.arm->LocalPosition());
  EXPECT_EQ(a.body->LocalRotation(), b.body->LocalRotation());
}

// A culled animator beside one that always animates: both play the same states and raise the
// same events; the culled one's parts only catch up when asked, and then exactly.
// Two rigs of one controller: one always animates, the other is culled.
class AnimatorCulling : public ::testing::Test {
 protected:
  AnimatorCulling() {
    culled.animator->SetCullingMode(AnimatorCullingMode::CullUpdateTransforms);
  }
  // Members are initialised in the order they are declared: the engine has to exist before the
  // system is fetched from it, and the controller before the rigs that use it.
  Engine e;
  AnimatorSystem& system = e.Service<AnimatorSystem>();
  std::shared_ptr<const AnimatorController> controller = SwingAndWave();
  Rig seen = MakeRig(e, controller);
  Rig culled = MakeRig(e, controller);
};

TEST_F(AnimatorCulling, ACulledAnimatorPlaysOnAndPosesItsPartsOnlyWhenAsked) {
  const Vec3 restArm = culled.arm->LocalPosition();

  // Drawing: culling changes nothing.
  StepTimes(seen, 5, 0.05f);
  StepTimes(culled, 5, 0.05f);
  ExpectSamePose(seen, culled);
  EXPECT_FALSE(culled.animator->PoseIsStale());

  // Nothing drawn: the culled parts hold still while it plays on, into a cross-fade.
  system.SetPoseWritesWanted(false);
  const Vec3 heldArm = culled.arm->LocalPosition();
  // The held pose must differ from the rest pose, otherwise the later check that the arm held
  // still would not rule out a reset.
  EXPECT_NE(heldArm, restArm);
  seen.animator->SetTrigger("Wave");
  culled.animator->SetTrigger("Wave");
  // The first step starts the 0.2 s fade and the next three bring it to 0.15 s, so the poses are
  // compared in the middle of a blend.
  StepTimes(seen, 4, 0.05f);
  StepTimes(culled, 4, 0.05f);
  ASSERT_TRUE(culled.animator->IsInTransition());
  EXPECT_EQ(culled.arm->LocalPosition(), heldArm);
  EXPECT_TRUE(culled.animator->PoseIsStale());
  EXPECT_EQ(seen.log->Names(), culled.log->Names()) << "events are raised all the same";
  culled.animator->SyncPose();
  ExpectSamePose(seen, culled);

  // Owed across a disable, which starts the playback over: the last pose, not the default one.
  StepTimes(seen, 3, 0.05f);
  StepTimes(culled, 3, 0.05f);
  seen.animator->SetEnabled(false);
  culled.animator->SetEnabled(false);
  EXPECT_TRUE(culled.animator->PoseIsStale());
  // Leaving the culled mode puts the owed pose on at once, even though the animator is disabled
  // and pose writes are still not wanted.
  culled.animator->SetCullingMode(AnimatorCullingMode::AlwaysAnimate);
  ExpectSamePose(seen, culled);
  EXPECT_FALSE(culled.animator->PoseIsStale());
}

TEST_F(AnimatorCulling, DrawingAgainPutsEveryOwedPoseOnAtOnce) {
  system.SetPoseWritesWanted(false);
  e.RunFrames(20);
  // The rigs must have drifted apart first, or the match after drawing resumes would prove
  // nothing.
  EXPECT_NE(seen.arm->LocalPosition(), culled.arm->LocalPosition());
  // No frame runs between this call and the comparison, so the call itself has to bring the culled
  // parts up to date.
  system.SetPoseWritesWanted(true);
  ExpectSamePose(seen, culled);
  e.RunFrames(3);
  ExpectSamePose(seen, culled);
}

}  // namespace
