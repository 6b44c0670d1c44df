/*
 * Checks when AutoSaver saves its registered objects, in what order, and when it flushes the store
 * afterwards. Fake objects and a fake store write into one shared journal, so a single list shows
 * both what was saved and where the flush fell. The tests move time on by calling Tick() with
 * chosen steps, so nothing waits on a real clock. Apart from the last test, they use savers of
 * their own instead of the shared instance, so no throttle carries over from one test to the next.
 */
#include "data/auto_saver.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace {

using dusk::AutoSaver;

// Everything that reached storage, in order: object names and "flush".
struct Journal {
  std::vector<std::string> lines;
};

class Saveable : public dusk::ISaveable {
 public:
  Saveable(Journal& journal, std::string name) : _journal(journal), _name(std::move(name)) {}
  // Notes the name before running the hook, so anything the hook causes comes later in the
  // journal.
  void Save() override {
    _journal.lines.push_back(_name);
    if (onSave) onSave();
  }
  std::function<void()> onSave;

 private:
  Journal& _journal;
  std::string _name;
};

class Store : public dusk::IFlushable {
 public:
  explicit Store(Journal& journal) : _journal(journal) {}
  void Flush() override { _journal.lines.push_back("flush"); }

 private:
  Journal& _journal;
};

class AutoSaverTest : public ::testing::Test {
 protected:
  AutoSaverTest() : a(journal, "a"), b(journal, "b"), c(journal, "c"), store(journal) {
    saver.SetFlushTarget(&store);
  }
  using Lines = std::vector<std::string>;

  // The journal comes first because the objects below keep references to it; the saver comes last,
  // so it is destroyed before the objects it was given pointers to.
  Journal journal;
  Saveable a, b, c;
  Store store;
  AutoSaver saver;
};

TEST_F(AutoSaverTest, SavesInRegistrationOrderThenFlushes) {
  // Registered as b, a, c so that neither alphabetical nor declaration order could pass by chance.
  saver.Register(&b);
  saver.Register(&a);
  saver.Register(&c);
  saver.SaveAll();
  EXPECT_EQ(journal.lines, (Lines{"b", "a", "c", "flush"}));
}

TEST_F(AutoSaverTest, SecondSaveWithinFiveSecondsIsIgnored) {
  saver.Register(&a);
  saver.SaveAll();
  EXPECT_FLOAT_EQ(saver.ThrottleTimer(), AutoSaver::SAVE_INTERVAL);
  // Four of the five seconds pass, so one is left and the next save is still refused.
  for (int frame = 0; frame < 4; ++frame) saver.Tick(1.0f);
  saver.SaveAll();
  EXPECT_EQ(journal.lines, (Lines{"a", "flush"}));

  // At exactly zero the throttle has run out.
  saver.Tick(1.0f);
  EXPECT_EQ(saver.ThrottleTimer(), 0.0f);
  saver.SaveAll();
  EXPECT_EQ(journal.lines, (Lines{"a", "flush", "a", "flush"}));
}

// A tick counts down only while the timer is not yet below zero. From 0 a tick of 0.25 gives
// -0.25, and the next changes nothing; after a save it runs 5, 2, -1 and stays at -1.
TEST_F(AutoSaverTest, TimerStopsCountingOnceBelowZero) {
  saver.Tick(0.25f);
  EXPECT_FLOAT_EQ(saver.ThrottleTimer(), -0.25f);
  saver.Tick(0.25f);
  EXPECT_FLOAT_EQ(saver.ThrottleTimer(), -0.25f);

  saver.SaveAll();
  saver.Tick(3.0f);
  EXPECT_FLOAT_EQ(saver.ThrottleTimer(), 2.0f);
  saver.Tick(3.0f);
  EXPECT_FLOAT_EQ(saver.ThrottleTimer(), -1.0f);
  saver.Tick(3.0f);
  EXPECT_FLOAT_EQ(saver.ThrottleTimer(), -1.0f);
}

TEST_F(AutoSaverTest, RemovedObjectsAreNotSavedAndDuplicatesSaveOnce) {
  saver.Register(&a);
  saver.Register(&b);
  saver.Register(&a);
  saver.Register(nullptr);
  saver.Remove(&b);
  saver.Remove(&c);  // never registered: nothing happens
  saver.SaveAll();
  EXPECT_EQ(journal.lines, (Lines{"a", "flush"}));
}

TEST_F(AutoSaverTest, ChangesMadeWhileSavingAreSafe) {
  saver.Register(&a);
  saver.Register(&b);
  // a's save removes b before its turn and brings in c, which waits for the next save.
  a.onSave = [&] {
    saver.Remove(&b);
    saver.Register(&c);
    saver.SaveAll();  // asking again from inside a save does nothing
  };
  // The saver is inside its loop while the list changes under it: b is skipped, c is not reached,
  // and the nested request adds neither a second save nor a second flush.
  saver.SaveAll();
  EXPECT_EQ(journal.lines, (Lines{"a", "flush"}));

  // Without clearing the hook, a would change the list again during the second save.
  a.onSave = nullptr;
  saver.Tick(AutoSaver::SAVE_INTERVAL);
  saver.SaveAll();
  EXPECT_EQ(journal.lines, (Lines{"a", "flush", "a", "c", "flush"}));
}

TEST_F(AutoSaverTest, SavesWithoutAFlushTarget) {
  saver.SetFlushTarget(nullptr);
  saver.Register(&a);
  saver.SaveAll();
  EXPECT_EQ(journal.lines, (Lines{"a"}));
}

TEST_F(AutoSaverTest, ApplicationEventsThatSave) {
  struct Case {
    const char* what;
    std::function<void(AutoSaver&)> event;
    bool saves;
  };
  const std::vector<Case> cases = {
      {"quit", [](AutoSaver& s) { s.OnApplicationQuit(); }, true},
      {"focus lost", [](AutoSaver& s) { s.OnApplicationFocus(false); }, true},
      {"focus gained", [](AutoSaver& s) { s.OnApplicationFocus(true); }, false},
      {"paused", [](AutoSaver& s) { s.OnApplicationPause(true); }, true},
      {"resumed", [](AutoSaver& s) { s.OnApplicationPause(false); }, false},
  };
  for (const Case& c : cases) {
    Journal events;
    Saveable saveable(events, "x");
    // Each case gets its own saver, as the throttle started by one event would swallow the next.
    // It has no flush target, so a save leaves just "x" in the journal.
    AutoSaver fresh;
    fresh.Register(&saveable);
    c.event(fresh);
    EXPECT_EQ(events.lines, c.saves ? Lines{"x"} : Lines{}) << c.what;
  }
}

TEST_F(AutoSaverTest, AnyStoreWithFlushCanBeTheTarget) {
  struct CountingStore {
    int flushes = 0;
    void Flush() { ++flushes; }
  } counting;
  // CountingStore has a Flush() but doesn't derive from IFlushable; the wrapper makes it usable as
  // a target and passes the call on to the original object, whose count is then read.
  dusk::FlushableRef<CountingStore> target(counting);
  saver.SetFlushTarget(&target);
  saver.SaveAll();
  EXPECT_EQ(counting.flushes, 1);
}

TEST(AutoSaverInstanceTest, OneSaverForTheProcess) {
  EXPECT_EQ(&AutoSaver::Instance(), &AutoSaver::Instance());
}

}  // namespace
