/*
 * Checks how the delay operators hold values back and deliver them from the engine's frame loop. A
 * test sends into a Subject, steps an Engine and looks at what the subscriber received and in
 * which frame. Delays count in frames, in scaled game time or in real time. The tests also cover
 * what becomes of pending values when the subscription is disposed, the engine is destroyed or no
 * engine exists.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/core/engine.h"
#include "engine/rx/rx.h"

using namespace engine;
using namespace engine::rx;

namespace {

// Runs frames until `done` holds, returning how many it took (or -1 past `limit`).
template <class F>
int FramesUntil(Engine& e, F done, int limit = 1000) {
  // The condition is tested only after a frame has run, so the smallest answer is 1, even if it
  // held beforehand.
  for (int frames = 1; frames <= limit; ++frames) {
    e.Frame();
    if (done()) return frames;
  }
  return -1;
}

TEST(DelayFrame, DeliversThatManyFramesLater) {
  for (int n : {0, 1, 3}) {
    SCOPED_TRACE(n);
    Engine e;
    e.Frame();
    Subject<int> s;
    std::vector<int> got;
    s.DelayFrame(n).Subscribe([&](int v) { got.push_back(v); });
    s.OnNext(1);
    EXPECT_TRUE(got.empty());  // never in the same call
    // A delay of 0 still takes one frame, like a delay of 1, hence the maximum; a delay of 3 takes
    // three.
    EXPECT_EQ(FramesUntil(e, [&] { return !got.empty(); }), std::max(n, 1));
  }
}

// Sends a single value from inside its first Update, when the rest of that frame is still to come.
class Emitter : public Component {
 public:
  Subject<int64_t>* subject = nullptr;
  void Update() override {
    if (!sent) subject->OnNext(gameObject().GetEngine().Time().frameCount);
    sent = true;
  }
  bool sent = false;
};

TEST(DelayFrame, ValueSentFromAnUpdateArrivesOnTheNextFrame) {
  Engine e;
  Subject<int64_t> s;
  std::vector<int64_t> deliveredOn;
  s.DelayFrame(1).Subscribe([&](int64_t) { deliveredOn.push_back(e.Time().frameCount); });
  e.CreateObject("emitter").AddComponent<Emitter>().subject = &s;
  e.Frame();
  // The value was sent in the middle of this frame, and the remainder of the frame must not count
  // as the delay.
  EXPECT_TRUE(deliveredOn.empty());
  e.Frame();
  EXPECT_EQ(deliveredOn, std::vector<int64_t>{e.Time().frameCount});
}

TEST(DelayFrame, KeepsOrderAndDelaysTheCompletion) {
  Engine e;
  Subject<int> s;
  std::vector<std::string> log;
  s.DelayFrame(2).Subscribe([&](int v) { log.push_back(std::to_string(v)); },
                            [&] { log.push_back("done"); });
  s.OnNext(1);
  e.Frame();
  // Sent after frame 1 and so due in frame 3, while the first value is due in frame 2. The
  // completion is delayed alike and must not overtake it.
  s.OnNext(2);
  s.OnCompleted();
  e.Frame();
  EXPECT_EQ(log, std::vector<std::string>{"1"});
  e.Frame();
  EXPECT_EQ(log, (std::vector<std::string>{"1", "2", "done"}));
}

TEST(DelayFrame, DisposingDropsWhatIsPending) {
  Engine e;
  Subject<int> s;
  std::vector<int> got;
  Disposable d = s.DelayFrame(2).Subscribe([&](int v) { got.push_back(v); });
  s.OnNext(1);
  e.Frame();
  d.Dispose();
  e.RunFrames(5);
  EXPECT_TRUE(got.empty());
  // The scheduler's entry is gone too, not merely ignored on arrival.
  EXPECT_EQ(e.Service<RxScheduler>().PendingCount(), 0u);
}

TEST(DelayFrame, SubscriberDisposingDuringADeliveryStopsTheRest) {
  Engine e;
  Subject<int> s;
  std::vector<int> got;
  // Declared ahead of the subscription so that the callback can capture it and dispose it from
  // within.
  Disposable d;
  d = s.DelayFrame(1).Subscribe([&](int v) {
    got.push_back(v);
    d.Dispose();
  });
  s.OnNext(1);
  // Due in the same frame as the first value, so it is already up for delivery when the callback
  // disposes the subscription.
  s.OnNext(2);
  e.RunFrames(3);
  EXPECT_EQ(got, std::vector<int>{1});
}

// A delay of one second on the given clock, with the frame in which it must arrive.
struct DelayCase {
  const char* name;
  float timeScale;
  TimeKind kind;
  int frames;  // at 60 frames per second
};

TEST(Delay, CountsOnTheChosenClock) {
  const std::vector<DelayCase> cases = {
      {"game time", 1.0f, TimeKind::Game, 60},
      {"game time, double speed", 2.0f, TimeKind::Game, 30},
      {"game time, sped up by the buff", 1.65f, TimeKind::Game, 37},
      {"real time ignores the scale", 2.0f, TimeKind::Real, 60},
  };
  for (const DelayCase& c : cases) {
    SCOPED_TRACE(c.name);
    Engine e;
    e.SetTimeScale(c.timeScale);
    Subject<Unit> s;
    bool arrived = false;
    s.Delay(1.0, c.kind).Subscribe([&] { arrived = true; });
    s.OnNext();
    // A frame at scale 1.65 adds 1.65/60 = 0.0275 seconds. After 36 frames that makes 0.99, so the
    // second is full only in frame 37.
    EXPECT_EQ(FramesUntil(e, [&] { return arrived; }), c.frames);
  }
}

TEST(Delay, PausedGameTimeHoldsGameDelaysOnly) {
  Engine e;
  e.SetTimeScale(0);
  Subject<Unit> s;
  bool game = false, real = false;
  s.Delay(0.5).Subscribe([&] { game = true; });
  s.Delay(0.5, TimeKind::Real).Subscribe([&] { real = true; });
  s.OnNext();
  e.RunFrames(120);
  EXPECT_FALSE(game);
  EXPECT_TRUE(real);
  e.SetTimeScale(1);
  // Half a second of game time is 30 frames; the extra one allows for rounding.
  e.RunFrames(31);
  EXPECT_TRUE(game);
}

TEST(Delay, DisposingDropsWhatIsPending) {
  Engine e;
  Subject<int> s;
  std::vector<int> got;
  Disposable d = s.Delay(0.1).Subscribe([&](int v) { got.push_back(v); });
  s.OnNext(1);
  d.Dispose();
  e.RunSeconds(1);
  EXPECT_TRUE(got.empty());
}

TEST(Delay, TimerFiresOnceThenCompletes) {
  Engine e;
  std::vector<std::string> log;
  Timer(0.5).Subscribe([&] { log.push_back("tick"); }, [&] { log.push_back("done"); });
  TimerFrame(2).Subscribe([&] { log.push_back("frame"); });
  e.RunFrames(2);
  EXPECT_EQ(log, std::vector<std::string>{"frame"});
  // Adds 30 frames to the two already run, enough for the timer to fire and then complete.
  e.RunSeconds(0.5);
  EXPECT_EQ(log, (std::vector<std::string>{"frame", "tick", "done"}));
}

TEST(Delay, PendingValuesDieWithTheirEngine) {
  Subject<int> s;  // outlives both engines, as the event bus does
  std::vector<int> got;
  s.DelayFrame(1).Subscribe([&](int v) { got.push_back(v); });
  {
    Engine first;
    // Left pending on purpose: the engine is destroyed before a frame could deliver it.
    s.OnNext(1);
  }
  Engine second;
  second.RunFrames(3);
  EXPECT_TRUE(got.empty());
  // The subscription itself outlived the first engine, and a new value is delayed by the engine
  // that is current when it is sent.
  s.OnNext(2);
  second.RunFrames(1);
  EXPECT_EQ(got, std::vector<int>{2});
}

TEST(Delay, WithoutAnEngineTheValueIsDroppedWithAnError) {
  // The test means something only if no earlier one left an engine behind.
  ASSERT_EQ(Engine::Current(), nullptr);
  LogCapture capture;
  Subject<int> s;
  s.DelayFrame(1).Subscribe([](int) {});
  s.OnNext(1);
  EXPECT_TRUE(capture.Contains(LogLevel::Error, "no engine"));
}

}  // namespace
