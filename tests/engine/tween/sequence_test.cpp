/*
 * Builds sequences from tweens, intervals and callbacks, advances time by hand and checks what the
 * animated variables and callbacks show at chosen moments. No frame loop runs: the fixture owns an
 * engine, takes its tween manager and pushes exact amounts of time into it, so the expected values
 * can be worked out on paper. Tweens write through pointers to locals of the test body, and
 * callbacks count or log into such locals. Items go in before a sequence's first step, because
 * once started it refuses more.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/core/engine.h"
#include "engine/tween/tweens.h"

using namespace engine;

namespace {

class SequenceTest : public ::testing::Test {
 protected:
  // The same dt serves as both time arguments. Step(0.5f, 4) makes four separate steps, which
  // tests something other than one step of 2 s: a long step has to cross several items in one go.
  void Step(float dt, int times = 1) {
    for (int i = 0; i < times; ++i) tweens.Step(UpdateKind::Frame, dt, dt);
  }
  // With a linear ease the value follows the share of time passed, so a 0 to 1 tween reads 0.5 at
  // half its duration. The manager's default ease would bend that.
  static Tween Line(float* v, float end, float duration) {
    return Tweens::To(v, end, duration).SetEase(Ease::Linear);
  }

  // Declared before the reference below, since members are initialised in declaration order and
  // the manager is fetched from this engine.
  Engine engine;
  TweenManager& tweens = engine.Service<TweenManager>();
};

// One timeline of every kind of item, and what should show at each moment:
//   a: x 0 -> 1 over [0, 1]        (Append)
//   b: y 0 -> 1 over [0, 0.5]      (Join: with a)
//   c: x 1 -> 2 over [1, 2]        (Append: reads its start from a's end)
//   d: z 0 -> 1 over [0.25, 0.75]  (Insert)
//   an interval to 2.5, then a callback.
struct Moment {
  float at, x, y, z;
  bool called;
};

class SequenceTimeline : public SequenceTest, public ::testing::WithParamInterface<float> {};

TEST_P(SequenceTimeline, ItemsPlayAtTheirTimes) {
  float x = 0, y = 0, z = 0;
  bool called = false;
  Sequence s = Tweens::NewSequence();
  // The two appended tweens put the end at 1 and then 2, the joined and inserted ones finish
  // inside that, the interval brings it to 2.5, and the callback adds no length.
  s.Append(Line(&x, 1, 1))
      .Join(Line(&y, 1, 0.5f))
      .Append(Line(&x, 2, 1))
      .Insert(0.25f, Line(&z, 1, 0.5f))
      .AppendInterval(0.5f)
      .AppendCallback([&] { called = true; });
  EXPECT_FLOAT_EQ(s.Duration(), 2.5f);

  const std::vector<Moment> moments = {
      {0.25f, 0.25f, 0.5f, 0, false}, {0.5f, 0.5f, 1, 0.5f, false}, {1.0f, 1, 1, 1, false},
      {1.25f, 1.25f, 1, 1, false},    {1.5f, 1.5f, 1, 1, false},    {2.0f, 2, 1, 1, false},
      {2.25f, 2, 1, 1, false},        {2.5f, 2, 1, 1, true},
  };
  // The same timeline in fine and in coarse steps; coarse steps jump over whole items.
  // Each step size checks the moments that fall on its grid.
  const float step = GetParam();
  float now = 0;
  for (const Moment& m : moments) {
    // Moments off the grid are skipped. With steps of 1.25, the moment 0.25 is 0.2 steps and is
    // passed over, while 1.25 and 2.5 are 1 and 2 steps and are checked.
    const float steps = m.at / step;
    if (std::abs(steps - std::round(steps)) > 1e-4f) continue;
    // `now` carries over between moments, so skipped ones cost no step. The small margin keeps
    // rounding in the running sum from adding a step too many.
    while (now + 1e-6f < m.at) {
      Step(step);
      now += step;
    }
    SCOPED_TRACE(testing::Message() << "at " << m.at << " in steps of " << step);
    EXPECT_NEAR(x, m.x, 1e-5f);
    EXPECT_NEAR(y, m.y, 1e-5f);
    EXPECT_NEAR(z, m.z, 1e-5f);
    EXPECT_EQ(called, m.called);
  }
  // The last moment, 2.5, is 10, 5 or 2 whole steps for the three step sizes, so the timeline has
  // ended whichever one is running.
  EXPECT_FALSE(s.IsActive());
}

INSTANTIATE_TEST_SUITE_P(StepSizes, SequenceTimeline, ::testing::Values(0.25f, 0.5f, 1.25f));

TEST_F(SequenceTest, CallbacksRunInTimelineOrderEvenWithinOneStep) {
  std::vector<std::string> order;
  float x = 0;
  Sequence s = Tweens::NewSequence();
  // The items go in out of time order: the callback at 0 is added after the one at 0.6. Time
  // decides first, then the order of adding, so the tween's start comes before "0".
  s.Append(Line(&x, 1, 1).OnStart([&] { order.push_back("tween start"); }).OnComplete([&] {
     order.push_back("tween end");
   }))
      .InsertCallback(0.6f, [&] { order.push_back("0.6"); })
      .InsertCallback(0, [&] { order.push_back("0"); })
      .AppendCallback([&] { order.push_back("1"); })
      .InsertCallback(0.6f, [&] { order.push_back("0.6 again"); })
      .OnComplete([&] { order.push_back("done"); });
  Step(0.5f);
  EXPECT_EQ(order, (std::vector<std::string>{"tween start", "0"}));
  // One long step crosses both callbacks at 0.6 before the tween reaches its end.
  Step(2.0f);
  EXPECT_EQ(order, (std::vector<std::string>{"tween start", "0", "0.6", "0.6 again", "tween end",
                                             "1", "done"}));
}

TEST_F(SequenceTest, PrependShiftsTheTimeline) {
  float x = 0, y = 0;
  Sequence s = Tweens::NewSequence();
  // Each prepend pushes back what is already there. The result is y over [0, 0.5], a gap over
  // [0.5, 1] and x over [1, 2].
  s.Append(Line(&x, 1, 1)).PrependInterval(0.5f).Prepend(Line(&y, 1, 0.5f));
  EXPECT_FLOAT_EQ(s.Duration(), 2.0f);
  Step(0.25f);
  EXPECT_FLOAT_EQ(y, 0.5f);
  EXPECT_EQ(x, 0);
  Step(1.0f);  // 1.25: y done, the interval done, x a quarter in
  EXPECT_EQ(y, 1);
  EXPECT_FLOAT_EQ(x, 0.25f);
}

TEST_F(SequenceTest, DelaysOfItemsCountInTheTimeline) {
  float x = 0, y = 0;
  Sequence s = Tweens::NewSequence();
  // The delay takes up room of its own: x waits until 0.5 and runs to 1.5, then y runs to 2.5.
  s.Append(Line(&x, 1, 1).SetDelay(0.5f)).Append(Line(&y, 1, 1));
  EXPECT_FLOAT_EQ(s.Duration(), 2.5f);
  Step(0.5f);
  EXPECT_EQ(x, 0);
  Step(0.5f);
  EXPECT_FLOAT_EQ(x, 0.5f);
  Step(1.0f);
  EXPECT_EQ(x, 1);
  EXPECT_FLOAT_EQ(y, 0.5f);
}

TEST_F(SequenceTest, YoyoLoopsRunTheWholeTimelineBack) {
  float x = 0, y = 0;
  int passes = 0, starts = 0;
  Sequence s = Tweens::NewSequence();
  s.Append(Line(&x, 1, 1).OnStart([&] { ++starts; }))
      .Append(Line(&y, 1, 1))
      .SetLoops(2, LoopType::Yoyo)
      .OnStepComplete([&] { ++passes; });
  struct At {
    float t, x, y;
  };
  // One pass lasts 2 s, so at 2.5 the timeline has come back to 1.5 (y at 0.5) and at 3.5 back to
  // 0.5 (x at 0.5, y at 0).
  const std::vector<At> at = {{1.5f, 1, 0.5f}, {2.5f, 1, 0.5f}, {3.5f, 0.5f, 0}, {4.0f, 0, 0}};
  float now = 0;
  for (const At& a : at) {
    Step(a.t - now);
    now = a.t;
    EXPECT_NEAR(x, a.x, 1e-5f) << "at " << a.t;
    EXPECT_NEAR(y, a.y, 1e-5f) << "at " << a.t;
  }
  EXPECT_EQ(passes, 2);
  // Playing backwards through the tween does not report its start again.
  EXPECT_EQ(starts, 1);
  EXPECT_FALSE(s.IsActive());
}

TEST_F(SequenceTest, RestartLoopsPutItemsBackAndRunCallbacksEachPass) {
  float x = 0;
  int calls = 0;
  Sequence s = Tweens::NewSequence();
  s.AppendCallback([&] { ++calls; }).Append(Line(&x, 2, 1)).SetLoops(3);
  Step(0.5f);
  EXPECT_FLOAT_EQ(x, 1);
  // 1.5 s is 0.5 into the second pass, which gives x = 1 again instead of carrying on from 2.
  Step(1.0f);  // into the second pass: x starts over from 0
  EXPECT_FLOAT_EQ(x, 1);
  EXPECT_EQ(calls, 2);
  // Far beyond the 3 s total, yet the callback runs just once more, for the third pass.
  Step(5.0f);
  EXPECT_EQ(x, 2);
  EXPECT_EQ(calls, 3);
}

TEST_F(SequenceTest, EaseAppliesToTheWholeTimeline) {
  float x = 0;
  Sequence s = Tweens::NewSequence();
  // InQuad turns time 0.5 into 0.25, and the linear item is then shown at that position.
  s.Append(Line(&x, 1, 1)).SetEase(Ease::InQuad);
  Step(0.5f);
  EXPECT_FLOAT_EQ(x, 0.25f);
}

TEST_F(SequenceTest, KillingTheSequenceKillsWhatItHolds) {
  float x = 0;
  int childKills = 0, childCompletes = 0;
  Tween child = Line(&x, 1, 1).OnKill([&] { ++childKills; }).OnComplete([&] { ++childCompletes; });
  Sequence s = Tweens::NewSequence();
  s.Append(child).AppendInterval(1);
  EXPECT_TRUE(child.IsNested());
  EXPECT_EQ(tweens.ActiveCount(), 1u);  // the sequence; the child is part of it

  LogCapture log;
  child.Kill();  // the sequence drives it
  EXPECT_TRUE(log.Contains(LogLevel::Warning, "inside a sequence"));
  EXPECT_TRUE(child.IsActive());

  Step(0.25f);
  // At 0.25 of 2 s, this runs the rest first, so x reaches 1 and the child completes before it is
  // killed.
  s.Kill(true);  // completion runs through the child too
  EXPECT_EQ(x, 1);
  EXPECT_EQ(childCompletes, 1);
  EXPECT_EQ(childKills, 1);
  EXPECT_FALSE(child.IsActive());
}

TEST_F(SequenceTest, KilledOrMovedFromItsOwnCallback) {
  float x = 0, y = 0;
  Sequence s = Tweens::NewSequence();
  // The single 3 s step would cover the whole timeline. The kill at 1 s has to stop it halfway
  // through that step.
  s.Append(Line(&x, 1, 1)).AppendCallback([&] { s.Kill(); }).Append(Line(&y, 1, 1));
  Step(3.0f);
  EXPECT_EQ(x, 1);
  EXPECT_EQ(y, 0);  // never reached
  EXPECT_FALSE(s.IsActive());

  // Completing from a callback runs the rest at once and completes once.
  float z = 0;
  int completes = 0;
  Sequence t = Tweens::NewSequence();
  // The callback sits at 0, so Complete() is called while the step is still running; the step must
  // not complete the sequence a second time.
  t.AppendCallback([&] { t.Complete(); }).Append(Line(&z, 1, 1)).OnComplete([&] { ++completes; });
  Step(0.1f);
  EXPECT_EQ(z, 1);
  EXPECT_EQ(completes, 1);
  EXPECT_FALSE(t.IsActive());
}

TEST_F(SequenceTest, ItemWhoseObjectIsDestroyedStandsStill) {
  GameObject& gone = engine.CreateObject("gone");
  float x = 0;
  Sequence s = Tweens::NewSequence();
  s.Append(Tweens::Scale(gone.transform(), 2.0f, 1.0f)).Join(Line(&x, 1, 1)).SetLink(gone);
  Step(0.5f);
  engine.DestroyImmediate(gone);
  Step(0.25f);
  EXPECT_FALSE(s.IsActive());  // linked to the object, so it goes too

  GameObject& other = engine.CreateObject("other");
  float y = 0;
  Sequence u = Tweens::NewSequence();
  // The scale tween keeps its place over [0, 1] although its object is gone, so y still runs over
  // [1, 2] and ends after four half-second steps.
  u.Append(Tweens::Scale(other.transform(), 2.0f, 1.0f)).Append(Line(&y, 1, 1));
  engine.DestroyImmediate(other);
  Step(0.5f, 4);
  EXPECT_EQ(y, 1);  // not linked: the rest plays on
  EXPECT_FALSE(u.IsActive());
}

TEST_F(SequenceTest, RefusesItemsItCannotHold) {
  LogCapture log;
  float x = 0;
  Sequence s = Tweens::NewSequence();
  s.Pause();  // a paused sequence does not start, so it still takes items
  Tween killed = Line(&x, 1, 1);
  killed.Kill();
  s.Append(killed);
  EXPECT_TRUE(log.Contains("gone"));

  s.Append(s);
  EXPECT_TRUE(log.Contains("cannot hold itself"));

  Tween running = Line(&x, 1, 1);
  // Starts `running`, which is what makes it unfit to append; `s` is paused and stays unstarted.
  Step(0.1f);
  s.Append(running);
  EXPECT_TRUE(log.Contains("already started"));
  EXPECT_TRUE(running.IsActive());
  EXPECT_FALSE(running.IsNested());

  Sequence other = Tweens::NewSequence();
  Tween shared = Line(&x, 1, 1);
  other.Append(shared);
  s.Append(shared);
  EXPECT_TRUE(log.Contains("already part of a sequence"));
  // Brings `other` to 2 s, the length `s` takes on when `other` is appended. The interval added
  // afterwards is refused, because `other` is nested by then.
  other.Append(Line(&x, 2, 1));
  s.Append(other);
  other.AppendInterval(1);
  EXPECT_TRUE(log.Contains("inside another sequence"));

  s.AppendInterval(-1);
  EXPECT_TRUE(log.Contains("not a time"));
  EXPECT_FLOAT_EQ(s.Duration(), 2.0f);  // only `other` made it in

  s.Play();
  Step(0.1f);
  s.AppendInterval(1);
  EXPECT_TRUE(log.Contains("after the sequence started"));
  EXPECT_FLOAT_EQ(s.Duration(), 2.0f);
}

TEST_F(SequenceTest, NestedSequencesAndEndlessItems) {
  float x = 0, y = 0;
  Sequence inner = Tweens::NewSequence();
  inner.Append(Line(&x, 1, 1)).Append(Line(&y, 1, 1));
  LogCapture log;
  Sequence outer = Tweens::NewSequence();
  // The endless item is cut to one pass with a warning, so the length is 0.5 + 2 + 1 = 3.5.
  outer.AppendInterval(0.5f).Append(inner).Append(Line(&x, 3, 1).SetLoops(-1));
  EXPECT_TRUE(log.Contains("loops forever"));
  EXPECT_FLOAT_EQ(outer.Duration(), 3.5f);
  // 2.0 is 1.5 into the inner sequence: x has finished and y is halfway.
  Step(2.0f);
  EXPECT_EQ(x, 1);
  EXPECT_FLOAT_EQ(y, 0.5f);
  Step(2.0f);
  EXPECT_EQ(x, 3);
  EXPECT_FALSE(outer.IsActive());
  EXPECT_FALSE(inner.IsActive());
}

TEST_F(SequenceTest, DelayedCallFiresOnceAndCanBeCancelled) {
  int fired = 0;
  Tweens::DelayedCall(0.5f, [&] { ++fired; });
  // Adds 10 rather than 1, so a call that escaped the kill would show up as 11.
  Tween cancelled = Tweens::DelayedCall(0.5f, [&] { fired += 10; });
  Step(0.25f);
  cancelled.Kill();
  Step(0.25f, 4);
  EXPECT_EQ(fired, 1);
}

}  // namespace
