/*
 * Checks that a record broadcast on the process-wide bus reaches its subscribers at once, in the
 * order they subscribed, through one stream per static type. GetSubject makes a stream on first
 * request, and the stream then outlives scenes and engines; only subscriptions end, by Dispose or
 * with the component they are tied to. The callbacks write into locals of their test, so a
 * subscription must not be left to hear a broadcast after those locals are gone. The last tests
 * use the static Play helpers, which publish their records on the same bus.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/core/engine.h"
#include "engine/rx/rx.h"
#include "framework/event_bus.h"
#include "framework/game_events.h"

using namespace dusk;
using engine::rx::AddTo;
using engine::rx::Disposable;

namespace {

// The bus lives for the whole process, so each test publishes types of its own.
struct NeverAsked : Event {
  int value = 0;
};
// Shared by two tests. The one that counts streams needs to be the first in the process to ask for
// it.
struct Late : Event {};
struct Ordered : Event {
  int value = 0;
};
struct Concrete : Event {
  int value = 0;
};
struct Outer : Event {
  int value = 0;
};
struct Inner : Event {
  int value = 0;
};
struct SceneBound : Event {
  int value = 0;
};

TEST(EventBus, PublishingATypeNobodyAskedForMakesNoStream) {
  // Streams of earlier tests may still be there, so only the difference to this count means
  // something.
  const size_t before = EventBus::SubjectCount();
  // Must stay the only use of this type: a single GetSubject for it anywhere in the process would
  // make HasSubject true.
  EventBus::Broadcast(NeverAsked{.value = 1});
  EXPECT_FALSE(EventBus::HasSubject<NeverAsked>());
  EXPECT_EQ(EventBus::SubjectCount(), before);
}

TEST(EventBus, AskingForAStreamMakesOneAndAlwaysTheSame) {
  const size_t before = EventBus::SubjectCount();
  auto& first = EventBus::GetSubject<Late>();
  auto& again = EventBus::GetSubject<Late>();
  EXPECT_EQ(&first, &again);
  EXPECT_TRUE(EventBus::HasSubject<Late>());
  // Two requests, one new stream: the second call finds what the first one made.
  EXPECT_EQ(EventBus::SubjectCount(), before + 1);
}

TEST(EventBus, LateSubscriberDoesNotHearEarlierEvents) {
  int early = 0, late = 0;
  Disposable a = EventBus::GetSubject<Late>().Subscribe([&] { ++early; });
  EventBus::Broadcast(Late{});
  // Subscribes after the first broadcast and is not given it afterwards. The second broadcast
  // reaches both, which leaves early at 2 and late at 1.
  Disposable b = EventBus::GetSubject<Late>().Subscribe([&] { ++late; });
  EXPECT_EQ(early, 1);
  EXPECT_EQ(late, 0);
  EventBus::Broadcast(Late{});
  EXPECT_EQ(late, 1);
  // The stream goes on living after the test, while both callbacks refer to its locals.
  a.Dispose();
  b.Dispose();
}

TEST(EventBus, SubscribersAreCalledInOrderBeforeBroadcastReturns) {
  std::vector<std::string> log;
  engine::rx::CompositeDisposable subs;
  // The name is captured by value because the loop variable changes, the log by reference because
  // all three share it.
  for (const char* name : {"first", "second", "third"})
    subs.Add(EventBus::GetSubject<Ordered>().Subscribe([&log, name](const Ordered& e) {
      log.push_back(std::string(name) + ":" + std::to_string(e.value));
    }));
  EventBus::Broadcast(Ordered{.value = 4});
  EXPECT_EQ(log, (std::vector<std::string>{"first:4", "second:4", "third:4"}));
}

TEST(EventBus, TheKeyIsTheStaticTypeNamedAtTheCall) {
  std::vector<std::string> log;
  engine::rx::CompositeDisposable subs;
  subs.Add(EventBus::GetSubject<Event>().Subscribe([&](const Event&) { log.push_back("base"); }));
  subs.Add(EventBus::GetSubject<Concrete>().Subscribe(
      [&](const Concrete& e) { log.push_back("concrete:" + std::to_string(e.value)); }));
  const Concrete record{.value = 2};
  // The type is deduced from the argument, so this goes to Concrete's stream and the base
  // subscriber hears nothing.
  EventBus::Broadcast(record);
  EXPECT_EQ(log, std::vector<std::string>{"concrete:2"});
  log.clear();
  // Naming Event explicitly sends the same object to the base stream, and there alone.
  EventBus::Broadcast<Event>(record);
  EXPECT_EQ(log, std::vector<std::string>{"base"});
}

TEST(EventBus, EventsPublishedByASubscriberAreDeliveredAtOnceInside) {
  std::vector<std::string> log;
  engine::rx::CompositeDisposable subs;
  subs.Add(EventBus::GetSubject<Outer>().Subscribe([&](const Outer& e) {
    log.push_back("outer-a:" + std::to_string(e.value));
    EventBus::Broadcast(Inner{.value = e.value * 10});
    // Only value 1 publishes another Outer, so the nesting ends after one level.
    if (e.value == 1) EventBus::Broadcast(Outer{.value = 2});
  }));
  subs.Add(EventBus::GetSubject<Outer>().Subscribe(
      [&](const Outer& e) { log.push_back("outer-b:" + std::to_string(e.value)); }));
  subs.Add(EventBus::GetSubject<Inner>().Subscribe(
      [&](const Inner& e) { log.push_back("inner:" + std::to_string(e.value)); }));
  EventBus::Broadcast(Outer{.value = 1});
  // Outer 1 reaches subscriber a, whose Inner 10 is delivered on the spot. Its Outer 2 then runs
  // through a, Inner 20 and b before the first broadcast gets to go on, so b hears 2 before 1.
  EXPECT_EQ(log, (std::vector<std::string>{"outer-a:1", "inner:10", "outer-a:2", "inner:20",
                                           "outer-b:2", "outer-b:1"}));
}

// A house object listening to the bus for as long as it lives.
class HouseListener : public engine::Component {
 public:
  // The vector must outlive the component, which keeps a reference to it.
  explicit HouseListener(std::vector<int>& got) : _got(got) {}
  void Awake() override {
    // AddTo ends the subscription with this component; the callback captures this and must not run
    // after it.
    AddTo(EventBus::GetSubject<SceneBound>().Subscribe(
              [this](const SceneBound& e) { _got.push_back(e.value); }),
          *this);
  }

 private:
  std::vector<int>& _got;
};

TEST(EventBus, StreamsSurviveSceneLoadsButTheSceneSubscriptionsDoNot) {
  std::vector<int> got;
  // Declared outside the engine's block, like the vector, to compare the stream across houses and
  // after the engine's end.
  auto* stream = &EventBus::GetSubject<SceneBound>();
  {
    engine::Engine e;
    engine::Scene& house = e.CreateScene("House1");
    house.CreateObject("listener").AddComponent<HouseListener>(got);
    house.CreateObject("other").AddComponent<HouseListener>(got);
    EventBus::Broadcast(SceneBound{.value = 1});
    EXPECT_EQ(got, (std::vector<int>{1, 1}));

    e.UnloadScene(house);
    e.Frame();
    EXPECT_FALSE(stream->HasObservers());
    EventBus::Broadcast(SceneBound{.value = 2});  // would reach destroyed listeners otherwise
    EXPECT_EQ(got.size(), 2u);

    engine::Scene& next = e.CreateScene("House2");
    next.CreateObject("listener").AddComponent<HouseListener>(got);
    // Asking again after the unload gives the old stream, now without its old subscribers, so
    // value 3 arrives once.
    EXPECT_EQ(&EventBus::GetSubject<SceneBound>(), stream);
    EventBus::Broadcast(SceneBound{.value = 3});
    EXPECT_EQ(got, (std::vector<int>{1, 1, 3}));
  }
  // The engine's end destroyed the last house too.
  EXPECT_FALSE(stream->HasObservers());
}

TEST(EventBus, RecordsCarryTheirFields) {
  std::vector<MonsterMerged> merged;
  Disposable d = EventBus::GetSubject<MonsterMerged>().Subscribe(
      [&](const MonsterMerged& e) { merged.push_back(e); });
  EventBus::Broadcast(MonsterMerged{.monsterId = 1102, .monsterName = "Ghost (2)"});
  // Disposed before the ASSERT, which leaves the test at once on failure and would skip a later
  // Dispose.
  d.Dispose();
  ASSERT_EQ(merged.size(), 1u);
  EXPECT_EQ(merged[0].monsterId, 1102);
  EXPECT_EQ(merged[0].monsterName, "Ghost (2)");
}

TEST(PlayFX, PlayPublishesTheRequest) {
  engine::Engine e;
  engine::GameObject& parent = e.CreateObject("parent");
  std::vector<PlayFX> got;
  Disposable d =
      EventBus::GetSubject<PlayFX>().Subscribe([&](const PlayFX& x) { got.push_back(x); });
  PlayFX::Play(3, {1, 2, 3}, &parent.transform(), true);
  PlayFX::Play(4, {0, 0, 0}, nullptr, false);
  d.Dispose();
  ASSERT_EQ(got.size(), 2u);
  EXPECT_EQ(got[0].effectId, 3);
  EXPECT_EQ(got[0].position, engine::Vec3(1, 2, 3));
  EXPECT_EQ(got[0].parent, &parent.transform());
  EXPECT_TRUE(got[0].includeSFX);
  EXPECT_EQ(got[1].parent, nullptr);
  EXPECT_FALSE(got[1].includeSFX);
}

TEST(PlaySFX, ListFormPicksEveryIdOfTheListAndNothingElse) {
  // A fixed seed keeps the counts the same from run to run.
  engine::Random::InitState(1234);
  std::vector<int> counts(3, 0);
  int strays = 0;
  Disposable d = EventBus::GetSubject<PlaySFX>().Subscribe([&](const PlaySFX& s) {
    // The range check comes before the index is formed: ids 10 to 12 become 0 to 2, and others are
    // only counted as strays.
    if (s.sfxId >= 10 && s.sfxId <= 12)
      ++counts[static_cast<size_t>(s.sfxId - 10)];
    else
      ++strays;
  });
  const std::vector<int> ids = {10, 11, 12};
  for (int i = 0; i < 3000; ++i) PlaySFX::Play(ids, {0, 0, 0});
  d.Dispose();
  EXPECT_EQ(strays, 0);
  // 3000 draws over three ids give about 1000 each. The standard deviation is near 26, so a margin
  // of 120 allows for chance but not for a lopsided choice.
  for (int c : counts) EXPECT_NEAR(c, 1000, 120);
}

TEST(PlaySFX, SingleIdAndEmptyList) {
  std::vector<PlaySFX> got;
  Disposable d =
      EventBus::GetSubject<PlaySFX>().Subscribe([&](const PlaySFX& s) { got.push_back(s); });
  PlaySFX::Play(7, {4, 5, 6});
  engine::LogCapture capture;
  // An empty list has nothing to pick from: no record is published, only a warning is logged, and
  // got stays at one entry.
  PlaySFX::Play(std::span<const int>{}, {0, 0, 0});
  d.Dispose();
  ASSERT_EQ(got.size(), 1u);
  EXPECT_EQ(got[0].sfxId, 7);
  EXPECT_EQ(got[0].position, engine::Vec3(4, 5, 6));
  EXPECT_EQ(got[0].parent, nullptr);
  EXPECT_TRUE(capture.Contains(engine::LogLevel::Warning, "empty"));
}

}  // namespace
