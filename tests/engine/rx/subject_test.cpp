/*
 * Pins down the delivery rules of a Subject: subscribers are called in the order they joined,
 * synchronously, inside OnNext. Much of the file changes the subject from within a handler, by
 * adding, disposing, emitting again or destroying the subject, and compares the exact call order
 * with a literal list. The rest covers completion, errors, the release of captured objects, and
 * delivery without heap allocation.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/core/log.h"
#include "engine/rx/rx.h"

using namespace engine::rx;

#include "alloc_probe.h"

namespace {

TEST(Subject, DeliversToSubscribersInSubscriptionOrder) {
  Subject<int> s;
  std::vector<std::string> log;
  s.Subscribe([&](int v) { log.push_back("a" + std::to_string(v)); });
  s.Subscribe([&](int v) { log.push_back("b" + std::to_string(v)); });
  s.Subscribe([&](int v) { log.push_back("c" + std::to_string(v)); });
  s.OnNext(1);
  s.OnNext(2);
  EXPECT_EQ(log, (std::vector<std::string>{"a1", "b1", "c1", "a2", "b2", "c2"}));
}

TEST(Subject, DisposedSubscriberHearsNothingMore) {
  Subject<int> s;
  std::vector<int> got;
  Disposable d = s.Subscribe([&](int v) { got.push_back(v); });
  s.OnNext(1);
  d.Dispose();
  d.Dispose();  // a second time changes nothing
  s.OnNext(2);
  EXPECT_EQ(got, std::vector<int>{1});
  EXPECT_TRUE(d.IsDisposed());
  EXPECT_FALSE(s.HasObservers());
}

TEST(Subject, SignalsTakeHandlersWithoutArguments) {
  Subject<Unit> s;
  int calls = 0;
  s.Subscribe([&] { ++calls; });
  s.OnNext();
  s.OnNext(Unit{});
  EXPECT_EQ(calls, 2);
}

TEST(Subject, SubscriberAddedDuringDeliveryWaitsForTheNextValue) {
  Subject<int> s;
  std::vector<std::string> log;
  bool added = false;
  s.Subscribe([&](int v) {
    log.push_back("a" + std::to_string(v));
    // Without the flag another subscriber would join on each value.
    if (!added) {
      added = true;
      s.Subscribe([&](int w) { log.push_back("late" + std::to_string(w)); });
    }
  });
  s.Subscribe([&](int v) { log.push_back("b" + std::to_string(v)); });
  s.OnNext(1);
  s.OnNext(2);
  // late misses 1, the value during which it joined, and then comes after b because it joined
  // last.
  EXPECT_EQ(log, (std::vector<std::string>{"a1", "b1", "a2", "b2", "late2"}));
}

TEST(Subject, SubscriberDisposedDuringDeliveryIsNotCalledLaterInIt) {
  Subject<int> s;
  std::vector<std::string> log;
  // Declared ahead of its subscription because the first handler, which is registered earlier,
  // captures it by reference.
  Disposable second;
  s.Subscribe([&](int v) {
    log.push_back("a" + std::to_string(v));
    second.Dispose();
  });
  second = s.Subscribe([&](int v) { log.push_back("b" + std::to_string(v)); });
  s.Subscribe([&](int v) { log.push_back("c" + std::to_string(v)); });
  s.OnNext(1);
  s.OnNext(2);
  // b was subscribed when the delivery of 1 began, yet it is skipped. c, which stands behind the
  // removed entry, must still be reached, and the repeated Dispose on 2 must do no harm.
  EXPECT_EQ(log, (std::vector<std::string>{"a1", "c1", "a2", "c2"}));
  EXPECT_EQ(s.ObserverCount(), 2u);
}

TEST(Subject, SubscriberMayDisposeItselfWhileCalled) {
  Subject<int> s;
  std::vector<int> got;
  Disposable self;
  // The handler uses self, which is assigned only when Subscribe returns. That works because a
  // Subject tells nothing at subscription, unlike a ReactiveProperty.
  self = s.Subscribe([&](int v) {
    got.push_back(v);
    self.Dispose();
  });
  s.OnNext(1);
  s.OnNext(2);
  EXPECT_EQ(got, std::vector<int>{1});
  EXPECT_FALSE(s.HasObservers());
}

TEST(Subject, NestedEmissionReachesEveryoneBeforeTheOuterOneGoesOn) {
  Subject<int> s;
  std::vector<std::string> log;
  s.Subscribe([&](int v) {
    log.push_back("a" + std::to_string(v));
    // The condition stops the recursion after one nested push.
    if (v == 1) s.OnNext(2);
  });
  s.Subscribe([&](int v) { log.push_back("b" + std::to_string(v)); });
  s.OnNext(1);
  // b hears 2 before 1: the inner OnNext runs through both subscribers before the outer one moves
  // on from a. Handlers therefore can't assume that values arrive in the order they were first
  // pushed.
  EXPECT_EQ(log, (std::vector<std::string>{"a1", "a2", "b2", "b1"}));
}

TEST(Subject, CompletionEndsTheStreamAndReachesLateSubscribers) {
  Subject<int> s;
  std::vector<std::string> log;
  Disposable d =
      s.Subscribe([&](int v) { log.push_back(std::to_string(v)); }, [&] { log.push_back("done"); });
  s.OnNext(1);
  s.OnCompleted();
  // Neither this value nor the second completion may reach the log.
  s.OnNext(2);
  s.OnCompleted();
  EXPECT_EQ(log, (std::vector<std::string>{"1", "done"}));
  EXPECT_TRUE(d.IsDisposed());
  EXPECT_TRUE(s.IsCompleted());

  bool lateDone = false;
  // Completion is told inside Subscribe, so the handle is already disposed when it comes back.
  Disposable late = s.Subscribe([&](int) { log.push_back("late"); }, [&] { lateDone = true; });
  EXPECT_TRUE(lateDone);
  EXPECT_TRUE(late.IsDisposed());
}

TEST(Subject, ErrorReachesTheHandlerOrTheLog) {
  Subject<int> handled;
  std::string message;
  handled.Subscribe([](int) {},
                    [&](std::exception_ptr e) {
                      // An exception_ptr gives no direct access to its exception, so the handler
                      // rethrows it to read the message.
                      try {
                        std::rethrow_exception(e);
                      } catch (const std::exception& ex) {
                        message = ex.what();
                      }
                    },
                    [] {});
  handled.OnError(std::make_exception_ptr(std::runtime_error("boom")));
  EXPECT_EQ(message, "boom");

  // The capture has to exist before the error is raised. The subscriber below has no error
  // handler, so the message is expected in the log instead.
  engine::LogCapture capture;
  Subject<int> unhandled;
  unhandled.Subscribe([](int) {});
  unhandled.OnError(std::make_exception_ptr(std::runtime_error("lost")));
  EXPECT_TRUE(capture.Contains(engine::LogLevel::Error, "lost"));
}

TEST(Subject, SubjectDestroyedByItsOwnSubscriberFinishesTheDeliverySafely) {
  auto s = std::make_unique<Subject<int>>();
  std::vector<std::string> log;
  s->Subscribe([&](int v) {
    log.push_back("a" + std::to_string(v));
    // Destroys the subject while its OnNext is still on the stack, so the rest of that delivery
    // must not depend on the subject object being alive.
    s.reset();
  });
  s->Subscribe([&](int v) { log.push_back("b" + std::to_string(v)); });
  s->OnNext(1);
  // The subject let its subscribers go when it went, so the second hears nothing.
  EXPECT_EQ(log, (std::vector<std::string>{"a1"}));
  EXPECT_EQ(s, nullptr);
}

TEST(Subject, ViewOutlivesTheSubjectAndThenOnlyCompletes) {
  Observable<int> view;
  std::vector<std::string> log;
  {
    Subject<int> s;
    view = s.AsObservable();
    view.Subscribe([&](int v) { log.push_back(std::to_string(v)); });
    s.OnNext(1);
  }
  bool done = false;
  // The view is still usable, but it treats the destroyed subject as completed: done is told at
  // once and the value handler is never called.
  view.Subscribe([&](int) { log.push_back("never"); }, [&] { done = true; });
  EXPECT_TRUE(done);
  EXPECT_EQ(log, std::vector<std::string>{"1"});
}

TEST(Subject, DisposingReleasesWhatTheSubscriberHeld) {
  Subject<int> s;
  auto held = std::make_shared<int>(7);
  std::weak_ptr<int> watch = held;
  Disposable d = s.Subscribe([held](int) {});
  held.reset();
  EXPECT_FALSE(watch.expired());
  // Both d and s are still alive afterwards, so the handler and its capture must be freed by
  // Dispose itself, not later with the handle or the subject.
  d.Dispose();
  EXPECT_TRUE(watch.expired());
}

TEST(Subject, OnNextDoesNotAllocate) {
  Subject<int> s;
  int sum = 0;
  for (int i = 0; i < 10; ++i) s.Subscribe([&sum](int v) { sum += v; });
  {
    AllocationProbe subscribing;  // the probe does see allocations
    // This eleventh subscriber is gone before the first value, so it adds nothing to sum.
    s.Subscribe([&sum](int v) { sum += v; }).Dispose();
    EXPECT_GT(subscribing.Count(), 0u);
  }
  // Runs one delivery outside the probe, so that any one-time setup is not counted. It adds 1 for
  // each of the ten subscribers.
  s.OnNext(1);  // warm
  AllocationProbe probe;
  for (int i = 0; i < 100; ++i) s.OnNext(i);
  EXPECT_EQ(probe.Count(), 0u);
  // The warm-up gives 10, and 0 to 99 add up to 4950 for each of ten subscribers: 49510 in all.
  // The sum shows that the measured deliveries really took place.
  EXPECT_EQ(sum, 10 + 10 * 4950);
}

}  // namespace
