/*
 * Exercises AsyncResult, a one-time outcome shared by its copies, first with plain listeners, then
 * with routines that await it, and last through RunAsync. Listeners are called inside the call
 * that settles the result, while a suspended routine goes on when the engine next runs a frame.
 * RunAsync starts a routine and gives back a result that settles when the routine delivers, ends
 * or is stopped. Tests with routines create an Engine first, since its frames drive them.
 */
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "engine/core/engine.h"
#include "engine/routine/routine_runner.h"

using namespace engine;

namespace {

// An empty component that serves as the owner of a routine.
class Host : public Component {};

TEST(AsyncResult, CompletesOnceAndTellsEveryListener) {
  AsyncResult<int> r;
  AsyncResult<int> copy = r;  // copies share one outcome
  std::vector<std::string> heard;
  r.OnCompleted(
      [&](const AsyncResult<int>& done) { heard.push_back(std::to_string(done.Value())); });
  copy.OnCompleted([&] { heard.push_back("plain"); });
  EXPECT_FALSE(r.IsDone());
  EXPECT_EQ(r.TryValue(), nullptr);

  // Both listeners run before this returns, in the order they were added, although one was added
  // through the copy.
  r.Complete(7);
  EXPECT_TRUE(copy.IsDone());
  EXPECT_TRUE(copy.Succeeded());
  EXPECT_EQ(copy.Value(), 7);
  EXPECT_EQ(heard, (std::vector<std::string>{"7", "plain"}));

  // Already done: a new listener hears at once.
  r.OnCompleted([&] { heard.push_back("late"); });
  EXPECT_EQ(heard.back(), "late");
}

// Whichever outcome comes first stands, for all four pairings: listeners are not called again, and
// the second attempt costs one warning.
TEST(AsyncResult, SecondOutcomeIsIgnoredWithAWarning) {
  struct Case {
    const char* name;
    bool firstFails;
    bool secondFails;
  };
  const Case cases[] = {{"complete twice", false, false},
                        {"fail after complete", false, true},
                        {"complete after fail", true, false},
                        {"fail twice", true, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    LogCapture logs;
    AsyncResult<std::string> r;
    int calls = 0;
    r.OnCompleted([&] { ++calls; });
    auto settle = [&](bool fail, const char* text) {
      if (fail)
        r.Fail(text);
      else
        r.Complete(text);
    };
    settle(c.firstFails, "first");
    settle(c.secondFails, "second");
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(r.Failed(), c.firstFails);
    EXPECT_EQ(c.firstFails ? r.Error() : r.Value(), "first");
    EXPECT_EQ(logs.Count(LogLevel::Warning), 1);
  }
}

// Value() neither waits nor throws: each of the two calls logs an error and returns 0, the default
// int. Reading Error() logs nothing.
TEST(AsyncResult, ValueOfAPendingOrFailedResultIsADefaultWithAnError) {
  LogCapture logs;
  AsyncResult<int> pending;
  EXPECT_EQ(pending.Value(), 0);
  AsyncResult<int> failed = AsyncResult<int>::FromError("no network");
  EXPECT_EQ(failed.Value(), 0);
  EXPECT_EQ(failed.Error(), "no network");
  EXPECT_EQ(logs.Count(LogLevel::Error), 2);
}

TEST(AsyncResult, ListenerMayDropTheLastOtherCopy) {
  std::optional<AsyncResult<int>> held{AsyncResult<int>{}};
  AsyncResult<int> producer = *held;
  int seen = 0;
  // The listener destroys the copy it was added through and then reads its argument, so that
  // argument has to stay valid without it. The producer still holds the shared outcome.
  held->OnCompleted([&](const AsyncResult<int>& r) {
    held.reset();
    seen = r.Value();
  });
  producer.Complete(3);
  EXPECT_EQ(seen, 3);
}

// ---------------------------------------------------------------- awaited from routines

Routine AwaitValue(AsyncResult<int> r, std::vector<std::string>& log) {
  // The result is taken by value, so the routine keeps its own copy while suspended; the log is a
  // reference and must outlive the routine.
  log.push_back("waiting");
  // If the result failed, the routine ends here and the "got" line is not written.
  int v = co_await r;
  log.push_back("got " + std::to_string(v) + " @" +
                std::to_string(Engine::Get().Time().frameCount));
}

// The body runs up to its co_await as soon as it is started. Three frames pass, the value arrives
// between frames, and the fourth resumes the routine, hence "@4".
TEST(AsyncResultInRoutines, RoutineGetsTheValueWhenItCompletesLater) {
  Engine e;
  AsyncResult<int> r;
  std::vector<std::string> log;
  RoutineHandle h = StartRoutine(AwaitValue(r, log));
  e.RunFrames(3);
  EXPECT_EQ(log, (std::vector<std::string>{"waiting"}));
  r.Complete(42);
  EXPECT_EQ(log.size(), 1u);  // goes on with the runner, not inside Complete
  e.Frame();
  EXPECT_EQ(log.back(), "got 42 @4");
  EXPECT_FALSE(h.IsRunning());
}

// The whole body runs inside StartRoutine, so the frame count is still 0.
TEST(AsyncResultInRoutines, DoneResultDoesNotSuspend) {
  Engine e;
  std::vector<std::string> log;
  StartRoutine(AwaitValue(AsyncResult<int>::FromValue(5), log));
  EXPECT_EQ(log.back(), "got 5 @0");
}

TEST(AsyncResultInRoutines, FailureEndsTheAwaitingRoutineAndItsRunAsync) {
  struct Case {
    const char* name;
    bool failEarly;  // already failed when awaited
  };
  for (const Case& c : {Case{"failed later", false}, Case{"failed before", true}}) {
    SCOPED_TRACE(c.name);
    Engine e;
    LogCapture logs;
    AsyncResult<int> r;
    if (c.failEarly) r.Fail("ad not loaded");
    std::vector<std::string> log;
    AsyncResult<void> run = RunAsync(AwaitValue(r, log));
    if (!c.failEarly) r.Fail("ad not loaded");
    e.Frame();
    EXPECT_EQ(log, (std::vector<std::string>{"waiting"}));
    EXPECT_TRUE(logs.Contains(LogLevel::Error, "ad not loaded"));
    ASSERT_TRUE(run.Failed());
    EXPECT_EQ(run.Error(), "ad not loaded");
  }
}

// Unlike awaiting the result directly, this wait also resumes on failure, so the code after it can
// look at the error.
TEST(AsyncResultInRoutines, WaitForCompletionLetsTheRoutineHandleFailure) {
  Engine e;
  AsyncResult<int> r;
  std::string outcome;
  auto body = [](AsyncResult<int> result, std::string& out) -> Routine {
    co_await WaitForCompletion(result);
    out = result.Failed() ? "failed: " + result.Error() : "ok";
  };
  StartRoutine(body(r, outcome));
  r.Fail("timeout");
  e.Frame();
  EXPECT_EQ(outcome, "failed: timeout");
}

TEST(AsyncResultInRoutines, RoutineStoppedWhileWaitingIgnoresTheLaterResult) {
  Engine e;
  GameObject& obj = e.CreateObject("Obj");
  AsyncResult<int> r;
  std::vector<std::string> log;
  StartRoutine(obj, AwaitValue(r, log));
  // Deactivating the owner stops the routine, so completing the result afterwards wakes nothing.
  obj.SetActive(false);
  r.Complete(1);
  e.RunFrames(2);
  EXPECT_EQ(log, (std::vector<std::string>{"waiting"}));
}

TEST(AsyncResultInRoutines, ChainOfResultsResolvesInOneFrame) {
  // A routine completing a result wakes the routine waiting on it in the same pass.
  Engine e;
  AsyncResult<void> first;
  AsyncResult<int> second;
  std::vector<std::string> log;
  auto relay = [](AsyncResult<void> in, AsyncResult<int> out) -> Routine {
    co_await in;
    out.Complete(9);
  };
  // Started before the relay it depends on, so it can finish in frame 1 only if the runner returns
  // to it after the relay has run.
  StartRoutine(AwaitValue(second, log));
  StartRoutine(relay(first, second));
  first.Complete();
  e.Frame();
  EXPECT_EQ(log.back(), "got 9 @1");
}

// ---------------------------------------------------------------- RunAsync

Routine Count(AsyncResult<int> out, int frames, bool give) {
  co_await WaitFrames(frames);
  // With give false the routine ends normally but leaves its result unsettled. Otherwise the value
  // shows the wait: 2 frames give 20, 4 give 40.
  if (give) out.Complete(frames * 10);
}

TEST(RunAsync, ValueRoutineCompletesItsResult) {
  Engine e;
  AsyncResult<int> r = RunAsync<int>([](AsyncResult<int> out) { return Count(out, 2, true); });
  EXPECT_FALSE(r.IsDone());
  e.RunFrames(2);
  ASSERT_TRUE(r.Succeeded());
  EXPECT_EQ(r.Value(), 20);
}

// Either way the caller gets a failure instead of waiting forever, and the error text tells the
// two causes apart.
TEST(RunAsync, EndingWithoutAResultFails) {
  struct Case {
    const char* name;
    bool stop;
    const char* error;
  };
  const Case cases[] = {
      {"finished without a value", false, "The routine finished without giving a result"},
      {"owner deactivated", true, "The routine was stopped before it finished"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Engine e;
    GameObject& obj = e.CreateObject("Obj");
    AsyncResult<int> r =
        RunAsync<int>(obj, [](AsyncResult<int> out) { return Count(out, 2, false); });
    if (c.stop) obj.SetActive(false);
    e.RunFrames(3);
    ASSERT_TRUE(r.Failed());
    EXPECT_EQ(r.Error(), c.error);
  }
}

TEST(RunAsync, VoidResultCompletesWhenTheRoutineEnds) {
  Engine e;
  Component& host = e.CreateObject("Obj").AddComponent<Host>();
  // The temporary lambda is gone after this statement. The routine can still use frames because
  // parameters are copied into the coroutine, whereas captures would stay in the lambda.
  AsyncResult<void> r =
      RunAsync(host, [](int frames) -> Routine { co_await WaitFrames(frames); }(3));
  int heard = 0;
  r.OnCompleted([&] { ++heard; });
  // Two of the three frames: the result must still be open here and settle on the next one.
  e.RunFrames(2);
  EXPECT_FALSE(r.IsDone());
  e.Frame();
  EXPECT_TRUE(r.Succeeded());
  EXPECT_EQ(heard, 1);
}

TEST(RunAsync, AwaitingARunAsyncFromAnotherRoutine) {
  Engine e;
  std::vector<std::string> log;
  AsyncResult<int> r = RunAsync<int>([](AsyncResult<int> out) { return Count(out, 4, true); });
  StartRoutine(AwaitValue(r, log));
  e.RunFrames(4);
  // The value is delivered in frame 4 and the waiting routine logs it in that same frame.
  EXPECT_EQ(log.back(), "got 40 @4");
}

}  // namespace
