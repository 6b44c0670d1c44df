/*
 * Covers how subscriptions are ended: by hand through a Disposable, in groups through a
 * CompositeDisposable, or with the object or component they were tied to by AddTo. Most tests
 * subscribe to a Subject, end the subscription one way and then ask the subject whether it still
 * has observers. Where a game object is the owner, a frame has to run after Destroy or UnloadScene
 * before the result is checked, as destruction is deferred.
 */
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "engine/core/engine.h"
#include "engine/rx/rx.h"

using namespace engine;
using namespace engine::rx;

namespace {

TEST(Disposable, ActionRunsOnceWhicheverCopyDisposes) {
  int runs = 0;
  Disposable a = Disposable::Create([&] { ++runs; });
  // Copies share one state: disposing either marks both as disposed, and the action is not run
  // again for the second.
  Disposable b = a;
  EXPECT_FALSE(b.IsDisposed());
  b.Dispose();
  a.Dispose();
  EXPECT_EQ(runs, 1);
  EXPECT_TRUE(a.IsDisposed());
  // An empty Disposable has nothing left to end, so it counts as disposed.
  EXPECT_TRUE(Disposable().IsDisposed());
}

TEST(CompositeDisposable, ClearDisposesAllAndStaysUsable) {
  Subject<int> s;
  CompositeDisposable list;
  int got = 0;
  AddTo(s.Subscribe([&](int) { ++got; }), list);
  AddTo(s.Subscribe([&](int) { ++got; }), list);
  s.OnNext(1);
  EXPECT_EQ(got, 2);
  EXPECT_EQ(list.Count(), 2u);
  list.Clear();
  s.OnNext(1);
  EXPECT_EQ(got, 2);
  EXPECT_FALSE(s.HasObservers());
  AddTo(s.Subscribe([&](int) { ++got; }), list);
  s.OnNext(1);
  // Up by one, not three: only the subscription added after Clear hears this value.
  EXPECT_EQ(got, 3);
}

TEST(CompositeDisposable, AddingToADisposedListDisposesAtOnce) {
  CompositeDisposable list;
  list.Dispose();
  int runs = 0;
  // Keeping the entry would leave it undisposed, as the list has already done its clean-up.
  list.Add(Disposable::Create([&] { ++runs; }));
  EXPECT_EQ(runs, 1);
  EXPECT_TRUE(list.IsDisposed());
}

TEST(CompositeDisposable, DestroyingTheListEndsItsSubscriptions) {
  Subject<int> s;
  {
    CompositeDisposable list;
    list.Add(s.Subscribe([](int) {}));
    EXPECT_TRUE(s.HasObservers());
  }
  EXPECT_FALSE(s.HasObservers());
}

TEST(CompositeDisposable, DisposalThatAddsAgainIsSafe) {
  CompositeDisposable list;
  int inner = 0;
  // The outer action adds to the list while that list is being disposed, so the list must already
  // count as disposed before it runs its entries.
  list.Add(Disposable::Create([&] { list.Add(Disposable::Create([&] { ++inner; })); }));
  list.Dispose();
  EXPECT_EQ(inner, 1);  // added to a disposed list, so disposed at once
}

TEST(CompositeDisposable, SubscriptionsThatEndedOnTheirOwnDoNotPileUp) {
  Subject<int> s;
  CompositeDisposable list;
  for (int i = 0; i < 1000; ++i) {
    list.Add(s.First().Subscribe([](int) {}));
    // Each value ends the subscription made just before it, because First takes a single one. The
    // list must drop such entries itself, or it would hold 1000 here.
    s.OnNext(i);
  }
  EXPECT_EQ(list.Count(), 0u);
  EXPECT_FALSE(s.HasObservers());
}

// A component that listens for as long as its object lives.
class Listener : public Component {
 public:
  explicit Listener(Subject<int>& s) : _s(s) {}
  void Awake() override {
    // The callback captures `this`, so the subscription must not outlive the component; tying it
    // to the component ensures that.
    AddTo(_s.Subscribe([this](int v) { got.push_back(v); }), *this);
  }
  std::vector<int> got;

 private:
  Subject<int>& _s;
};

TEST(AddTo, SubscriptionEndsWithItsObject) {
  // Declared before the engine and so destroyed after it, which keeps the reference held by the
  // listeners valid through teardown.
  Subject<int> s;
  Engine e;
  GameObject& obj = e.CreateObject("listener");
  Listener& l = obj.AddComponent<Listener>(s);
  s.OnNext(1);
  EXPECT_EQ(l.got, std::vector<int>{1});
  Destroy(obj);
  s.OnNext(2);  // destruction is deferred: the object still listens this step
  EXPECT_EQ(l.got, (std::vector<int>{1, 2}));
  e.Frame();
  EXPECT_FALSE(s.HasObservers());
  s.OnNext(3);  // would reach a destroyed component if the subscription had survived
}

TEST(AddTo, SubscriptionsOfAnUnloadedSceneEndWithIt) {
  Subject<int> s;
  Engine e;
  Scene& house = e.CreateScene("House");
  GameObject& root = house.CreateObject("root");
  GameObject& child = house.CreateObject("child", &root.transform());
  root.AddComponent<Listener>(s);
  child.AddComponent<Listener>(s);
  // Tied to the object directly, not through a component; AddTo hands the Disposable back, so its
  // state can be checked after the unload.
  Disposable plain = AddTo(s.Subscribe([](int) {}), child);
  EXPECT_EQ(s.ObserverCount(), 3u);
  e.UnloadScene(house);
  e.Frame();
  EXPECT_EQ(e.FindScene("House"), nullptr);
  EXPECT_FALSE(s.HasObservers());
  EXPECT_TRUE(plain.IsDisposed());
}

TEST(AddTo, DisposedFirstLeavesTheObjectAlone) {
  Subject<int> s;
  Engine e;
  GameObject& obj = e.CreateObject("obj");
  auto held = std::make_shared<int>(0);
  // Watches the callback's capture without keeping it alive, so it shows when the subscription's
  // closure has really been freed.
  std::weak_ptr<int> watch = held;
  AddTo(s.First().Subscribe([held](int) {}), obj);
  // From here on the closure holds the only reference.
  held.reset();
  s.OnNext(1);
  // The finished subscription is gone entirely, though its object lives on.
  EXPECT_TRUE(watch.expired());
  // Destroying the owner afterwards must cope with a subscription that has already ended.
  Destroy(obj);
  e.Frame();
}

TEST(AddTo, SubscriptionTiedToAComponentEndsWhenItGoesAlone) {
  Subject<int> s;
  Engine e;
  GameObject& obj = e.CreateObject("holder");
  Listener& doomed = obj.AddComponent<Listener>(s);
  // A second listener on the same object shows that the tie is to the single component and not to
  // the object as a whole.
  Listener& keeper = obj.AddComponent<Listener>(s);
  EXPECT_EQ(s.ObserverCount(), 2u);
  Destroy(doomed);
  e.Frame();
  EXPECT_EQ(s.ObserverCount(), 1u);
  s.OnNext(4);  // would reach the freed component if its subscription had survived
  EXPECT_EQ(keeper.got, std::vector<int>{4});
}

}  // namespace
