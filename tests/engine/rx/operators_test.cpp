/*
 * Checks how stream operators pass values on, end, and let go of what they listen to. Many tests
 * build a chain on a Subject, push values by hand and compare what arrived with a literal list.
 * Delivery has to be synchronous, because the checks follow the pushes without any waiting.
 * Observer counts and weak pointers show whether a chain has detached, while sources written as
 * lambdas cover streams that have no subject behind them.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/rx/rx.h"

using namespace engine::rx;

namespace {

// Records what a stream delivers, as text, so a test reads as the sequence it expects.
template <class T>
struct Recorder {
  std::vector<std::string> log;
  // The handlers capture this, so the recorder must stay in place while a watched stream can still
  // deliver. Several streams may share one log, which then shows their calls in the order they
  // came.
  Disposable Watch(const Observable<T>& source) {
    return source.Subscribe([this](const T& v) { log.push_back(std::to_string(v)); },
                            [this] { log.push_back("done"); });
  }
};

TEST(First, DeliversTheFirstValueThenCompletesAndLetsGoOfTheSource) {
  Subject<int> s;
  Recorder<int> r;
  Disposable d = r.Watch(s.First());
  EXPECT_EQ(s.ObserverCount(), 1u);
  s.OnNext(5);
  s.OnNext(6);
  // done follows 5 although the subject itself never completed: First ends the stream by its own
  // doing, and 6 comes too late.
  EXPECT_EQ(r.log, (std::vector<std::string>{"5", "done"}));
  EXPECT_EQ(s.ObserverCount(), 0u);
  EXPECT_TRUE(d.IsDisposed());
}

TEST(First, DisposedBeforeTheValueHearsNothing) {
  Subject<int> s;
  Recorder<int> r;
  // Dispose has to be called explicitly. Dropping the handle leaves the subscription running,
  // which the next test relies on when it ignores the result of Watch.
  r.Watch(s.First()).Dispose();
  s.OnNext(5);
  EXPECT_TRUE(r.log.empty());
  EXPECT_EQ(s.ObserverCount(), 0u);
}

TEST(First, SourceCompletingWithoutAValueCompletesQuietly) {
  Subject<int> s;
  Recorder<int> r;
  r.Watch(s.First());
  s.OnCompleted();
  EXPECT_EQ(r.log, std::vector<std::string>{"done"});
}

TEST(First, ReentrantEmissionDuringTheFirstValueIsNotDeliveredAgain) {
  Subject<int> s;
  std::vector<int> got;
  s.First().Subscribe([&](int v) {
    got.push_back(v);
    // This push arrives while First is still handing over 1. If First closed only after the
    // handler returned, 2 would get through and push 3, and so on without end.
    s.OnNext(v + 1);
  });
  s.OnNext(1);
  EXPECT_EQ(got, std::vector<int>{1});
}

TEST(First, FireAndForgetSubscriptionLeavesNothingBehind) {
  Subject<int> s;
  // Once held is reset below, the copy inside the handler is the sole owner, so watch expires
  // exactly when the handler is destroyed.
  auto held = std::make_shared<int>(0);
  std::weak_ptr<int> watch = held;
  s.First().Subscribe([held](int v) { *held = v; });  // the handle is dropped on purpose
  held.reset();
  EXPECT_FALSE(watch.expired());  // the stream keeps the subscription alive
  s.OnNext(3);
  // The subject is still alive here, so the release must come from First ending after its value.
  EXPECT_TRUE(watch.expired());
}

// One count applied to both Take and Skip over the values 1, 2, 3. The expected logs divide the
// input between them: for 2, Take passes 1 and 2, Skip passes 3, and both finish with done.
struct CountCase {
  const char* name;
  int count;
  std::vector<std::string> take;
  std::vector<std::string> skip;
};

TEST(TakeAndSkip, CountTheValuesThatPass) {
  const std::vector<CountCase> cases = {
      {"zero", 0, {"done"}, {"1", "2", "3", "done"}},
      {"two", 2, {"1", "2", "done"}, {"3", "done"}},
      {"more than there are", 5, {"1", "2", "3", "done"}, {"done"}},
      {"negative", -1, {"done"}, {"1", "2", "3", "done"}},
  };
  for (const CountCase& c : cases) {
    SCOPED_TRACE(c.name);
    Subject<int> s;
    Recorder<int> take, skip;
    take.Watch(s.Take(c.count));
    skip.Watch(s.Skip(c.count));
    for (int v : {1, 2, 3}) s.OnNext(v);
    // With a count of 5 the three values never fill Take, so its done can only come from this
    // call. With a count of 2 the log must still hold a single done.
    s.OnCompleted();
    EXPECT_EQ(take.log, c.take);
    EXPECT_EQ(skip.log, c.skip);
  }
}

TEST(Operators, WhereAndSelectCompose) {
  Subject<int> s;
  std::vector<std::string> got;
  // Where tests the raw numbers and Select maps the survivors: of 1 to 5, 2 and 4 pass and become
  // #20 and #40.
  s.Where([](int v) { return v % 2 == 0; })
      .Select([](int v) { return "#" + std::to_string(v * 10); })
      .Subscribe([&](const std::string& v) { got.push_back(v); });
  for (int v = 1; v <= 5; ++v) s.OnNext(v);
  EXPECT_EQ(got, (std::vector<std::string>{"#20", "#40"}));
}

TEST(Operators, DisposingTheEndOfAChainUnsubscribesItsSource) {
  Subject<int> s;
  Disposable d =
      s.Where([](int) { return true; }).Select([](int v) { return v; }).Skip(1).Subscribe([](int) {
      });
  EXPECT_EQ(s.ObserverCount(), 1u);
  // The call has to travel back through Skip, Select and Where before the subject loses its one
  // observer.
  d.Dispose();
  EXPECT_EQ(s.ObserverCount(), 0u);
}

TEST(Pairwise, PairsEachValueWithTheOneBefore) {
  Subject<int> s;
  std::vector<Pair<int>> got;
  s.Pairwise().Subscribe([&](const Pair<int>& p) { got.push_back(p); });
  s.OnNext(1);
  EXPECT_TRUE(got.empty());
  s.OnNext(2);
  s.OnNext(5);
  // Neighbouring pairs overlap: 2 ends the first and starts the second, so three values give two
  // pairs.
  EXPECT_EQ(got, (std::vector<Pair<int>>{{1, 2}, {2, 5}}));
}

TEST(Merge, InterleavesSourcesAndCompletesWhenAllHave) {
  Subject<int> a, b, c;
  Recorder<int> r;
  Disposable d = r.Watch(Merge(a, b.AsObservable(), c));
  a.OnNext(1);
  b.OnNext(2);
  c.OnNext(3);
  a.OnNext(4);
  a.OnCompleted();
  b.OnCompleted();
  b.OnNext(9);  // after its completion: nothing
  c.OnNext(5);
  // Two of the three sources have completed, yet there is no done: the merge stays open for c.
  EXPECT_EQ(r.log, (std::vector<std::string>{"1", "2", "3", "4", "5"}));
  c.OnCompleted();
  EXPECT_EQ(r.log.back(), "done");
  EXPECT_TRUE(d.IsDisposed());
}

TEST(Merge, DisposingEndsEverySource) {
  Subject<int> a, b;
  Disposable d = Merge(a, b).Subscribe([](int) {});
  EXPECT_TRUE(a.HasObservers());
  EXPECT_TRUE(b.HasObservers());
  d.Dispose();
  EXPECT_FALSE(a.HasObservers());
  EXPECT_FALSE(b.HasObservers());
}

TEST(Merge, FirstOfAMergeLetsGoOfAllSources) {
  Subject<int> a, b;
  std::vector<int> got;
  Merge(a, b).First().Subscribe([&](int v) { got.push_back(v); });
  b.OnNext(7);
  // a has been silent so far, but its 8 must not arrive: the 7 from b ended First, which has to
  // detach the merge from both sources.
  a.OnNext(8);
  EXPECT_EQ(got, std::vector<int>{7});
  EXPECT_FALSE(a.HasObservers());
  EXPECT_FALSE(b.HasObservers());
}

TEST(Observable, ReturnAndEmptyDeliverAtSubscription) {
  Recorder<int> r;
  r.Watch(Observable<int>::Return(4));
  r.Watch(Observable<int>::Empty());
  r.Watch(Observable<int>::Never());
  // Two dones for three streams: Never adds nothing to the log.
  EXPECT_EQ(r.log, (std::vector<std::string>{"4", "done", "done"}));
}

TEST(Observable, EachSubscriptionOfAColdStreamRunsAfresh) {
  int subscriptions = 0;
  Observable<int> counted([&](const std::shared_ptr<Observer<int>>& o) {
    // The value goes out before the source has returned its Disposable, so First finishes while
    // the subscription is still being set up. The source never completes, so each done in the log
    // comes from First.
    o->OnNext(++subscriptions);
    return Disposable();
  });
  Observable<int> firstOfIt = counted.First();
  Recorder<int> r;
  r.Watch(firstOfIt);
  r.Watch(firstOfIt);
  EXPECT_EQ(r.log, (std::vector<std::string>{"1", "done", "2", "done"}));
}

TEST(Observable, AsUnitObservableSignalsEachValue) {
  Subject<int> s;
  int signals = 0;
  s.AsUnitObservable().Subscribe([&] { ++signals; });
  s.OnNext(1);
  s.OnNext(1);
  EXPECT_EQ(signals, 2);
}

TEST(Operators, ChainsDieWithTheSubjectTheyListenTo) {
  auto held = std::make_shared<int>(0);
  std::weak_ptr<int> watch = held;
  {
    Subject<int> s;
    // The handle is dropped, so the chain and its handler live on through the subject alone and
    // must go when the scope closes.
    s.Where([](int) { return true; }).Select([](int v) { return v; }).Subscribe([held](int) {});
    held.reset();
    EXPECT_FALSE(watch.expired());
  }
  EXPECT_TRUE(watch.expired());
}

TEST(Operators, CustomSourceIsCleanedUpWhenItsChainEnds) {
  int cleanups = 0;
  std::shared_ptr<Observer<int>> listener;
  Observable<int> custom([&](const std::shared_ptr<Observer<int>>& o) {
    listener = o;
    // listener is a strong reference to the observer, so the cleanup has to clear it or the source
    // would keep the ended chain alive.
    return Disposable::Create([&] {
      ++cleanups;
      listener.reset();
    });
  });
  Disposable d = custom.Where([](int v) { return v > 0; }).Subscribe([](int) {});
  d.Dispose();
  EXPECT_EQ(cleanups, 1);

  std::vector<int> got;
  custom.Where([](int v) { return v > 0; }).First().Subscribe([&](int v) { got.push_back(v); });
  listener->OnNext(0);
  // 0 was stopped by Where and left First waiting. 4 completes it, so the cleanup runs inside this
  // very call and resets the pointer the call was made through.
  listener->OnNext(4);
  EXPECT_EQ(got, std::vector<int>{4});
  EXPECT_EQ(cleanups, 2);
}

}  // namespace
