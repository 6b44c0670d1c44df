/*
 * Drives single tweens and checks their values, callbacks, loops, links and handles. Most tests
 * use a fixture that feeds exact times straight into the tween manager, while the TweenFrames
 * tests let the engine run its own frames and so cover time scale, fixed steps and engine
 * lifetime. A tween is set up by chained calls on a handle, moves on the following steps and ends
 * by finishing, by being killed or by losing its object. After that the handle can still be used
 * but reports itself inactive. Animated variables and counters are mostly locals, reached by
 * pointer or by reference.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/core/engine.h"
#include "engine/tween/tweens.h"

using namespace engine;

namespace {

// Steps tweens by hand with exact times; the engine only provides objects and the service.
class TweenTest : public ::testing::Test {
 protected:
  // Feeds one dt as both time arguments, so scaled and real time do not part here; that difference
  // is tested through the engine's frames further down.
  void Step(float dt, int times = 1) {
    for (int i = 0; i < times; ++i) tweens.Step(UpdateKind::Frame, dt, dt);
  }

  // Must come before `tweens`, whose initialiser asks this engine for the service.
  Engine engine;
  TweenManager& tweens = engine.Service<TweenManager>();
};

// Counts what a tween reports through its callbacks.
struct Calls {
  // The callbacks hold `this`, so the object must stay in place and outlive the tween's reports.
  // The tests declare it before the tween and in the same scope.
  int start = 0, update = 0, step = 0, complete = 0, kill = 0;
  // Takes the handle by value, and the callbacks still land on the caller's tween, because a copy
  // refers to the same one. Setting a callback again replaces the earlier one, so a test can call
  // Watch() first and then swap a single callback.
  void Watch(Tween t) {
    t.OnStart([this] { ++start; })
        .OnUpdate([this] { ++update; })
        .OnStepComplete([this] { ++step; })
        .OnComplete([this] { ++complete; })
        .OnKill([this] { ++kill; });
  }
};

TEST_F(TweenTest, FloatRunsFromItsCurrentValueToTheEnd) {
  float x = 2;
  // The range is 4, so 0.25 s gives 2 + 1 = 3 and 0.75 s gives 2 + 3 = 5.
  Tween t = Tweens::To(&x, 6, 1.0f).SetEase(Ease::Linear);
  Step(0.25f);
  EXPECT_FLOAT_EQ(x, 3);
  EXPECT_FLOAT_EQ(t.Elapsed(), 0.25f);
  Step(0.5f);
  EXPECT_FLOAT_EQ(x, 5);
  Step(0.5f);  // overruns the end
  // Compared exactly: an overrun has to land on the end itself, not near it.
  EXPECT_EQ(x, 6);
  EXPECT_FALSE(t.IsActive());
  EXPECT_EQ(tweens.ActiveCount(), 0u);
}

TEST_F(TweenTest, NewTweensUseTheManagersDefaultEase) {
  float x = 0;
  Tweens::To(&x, 1, 1.0f);
  Step(0.5f);
  // The ease is worked out with the same function the engine offers, which for OutQuad at 0.5
  // gives 0.75.
  EXPECT_FLOAT_EQ(x, Evaluate(Ease::OutQuad, 0.5f));
  tweens.SetDefaultEase(Ease::InCubic);
  float y = 0;
  Tweens::To(&y, 1, 1.0f);
  Step(0.5f);
  // InCubic at halfway is 0.5 * 0.5 * 0.5.
  EXPECT_FLOAT_EQ(y, 0.125f);
}

TEST_F(TweenTest, EveryValueTypeLandsOnItsEnd) {
  Vec2 v2(0);
  Vec3 v3(1, 2, 3);
  Color c(0, 0, 0, 0);
  Quat q = QuatIdentity();
  const Quat turned = QuatAngleAxis(90, kUp);
  Tweens::To(&v2, Vec2(4, -4), 0.5f);
  Tweens::To(&v3, Vec3(-1, 0, 9), 0.5f);
  Tweens::To(&c, Color(1, 0.5f, 0.25f, 1), 0.5f);
  // Twice as long as the others, so one step of 0.5 finishes those while the rotation is caught
  // halfway. Their ease does not matter, since they are checked at the end only.
  Tweens::To(&q, turned, 1.0f).SetEase(Ease::Linear);
  Step(0.5f);
  EXPECT_EQ(v2, Vec2(4, -4));
  EXPECT_EQ(v3, Vec3(-1, 0, 9));
  EXPECT_EQ(c, Color(1, 0.5f, 0.25f, 1));
  // Halfway along a slerp is the half turn.
  EXPECT_NEAR(glm::angle(q), 45 * kDeg2Rad, 1e-4f);
  Step(0.5f);
  EXPECT_EQ(q, turned);
}

TEST_F(TweenTest, GetterAndSetterTweensReadTheStartWhenTheDelayIsOver) {
  float stored = 0;
  Tween t = Tweens::To([&] { return stored; }, [&](float v) { stored = v; }, 10, 1.0f)
                .SetEase(Ease::Linear)
                .SetDelay(0.5f);
  Step(0.25f);
  stored = 4;  // changed during the delay: the tween starts from here
  Step(0.5f);  // 0.25 into the tween
  // 0.75 s have passed, of which 0.5 were delay. Had the start been read at creation, the value
  // would be 2.5 instead of 5.5.
  EXPECT_FLOAT_EQ(stored, 4 + 6 * 0.25f);
  // Elapsed time leaves the delay out.
  EXPECT_FLOAT_EQ(t.Elapsed(), 0.25f);
}

TEST_F(TweenTest, KillWithCompletionJumpsToTheEndAndCompletesOnce) {
  float x = 0;
  Calls calls;
  Tween t = Tweens::To(&x, 8, 1.0f);
  calls.Watch(t);
  Step(0.1f);
  t.Kill(true);
  EXPECT_EQ(x, 8);
  EXPECT_EQ(calls.complete, 1);
  EXPECT_EQ(calls.kill, 1);
  EXPECT_FALSE(t.IsActive());
  t.Kill(true);  // a second kill, and stepping on, change nothing
  Step(1.0f);
  EXPECT_EQ(calls.complete, 1);
  EXPECT_EQ(calls.kill, 1);
}

TEST_F(TweenTest, KillWithCompletionBeforeTheStartStillEndsAtTheEnd) {
  float x = 3;
  Calls calls;
  Tween t = Tweens::To(&x, 8, 1.0f).SetDelay(5);
  calls.Watch(t);
  // Skips the whole 5 s delay. The start is still reported, so code that pairs start with complete
  // sees both.
  t.Kill(true);
  EXPECT_EQ(x, 8);
  EXPECT_EQ(calls.start, 1);
  EXPECT_EQ(calls.complete, 1);
  EXPECT_EQ(calls.kill, 1);
}

TEST_F(TweenTest, KillWithoutCompletionLeavesTheValueWhereItIs) {
  float x = 0;
  Calls calls;
  Tween t = Tweens::To(&x, 10, 1.0f).SetEase(Ease::Linear);
  calls.Watch(t);
  Step(0.3f);
  t.Kill();
  EXPECT_FLOAT_EQ(x, 3);
  EXPECT_EQ(calls.complete, 0);
  EXPECT_EQ(calls.kill, 1);
  Step(1.0f);
  EXPECT_FLOAT_EQ(x, 3);
}

TEST_F(TweenTest, CompleteOnAnEndlessLoopEndsTheCurrentPass) {
  float x = 0;
  // An endless tween has no last pass to jump to, so Complete() takes the end of the pass it is
  // in. At 1.25 s that is the way back, which ends at 0.
  Tween t = Tweens::To(&x, 1, 1.0f).SetEase(Ease::Linear).SetLoops(-1, LoopType::Yoyo);
  Step(1.25f);  // on the way back
  EXPECT_FLOAT_EQ(x, 0.75f);
  t.Complete();
  EXPECT_EQ(x, 0);
  EXPECT_FALSE(t.IsActive());
}

TEST_F(TweenTest, KilledFromItsOwnCallbacks) {
  float x = 0;
  Calls calls;
  Tween t = Tweens::To(&x, 1, 1.0f);
  calls.Watch(t);
  // Replaces the counting callback from Watch(), so it has to count for itself. The kill on the
  // second update leaves three of the five steps with nothing to do.
  t.OnUpdate([&] {
    if (++calls.update == 2) t.Kill();
  });
  Step(0.1f, 5);
  EXPECT_EQ(calls.update, 2);
  EXPECT_EQ(calls.kill, 1);
  EXPECT_EQ(calls.complete, 0);

  // Completing from OnUpdate, and killing again from OnComplete, still completes once.
  float y = 0;
  Calls more;
  Tween u = Tweens::To(&y, 5, 1.0f);
  more.Watch(u);
  // Kill(true) is entered twice here: from the update, and again from the completion which that
  // first call sets off. Both `complete` and `kill` must still end at 1.
  u.OnUpdate([&] { u.Kill(true); }).OnComplete([&] {
    ++more.complete;
    u.Kill(true);
  });
  Step(0.1f);
  EXPECT_EQ(y, 5);
  EXPECT_EQ(more.complete, 1);
  EXPECT_EQ(more.kill, 1);

  // A callback may replace itself while it runs.
  int replaced = 0;
  float z = 0;
  Tween w = Tweens::To(&z, 1, 1.0f);
  // The first step runs the outer callback, which puts the inner one in its place. Steps two and
  // three run the inner one, hence 2. The outer function must stay alive until it returns.
  w.OnUpdate([&] { w.OnUpdate([&] { ++replaced; }); });
  Step(0.1f, 3);
  EXPECT_EQ(replaced, 2);
}

TEST_F(TweenTest, LinkedObjectDestroyedKillsTheTween) {
  float x = 0;
  Calls calls;
  GameObject& owner = engine.CreateObject("owner");
  Tween t = Tweens::To(&x, 1, 1.0f).SetEase(Ease::Linear).SetLink(owner);
  calls.Watch(t);
  Step(0.5f);
  // The tween is at 0.5 when its object goes. The next step must notice that before it moves the
  // value, or x would read 0.6.
  engine.DestroyImmediate(owner);
  Step(0.1f);
  EXPECT_FALSE(t.IsActive());
  EXPECT_FLOAT_EQ(x, 0.5f);
  EXPECT_EQ(calls.kill, 1);
  EXPECT_EQ(calls.complete, 0);
}

TEST_F(TweenTest, LinkBehavioursWhileTheObjectIsInactive) {
  GameObject& owner = engine.CreateObject("owner");
  float paused = 0, killed = 0, completed = 0;
  Tween p = Tweens::To(&paused, 1, 1.0f)
                .SetEase(Ease::Linear)
                .SetLink(owner, LinkBehaviour::PauseWhileInactive);
  Tween k = Tweens::To(&killed, 1, 1.0f).SetLink(owner, LinkBehaviour::KillWhenInactive);
  Tween c = Tweens::To(&completed, 1, 1.0f).SetLink(owner, LinkBehaviour::CompleteWhenInactive);
  // Shares its variable with the tween above, which does no harm because `completed` is not
  // checked; only the handles are.
  Tween d = Tweens::To(&completed, 1, 1.0f).SetLink(owner);  // only destruction matters
  Step(0.25f);
  owner.SetActive(false);
  // Half a second passes while the object is inactive. The paused tween does not catch up on it
  // later, so it goes from 0.25 to 0.5 in the next quarter second.
  Step(0.25f, 2);
  EXPECT_FLOAT_EQ(paused, 0.25f);
  EXPECT_TRUE(p.IsActive());
  EXPECT_FALSE(k.IsActive());
  EXPECT_FALSE(c.IsActive());
  EXPECT_TRUE(d.IsActive());
  owner.SetActive(true);
  Step(0.25f);
  EXPECT_FLOAT_EQ(paused, 0.5f);
}

TEST_F(TweenTest, TargetDestroyedMidTweenIsHarmless) {
  GameObject& obj = engine.CreateObject("mover");
  Calls calls;
  // No link is set. Losing the transform it writes to is enough to end the tween, and that counts
  // as a kill, not a completion.
  Tween t = Tweens::Move(obj.transform(), Vec3(10, 0, 0), 1.0f);
  calls.Watch(t);
  Step(0.2f);
  engine.DestroyImmediate(obj);
  Step(0.2f, 3);
  EXPECT_FALSE(t.IsActive());
  EXPECT_EQ(calls.kill, 1);
  EXPECT_EQ(calls.complete, 0);
  t.Kill(true);  // still nothing to do
  EXPECT_EQ(calls.complete, 0);

  // The object destroyed from the tween's own callback.
  GameObject& other = engine.CreateObject("other");
  Tween u = Tweens::Scale(other.transform(), 2.0f, 1.0f);
  // After the first step `other` names a destroyed object, so the tween has to end there instead
  // of calling this again on the later steps.
  u.OnUpdate([&] { engine.DestroyImmediate(other); });
  Step(0.2f, 3);
  EXPECT_FALSE(u.IsActive());
}

TEST_F(TweenTest, PauseAndPlay) {
  float x = 0;
  Tween t = Tweens::To(&x, 1, 1.0f).SetEase(Ease::Linear);
  Step(0.25f);
  t.Pause();
  EXPECT_FALSE(t.IsPlaying());
  // Time that passes during a pause is lost to the tween: x stays at 0.25.
  Step(0.5f);
  EXPECT_FLOAT_EQ(x, 0.25f);
  t.Play();
  Step(0.25f);
  EXPECT_FLOAT_EQ(x, 0.5f);
  EXPECT_TRUE(t.IsPlaying());
}

TEST_F(TweenTest, RestartRunsAgainThroughTheDelay) {
  float x = 0;
  int starts = 0;
  Tween t = Tweens::To(&x, 1, 1.0f).SetEase(Ease::Linear).SetDelay(0.5f).OnStart([&] { ++starts; });
  Step(1.0f);
  EXPECT_FLOAT_EQ(x, 0.5f);
  // Puts x back at once, without waiting for a step, and brings the 0.5 s delay back. The 0.75 s
  // that follow are therefore 0.25 s of movement. OnStart is not reported a second time.
  t.Restart();
  EXPECT_EQ(x, 0);
  Step(0.25f);
  EXPECT_EQ(x, 0);  // in the delay again
  Step(0.5f);
  EXPECT_FLOAT_EQ(x, 0.25f);
  EXPECT_EQ(starts, 1);
}

// One way of looping with the values expected along it. The times must rise, because the test
// steps by the difference between neighbours.
struct LoopCase {
  const char* name;
  LoopType type;
  int loops;
  std::vector<std::pair<float, float>> elapsedAndValue;  // cumulative time, value
  // Passes finished by the last time listed, counted over the whole run.
  int stepCompletes;
};

class TweenLoops : public TweenTest, public ::testing::WithParamInterface<LoopCase> {};

TEST_P(TweenLoops, ValuesAlongThePasses) {
  const LoopCase& c = GetParam();
  float x = 0;
  int steps = 0;
  // One pass takes 1 s and covers 0 to 2. Yoyo at 1.25 is a quarter of the way back, 1.5;
  // incremental at 1.5 starts its second pass from 2 and reads 3; endless yoyo at 5.25 is in its
  // sixth pass, going back, and reads 1.5.
  Tween t = Tweens::To(&x, 2, 1.0f).SetEase(Ease::Linear).SetLoops(c.loops, c.type);
  t.OnStepComplete([&] { ++steps; });
  float now = 0;
  for (auto [at, value] : c.elapsedAndValue) {
    Step(at - now);
    now = at;
    EXPECT_NEAR(x, value, 1e-5f) << c.name << " at " << at;
  }
  EXPECT_EQ(steps, c.stepCompletes);
}

INSTANTIATE_TEST_SUITE_P(
    Kinds, TweenLoops,
    ::testing::Values(
        LoopCase{"yoyo",
                 LoopType::Yoyo,
                 3,
                 {{0.5f, 1}, {1.25f, 1.5f}, {1.75f, 0.5f}, {2.5f, 1}, {3.5f, 2}},
                 3},
        LoopCase{"restart", LoopType::Restart, 2, {{0.5f, 1}, {1.25f, 0.5f}, {2.5f, 2}}, 2},
        LoopCase{"incremental",
                 LoopType::Incremental,
                 3,
                 {{0.5f, 1}, {1.5f, 3}, {2.25f, 4.5f}, {9, 6}},
                 3},
        // One big step across several passes still reports each pass.
        LoopCase{"restart in one step", LoopType::Restart, 4, {{3.5f, 1}}, 3},
        LoopCase{"endless yoyo", LoopType::Yoyo, -1, {{5.25f, 1.5f}, {6.5f, 1}}, 6}),
    [](const auto& loopCase) {
      // GoogleTest accepts only letters, digits and underscores in parameter names, so the spaces
      // are replaced. The names must also differ from one another.
      std::string n = loopCase.param.name;
      for (char& ch : n)
        if (ch == ' ') ch = '_';
      return n;
    });

TEST_F(TweenTest, FromRelativeAndEulerRotations) {
  GameObject& obj = engine.CreateObject("obj");
  Transform& tr = obj.transform();
  tr.SetLocalPosition(Vec3(1, 1, 1));
  // From a value: shown there at once, then on to the end given.
  Tweens::LocalMove(tr, Vec3(0, 1, 1), 1.0f).From(Vec3(5, 1, 1)).SetEase(Ease::Linear);
  // Checked before any step: From() writes the start value straight away, so the object does not
  // show its old place for a frame.
  EXPECT_EQ(tr.LocalPosition(), Vec3(5, 1, 1));
  Step(0.5f);
  EXPECT_EQ(tr.LocalPosition(), Vec3(2.5f, 1, 1));
  Step(0.5f);
  EXPECT_EQ(tr.LocalPosition(), Vec3(0, 1, 1));

  // Relative: the end is an offset read against the start.
  Tweens::LocalMove(tr, Vec3(0, 2, 0), 1.0f).SetRelative();
  Step(1.0f);
  // The start (0, 1, 1) plus the offset (0, 2, 0).
  EXPECT_EQ(tr.LocalPosition(), Vec3(0, 3, 1));

  // A relative From: an offset from where it stands.
  Tweens::LocalMove(tr, Vec3(0, 3, 1), 1.0f).From(Vec3(0, 0, 4), true).SetEase(Ease::Linear);
  // Only the start is an offset, (0, 3, 1) plus (0, 0, 4); the end stays the absolute value given.
  EXPECT_EQ(tr.LocalPosition(), Vec3(0, 3, 5));
  Step(1.0f);
  EXPECT_EQ(tr.LocalPosition(), Vec3(0, 3, 1));

  // From() without a value: from the end given back to the current value.
  float x = 7;
  Tweens::To(&x, 1, 1.0f).From().SetEase(Ease::Linear);
  // The two ends have changed places: x jumps to 1 and then runs back to 7, passing 4 halfway.
  EXPECT_EQ(x, 1);
  Step(0.5f);
  EXPECT_FLOAT_EQ(x, 4);

  // Rotations take Euler degrees; a From with Euler degrees works on them too.
  Tweens::LocalRotate(tr, Vec3(0, 90, 0), 1.0f).From(Vec3(0, 0, 0)).SetEase(Ease::Linear);
  Step(0.5f);
  EXPECT_NEAR(tr.LocalEulerAngles().y, 45, 1e-3f);
  Step(0.5f);
  EXPECT_NEAR(tr.LocalEulerAngles().y, 90, 1e-3f);

  LogCapture log;
  Tweens::To(&x, 1, 1.0f).From(Vec3(1));  // wrong type: refused, tween unchanged
  EXPECT_TRUE(log.Contains(LogLevel::Warning, "another type"));
}

TEST_F(TweenTest, CurveAsEaseIsNotNormalised) {
  // An authored curve ending at 0.5 stops the tween halfway, as a hand's reach might.
  GameObject& obj = engine.CreateObject("hand");
  // At 1 s of 2 the curve is read at 0.5 and gives 0.25, so x is a quarter of 4. At the end it
  // gives 0.5, and the tween finishes at 2.
  Tween t = Tweens::LocalMove(obj.transform(), Vec3(4, 0, 0), 2.0f)
                .SetEase(AnimationCurve::Linear(0, 0, 1, 0.5f));
  Step(1.0f);
  EXPECT_FLOAT_EQ(obj.transform().LocalPosition().x, 1);
  Step(1.0f);
  EXPECT_FLOAT_EQ(obj.transform().LocalPosition().x, 2);
  EXPECT_FALSE(t.IsActive());
}

TEST_F(TweenTest, ZeroDurationAndBadInput) {
  float x = 0;
  int completes = 0;
  Tweens::To(&x, 3, 0.0f).OnComplete([&] { ++completes; });
  // Even a step of no length finishes a tween of no length.
  Step(0.0f);
  EXPECT_EQ(x, 3);
  EXPECT_EQ(completes, 1);

  LogCapture log;
  // A negative duration brings a warning but not a refusal: the tween still lands on its end at
  // the next step.
  Tween neg = Tweens::To(&x, 5, -1.0f);
  EXPECT_TRUE(log.Contains(LogLevel::Warning, "duration -1"));
  Step(0.1f);
  EXPECT_EQ(x, 5);
  EXPECT_FALSE(neg.IsActive());

  // The cast tells which value type is meant, which a bare nullptr cannot. The handle that comes
  // back is inactive, so callers need no null check of their own.
  Tween none = Tweens::To(static_cast<float*>(nullptr), 1, 1);
  EXPECT_FALSE(none.IsActive());
  Tween noSetter = Tweens::To([] { return 0.0f; }, nullptr, 1.0f, 1.0f);
  EXPECT_FALSE(noSetter.IsActive());

  // An empty handle takes every call quietly.
  Tween empty;
  empty.SetEase(Ease::InQuad).SetLoops(3).Kill(true);
  empty.Complete();
  EXPECT_FALSE(empty.IsActive());
  EXPECT_EQ(empty.Elapsed(), 0);
}

TEST_F(TweenTest, KillByTargetAndKillAll) {
  GameObject& a = engine.CreateObject("a");
  GameObject& b = engine.CreateObject("b");
  Tweens::Scale(a.transform(), 2.0f, 1.0f);
  Tweens::Move(a.transform(), Vec3(1), 1.0f);
  Tween other = Tweens::Scale(b.transform(), 3.0f, 1.0f);
  EXPECT_TRUE(tweens.IsTweening(&a.transform()));
  // The target is matched by the transform's address, so the scale and the move both count. `true`
  // completes them, which is why the scale reads 2 with no step taken.
  EXPECT_EQ(Tweens::Kill(&a.transform(), true), 2);
  EXPECT_EQ(a.transform().LocalScale(), Vec3(2));
  EXPECT_FALSE(tweens.IsTweening(&a.transform()));
  EXPECT_TRUE(other.IsActive());
  // Returns how many were killed; just the tween on `b` is left.
  EXPECT_EQ(tweens.KillAll(), 1);
  EXPECT_FALSE(other.IsActive());
}

// ---------------------------------------------------------------- through the engine's frames

TEST(TweenFrames, FrameTweensFollowScaledTimeAndCanIgnoreIt) {
  Engine engine;
  float scaled = 0, real = 0, fixed = 0;
  bool called = false;
  Tweens::To(&scaled, 1, 0.5f);
  // `true` makes the tween follow real time, as the last argument of DelayedCall does below.
  Tween r = Tweens::To(&real, 1, 0.5f).SetUpdate(true);
  Tweens::To(&fixed, 1, 0.5f).SetUpdate(UpdateKind::Fixed);
  Tweens::DelayedCall(
      0.25f, [&] { called = true; }, true);
  engine.SetTimeScale(0);
  // With a time scale of 0, game time stands still, and fixed steps with it. Frames still pass in
  // real time, enough of them here for the 0.25 s call.
  engine.RunFrames(20);
  EXPECT_EQ(scaled, 0);
  EXPECT_EQ(fixed, 0);
  EXPECT_GT(real, 0);
  EXPECT_TRUE(called);
  engine.RunFrames(15);
  EXPECT_EQ(real, 1);
  EXPECT_FALSE(r.IsActive());
  EXPECT_EQ(scaled, 0);

  engine.SetTimeScale(2);
  engine.RunFrames(16);  // 16 frames at double speed: past 0.5 s of game time
  EXPECT_EQ(scaled, 1);
  EXPECT_EQ(fixed, 1);
}

TEST(TweenFrames, FixedTweensMoveOncePerPhysicsStep) {
  Engine engine;
  GameObject& obj = engine.CreateObject("child");
  // Gets the step count at each update. A second update within one physics step would show as a
  // repeated number, and a skipped step as a gap.
  std::vector<int64_t> stepsSeen;
  bool allInFixedStep = true;
  Tween t = Tweens::LocalMove(obj.transform(), Vec3(1, 0, 0), 0.1f)
                .SetEase(Ease::Linear)
                .SetUpdate(UpdateKind::Fixed)
                .OnUpdate([&] {
                  stepsSeen.push_back(engine.Time().fixedStepCount);
                  allInFixedStep = allInFixedStep && engine.Time().inFixedStep;
                });
  while (engine.Time().fixedStepCount < 4) engine.Frame();
  // Four steps of 0.02 s into a 0.1 s tween.
  EXPECT_NEAR(obj.transform().LocalPosition().x, 0.8f, 1e-5f);
  EXPECT_TRUE(t.IsActive());
  while (engine.Time().fixedStepCount < 5) engine.Frame();
  // The fifth step of 0.02 s makes up the full 0.1 s, so the end is compared exactly.
  EXPECT_EQ(obj.transform().LocalPosition().x, 1);
  EXPECT_FALSE(t.IsActive());
  // The first update reads 0, because the count goes up after the tweens of that step have run.
  EXPECT_EQ(stepsSeen, (std::vector<int64_t>{0, 1, 2, 3, 4}));
  EXPECT_TRUE(allInFixedStep);
}

TEST(TweenFrames, TweensOfADestroyedObjectAndOfAGoneEngine) {
  // Declared outside the block so that it is still there when the engine is gone.
  Tween survivor;
  {
    Engine engine;
    GameObject& obj = engine.CreateObject("coin");
    survivor = Tweens::Scale(obj.transform(), 1.5f, 1.0f).SetLink(obj);
    engine.RunFrames(3);
    Destroy(obj);  // deferred to the end of the frame
    engine.RunFrames(2);
    EXPECT_FALSE(survivor.IsActive());
    // Reuses the handle for a call 10 s away, so something is still pending when the engine is
    // torn down.
    survivor = Tweens::DelayedCall(10, [] {});
  }
  // The handle outlives the engine and its manager.
  EXPECT_FALSE(survivor.IsActive());
  survivor.Kill(true);

  LogCapture log;
  // With no engine alive there is no manager to hold the call: an error is logged and an inactive
  // handle comes back.
  EXPECT_FALSE(Tweens::DelayedCall(1, [] {}).IsActive());
  EXPECT_TRUE(log.Contains(LogLevel::Error, "no engine"));
}

}  // namespace
