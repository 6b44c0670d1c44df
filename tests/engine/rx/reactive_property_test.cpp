/*
 * Checks a property that is a stored value and a stream at once: a subscriber hears the current
 * value during Subscribe, then later changes. Setting an equal value is silent unless notification
 * is forced. The tests also cover nested sets, disposal, and read-only views that outlast their
 * property.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/rx/rx.h"

using namespace engine::rx;

namespace {

TEST(ReactiveProperty, TellsTheCurrentValueThenEveryChange) {
  ReactiveProperty<int> p(3);
  std::vector<int> got;
  p.Subscribe([&](int v) { got.push_back(v); });
  p.SetValue(3);  // the same value: no news
  p.SetValue(4);
  p.SetValue(4);
  p.SetValue(2);
  EXPECT_EQ(got, (std::vector<int>{3, 4, 2}));
  EXPECT_EQ(p.Value(), 2);
}

TEST(ReactiveProperty, ForcedNotificationRepeatsAnUnchangedValue) {
  ReactiveProperty<std::string> p("a");
  std::vector<std::string> got;
  // Skip(1) swallows the "a" told at subscription, so both logged values come from the forced
  // calls.
  p.Skip(1).Subscribe([&](const std::string& v) { got.push_back(v); });
  p.SetValueAndForceNotify("a");
  p.SetValueAndForceNotify("a");
  EXPECT_EQ(got, (std::vector<std::string>{"a", "a"}));
}

TEST(ReactiveProperty, FirstTakesTheCurrentValueAndLetsGoAtOnce) {
  ReactiveProperty<int> p(8);
  std::vector<int> got;
  // The value arrives inside Subscribe, so First has finished before d is assigned.
  Disposable d = p.First().Subscribe([&](int v) { got.push_back(v); });
  EXPECT_EQ(got, std::vector<int>{8});
  EXPECT_TRUE(d.IsDisposed());
  EXPECT_FALSE(p.HasObservers());
}

TEST(ReactiveProperty, PairwiseSeesEachChange) {
  ReactiveProperty<int> p(0);
  std::vector<Pair<int>> got;
  p.Pairwise().Subscribe([&](const Pair<int>& x) { got.push_back(x); });
  p.SetValue(5);
  p.SetValue(7);
  // The 0 told at subscription is the first half of the first pair, so two changes give two pairs.
  EXPECT_EQ(got, (std::vector<Pair<int>>{{0, 5}, {5, 7}}));
}

TEST(ReactiveProperty, SubscriberSettingTheValueIsHeardByAllInOrder) {
  ReactiveProperty<int> p(0);
  std::vector<std::string> log;
  p.Subscribe([&](int v) {
    log.push_back("a" + std::to_string(v));
    if (v == 1) p.SetValue(2);  // a correction while the change is being told
  });
  p.Subscribe([&](int v) { log.push_back("b" + std::to_string(v)); });
  // Drops a0 and b0, which were told on subscribing.
  log.clear();
  p.SetValue(1);
  // b hears the nested change first, then the change it was due, each once.
  EXPECT_EQ(log, (std::vector<std::string>{"a1", "a2", "b2", "b1"}));
  // b was last told 1 while the property holds 2, so the latest delivery is not necessarily the
  // current value.
  EXPECT_EQ(p.Value(), 2);
}

TEST(ReadOnlyReactiveProperty, ViewsFollowTheirPropertyAndOutliveIt) {
  ReadOnlyReactiveProperty<int> view;
  EXPECT_EQ(view.Value(), 0);
  std::vector<int> got;
  {
    ReactiveProperty<int> p(1);
    view = p.AsReadOnly();
    view.Subscribe([&](int v) { got.push_back(v); });
    p.SetValue(9);
    EXPECT_EQ(view.Value(), 9);
  }
  EXPECT_EQ(got, (std::vector<int>{1, 9}));
  EXPECT_EQ(view.Value(), 9);
  bool done = false;
  // With the property gone, a new subscriber gets completion without the stored 9, so got keeps
  // its two entries.
  view.Subscribe([&](int) { got.push_back(-1); }, [&] { done = true; });
  EXPECT_TRUE(done);
  EXPECT_EQ(got.size(), 2u);
}

TEST(ReactiveProperty, DisposeCompletesSubscribers) {
  ReactiveProperty<int> p(1);
  bool done = false;
  Disposable d = p.Subscribe([](int) {}, [&] { done = true; });
  p.Dispose();
  EXPECT_TRUE(done);
  EXPECT_TRUE(d.IsDisposed());
  // Disposal ends the notifications, but the value can still be set and read.
  p.SetValue(2);
  EXPECT_EQ(p.Value(), 2);
}

}  // namespace
