/*
 * Drives coroutine routines through an Engine that the tests advance frame by frame, checking when
 * each wait ends, what stops a routine and how nested routines hand control back. Small coroutine
 * bodies write into logs and counters that the test owns and passes by reference, so these must
 * stay valid while a routine can still run. A Sentinel local in a body shows when its frame is
 * torn down. The order matters in each test: StartRoutine runs the body up to its first wait, and
 * only later calls to Frame or RunFrames carry it further.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

#include "engine/core/engine.h"
#include "engine/routine/routine_runner.h"

using namespace engine;

namespace {

// Counts how often a routine frame was torn down, through the destructor of a local.
struct Sentinel {
  // Points at a counter in the test, which must still exist when the frame goes, even if that
  // happens in the engine's teardown.
  int* destroyed;
  ~Sentinel() { ++*destroyed; }
};

// Has no behaviour of its own; it serves as an owner for routines that belong to a component
// rather than to its object.
class Host : public Component {};

// Counts its own Update calls so a test can see what the routine saw at each one.
class Ticker : public Component {
 public:
  void Update() override { ++updates; }
  int updates = 0;
};

// Each wait counts from the frame in which the last one ended, so the logged numbers are `frames`
// apart: from frame 0, three waits of two frames log 2, 4 and 6.
Routine RecordFrames(std::vector<int64_t>& log, int times, int64_t frames) {
  for (int i = 0; i < times; ++i) {
    co_await WaitFrames(frames);
    log.push_back(Engine::Get().Time().frameCount);
  }
}

// Notes its start, then one line in each of the next two frames.
Routine Steps(std::vector<std::string>& log, int& destroyed, std::string name) {
  // First local of the body, so it is built as soon as the code runs and destroyed with the frame,
  // whether the routine finishes, throws or is stopped.
  Sentinel s{&destroyed};
  log.push_back(name + ":start");
  co_await NextFrame();
  // `name` was taken by value, so the coroutine frame holds its own copy and it is still valid
  // after a wait, when the caller's temporary is long gone.
  log.push_back(name + ":1");
  co_await NextFrame();
  log.push_back(name + ":2");
}

Routine Inner(std::vector<std::string>& log, int& destroyed, int frames) {
  Sentinel s{&destroyed};
  log.push_back("inner:start");
  // With 0 frames this does not suspend, so the whole body then runs in one go.
  co_await WaitFrames(frames);
  log.push_back("inner:end");
}

Routine Outer(std::vector<std::string>& log, int& destroyed, int frames) {
  Sentinel s{&destroyed};
  log.push_back("outer:start");
  // Awaiting a Routine runs it as part of this one; the next line is reached only once the inner
  // body has ended.
  co_await Inner(log, destroyed, frames);
  // The frame number goes into the log to show that the outer goes on in the very frame the inner
  // ended, not one later.
  log.push_back("outer:after inner @" + std::to_string(Engine::Get().Time().frameCount));
  co_await NextFrame();
  log.push_back("outer:end");
}

// ---------------------------------------------------------------- waits

TEST(RoutineWaits, FirstRunIsSynchronousUpToTheFirstWait) {
  Engine e;
  std::vector<std::string> log;
  int destroyed = 0;
  RoutineHandle h = StartRoutine(Steps(log, destroyed, "a"));
  EXPECT_EQ(log, (std::vector<std::string>{"a:start"}));
  EXPECT_TRUE(h.IsRunning());
  // Frame 1 ends the first wait and frame 2 the second. After that the body runs off its end,
  // which tears down the frame and leaves the runner with nothing to count.
  e.Frame();
  EXPECT_EQ(log.back(), "a:1");
  e.Frame();
  EXPECT_EQ(log.back(), "a:2");
  EXPECT_FALSE(h.IsRunning());
  EXPECT_EQ(destroyed, 1);
  EXPECT_EQ(e.Service<RoutineRunner>().RunningCount(), 0u);
}

TEST(RoutineWaits, FramesCountFromTheFrameTheWaitBegan) {
  Engine e;
  std::vector<int64_t> outside, inside;
  StartRoutine(RecordFrames(outside, 3, 2));  // before any frame: frameCount 0
  // Brings the clock to frame 2, so that the component added below sees its first Update in frame
  // 3.
  e.RunFrames(2);
  // Started during frame 3's Update by a component: one frame later is frame 4.
  struct Starter : Component {
    std::vector<int64_t>* log;
    // Update runs every frame, so the check on the frame number keeps this to a single start.
    void Update() override {
      if (gameObject().GetEngine().Time().frameCount == 3)
        StartRoutine(*this, RecordFrames(*log, 2, 1));
    }
  };
  auto& starter = e.CreateObject("S").AddComponent<Starter>();
  starter.log = &inside;
  // Runs frames 3 to 10, enough for both routines to finish.
  e.RunFrames(8);
  EXPECT_EQ(outside, (std::vector<int64_t>{2, 4, 6}));
  // Started in frame 3, the two waits of one frame end in 4 and 5. Had the runner's pass in frame
  // 3 counted, the log would begin with 3.
  EXPECT_EQ(inside, (std::vector<int64_t>{4, 5}));
}

TEST(RoutineWaits, ZeroFramesAndHeldConditionsDoNotSuspend) {
  Engine e;
  std::vector<std::string> log;
  // The log comes in as a parameter, not a capture: a coroutine frame keeps its parameters, while
  // the captures of a lambda stay in the closure object and are lost with it.
  auto body = [](std::vector<std::string>& out) -> Routine {
    co_await WaitFrames(0);
    out.push_back("frames");
    co_await WaitFixedSteps(0);
    out.push_back("steps");
    co_await WaitUntil([] { return true; });
    out.push_back("until");
    co_await WaitWhile([] { return false; });
    out.push_back("while");
  };
  RoutineHandle h = StartRoutine(body(log));
  // No frame has been run, so all four waits must have been passed inside StartRoutine.
  EXPECT_EQ(log, (std::vector<std::string>{"frames", "steps", "until", "while"}));
  EXPECT_FALSE(h.IsRunning());
}

// One wait and the clock it is measured on. With `realtime` false the wait follows scaled time, so
// at half speed 0.25 seconds take 0.5 real ones.
struct TimedCase {
  const char* name;
  bool realtime;
  float timeScale;
  float seconds;
  bool resumes;  // within two seconds of real time
};

// Reports the clock on which the wait ended and the length of that frame's step on the same clock.
// Their difference is the clock one frame earlier, which lets the test show that the wait did not
// end late.
Routine WaitTimed(bool realtime, float seconds, double& resumedAt, double& stepAt) {
  // Kept as a reference, so the reads after the wait see the clock of the resuming frame.
  const TimeState& t = Engine::Get().Time();
  if (realtime)
    co_await WaitForSecondsRealtime(seconds);
  else
    co_await WaitForSeconds(seconds);
  resumedAt = realtime ? t.unscaledTime : t.time;
  stepAt = realtime ? t.unscaledDeltaTime : t.deltaTime;
}

TEST(RoutineWaits, SecondsFollowTheTimeScaleAndRealtimeDoesNot) {
  const TimedCase cases[] = {
      {"game time", false, 1.0f, 0.5f, true},
      {"game time, speed buff", false, 1.65f, 0.5f, true},
      {"game time, half speed", false, 0.5f, 0.25f, true},
      {"game time, paused", false, 0.0f, 0.1f, false},
      {"real time", true, 1.0f, 0.5f, true},
      {"real time, speed buff", true, 1.65f, 0.5f, true},
      {"real time, paused", true, 0.0f, 0.5f, true},
  };
  for (const TimedCase& c : cases) {
    SCOPED_TRACE(c.name);
    Engine e;
    e.SetTimeScale(c.timeScale);
    e.RunFrames(3);  // start from a clock that is not at zero
    const double start = c.realtime ? e.Time().unscaledTime : e.Time().time;
    double resumedAt = -1, stepAt = 0;
    StartRoutine(WaitTimed(c.realtime, c.seconds, resumedAt, stepAt));
    e.RunFrames(120);
    if (!c.resumes) {
      // Still the starting value, as the body never got past its wait.
      EXPECT_EQ(resumedAt, -1);
      continue;
    }
    // It went on in the first frame at which the time had passed, not a frame later.
    ASSERT_GE(resumedAt, 0);
    // The small margin absorbs rounding in the summed frame times.
    EXPECT_GE(resumedAt + 1e-9, start + c.seconds);
    // One step earlier the wait was not yet due, so no earlier frame could have ended it and this
    // one is the first.
    EXPECT_LT(resumedAt - stepAt, start + c.seconds);
  }
}

// Waits that are over almost as soon as they begin: a zero or negative time, or a condition that
// comes true right after the wait started.
enum class ShortWait { Seconds, Realtime, Until, While };

Routine WaitShort(ShortWait kind, bool& flag, int64_t& resumedFrame) {
  switch (kind) {
    case ShortWait::Seconds:
      co_await WaitForSeconds(0.0f);
      break;
    case ShortWait::Realtime:
      // A negative time counts as already passed, yet the wait still lasts until the next frame.
      co_await WaitForSecondsRealtime(-1.0f);
      break;
    case ShortWait::Until:
      // The lambda refers to `flag` through the coroutine frame, which stays in place as long as
      // the wait does.
      co_await WaitUntil([&] { return flag; });
      break;
    case ShortWait::While:
      co_await WaitWhile([&] { return !flag; });
      break;
  }
  resumedFrame = Engine::Get().Time().frameCount;
}

// Started from a component's Update, the runner's pass of the same frame is still to come.
class ShortWaitStarter : public Component {
 public:
  ShortWait kind = ShortWait::Seconds;
  bool flag = false;
  int64_t resumedFrame = -1;
  void Update() override {
    // Starts the routine once, in frame 2, so that any resume in that same frame would be recorded
    // as 2.
    if (gameObject().GetEngine().Time().frameCount != 2) return;
    // The flag is still false here, so both condition waits really suspend. Were it set before
    // this line, they would go straight through and resumedFrame would be 2.
    StartRoutine(*this, WaitShort(kind, flag, resumedFrame));
    flag = true;  // the condition holds from now on
  }
};

TEST(RoutineWaits, TimedAndConditionWaitsNeverEndInTheFrameTheyBegan) {
  for (ShortWait kind :
       {ShortWait::Seconds, ShortWait::Realtime, ShortWait::Until, ShortWait::While}) {
    SCOPED_TRACE(static_cast<int>(kind));
    Engine e;
    auto& starter = e.CreateObject("S").AddComponent<ShortWaitStarter>();
    starter.kind = kind;
    e.RunFrames(2);
    // Frame 2 is complete, including the runner's pass after the flag was set, and the routine
    // must still be waiting.
    EXPECT_EQ(starter.resumedFrame, -1);
    e.Frame();
    EXPECT_EQ(starter.resumedFrame, 3);
  }
}

// One entry for each kind of wait, to see which of them depend on game time.
enum class AnyWait { Frames, Seconds, Realtime, FixedSteps, Until };

// Makes a single wait of the chosen kind and then raises the flag; each of them is short enough to
// end within 30 frames at normal speed.
Routine WaitOnce(AnyWait kind, bool& resumed) {
  switch (kind) {
    case AnyWait::Frames:
      co_await WaitFrames(5);
      break;
    case AnyWait::Seconds:
      co_await WaitForSeconds(0.1f);
      break;
    case AnyWait::Realtime:
      co_await WaitForSecondsRealtime(0.1f);
      break;
    case AnyWait::FixedSteps:
      co_await WaitFixedSteps(1);
      break;
    case AnyWait::Until:
      // Frames are still counted at time scale 0, so this comes true in frame 6 even while the
      // game is paused.
      co_await WaitUntil([] { return Engine::Get().Time().frameCount > 5; });
      break;
  }
  resumed = true;
}

TEST(RoutineWaits, PausedGameHoldsGameTimeWaitsOnly) {
  struct Case {
    const char* name;
    AnyWait kind;
    bool resumesWhilePaused;
  };
  const Case cases[] = {
      {"frames", AnyWait::Frames, true},         {"game seconds", AnyWait::Seconds, false},
      {"real seconds", AnyWait::Realtime, true}, {"physics steps", AnyWait::FixedSteps, false},
      {"condition", AnyWait::Until, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Engine e;
    // Paused before the routine starts, so no game time or physics step passes during the first 30
    // frames.
    e.SetTimeScale(0.0f);
    bool resumed = false;
    StartRoutine(WaitOnce(c.kind, resumed));
    e.RunFrames(30);
    EXPECT_EQ(resumed, c.resumesWhilePaused);
    // Letting time run again must release the waits that were held, which shows they were only
    // delayed and not lost.
    e.SetTimeScale(1.0f);
    e.RunFrames(30);
    EXPECT_TRUE(resumed);
  }
}

// Notes the step number and whether the resume came from inside a physics step, once for each step
// waited for.
Routine CountSteps(std::vector<int64_t>& steps, std::vector<bool>& inStep, int times) {
  const TimeState& t = Engine::Get().Time();
  for (int i = 0; i < times; ++i) {
    co_await WaitFixedSteps(1);
    steps.push_back(t.fixedStepCount);
    inStep.push_back(t.inFixedStep);
  }
}

TEST(RoutineWaits, FixedStepsResumeInsideEveryPhysicsStep) {
  for (float scale : {1.0f, 1.65f}) {
    SCOPED_TRACE(scale);
    Engine e;
    e.SetTimeScale(scale);
    std::vector<int64_t> steps;
    std::vector<bool> inStep;
    // The limit of 1000 has to exceed the steps run in 60 frames; if the loop ran out first, the
    // log would be shorter than fixedStepCount.
    StartRoutine(CountSteps(steps, inStep, 1000));
    e.RunFrames(60);
    // One resume per physics step, none skipped or doubled; the speed buff runs more of them.
    ASSERT_EQ(static_cast<int64_t>(steps.size()), e.Time().fixedStepCount);
    // The first resume sees a count of 0, so the engine raises the count only after the routines
    // of that step have run. Entry i therefore holds i.
    for (size_t i = 0; i < steps.size(); ++i) EXPECT_EQ(steps[i], static_cast<int64_t>(i));
    for (bool b : inStep) EXPECT_TRUE(b);
  }
}

TEST(RoutineWaits, FixedStepWaitFromAStepResumesInTheNextStep) {
  Engine e;
  struct Mover : Component {
    std::vector<int64_t> seen;
    bool started = false;
    static Routine Move(Mover& m) {
      for (int i = 0; i < 3; ++i) {
        // The first entry is made inside FixedUpdate itself, as the body runs at once when
        // started; the later ones follow a wait.
        m.seen.push_back(Engine::Get().Time().fixedStepCount);
        co_await WaitFixedSteps(2);
      }
    }
    void FixedUpdate() override {
      // FixedUpdate runs in every physics step, so without this flag each step would start another
      // routine writing to the same list.
      if (!started) {
        started = true;
        StartRoutine(*this, Move(*this));
      }
    }
  };
  auto& m = e.CreateObject("M").AddComponent<Mover>();
  e.RunFrames(30);
  ASSERT_EQ(m.seen.size(), 3u);
  // Compares distances instead of absolute step numbers. If the step that began the wait were
  // counted as one of the two, the distance would be 1.
  EXPECT_EQ(m.seen[1] - m.seen[0], 2);
  EXPECT_EQ(m.seen[2] - m.seen[1], 2);
}

TEST(RoutineWaits, ConditionsAreCheckedOncePerFrame) {
  Engine e;
  bool open = false;
  int checks = 0;
  std::vector<int64_t> log;
  auto body = [](bool& gate, int& n, std::vector<int64_t>& out) -> Routine {
    co_await WaitUntil([&] {
      // Counts the calls of the condition, the one made when the wait begins as well as those of
      // the runner.
      ++n;
      return gate;
    });
    out.push_back(Engine::Get().Time().frameCount);
    co_await WaitWhile([&] { return gate; });
    out.push_back(Engine::Get().Time().frameCount);
  };
  StartRoutine(body(open, checks, log));
  EXPECT_EQ(checks, 1);  // looked at once when the wait began
  e.RunFrames(4);
  // One check at the start and one in each of the four frames make 5.
  EXPECT_EQ(checks, 5);
  open = true;
  // The open gate ends the first wait here, and the second then begins with its condition true, so
  // it holds through frames 6 and 7.
  e.Frame();  // frame 5
  e.RunFrames(2);
  open = false;
  e.Frame();  // frame 8
  EXPECT_EQ(log, (std::vector<int64_t>{5, 8}));
}

// ---------------------------------------------------------------- ownership

enum class OwnerEnd {
  DestroyObject,
  DeactivateObject,
  DeactivateParent,
  DestroyComponent,
  StopAll
};

// One way to end an owner, paired with the kind of owner the routine was started on.
struct OwnerCase {
  const char* name;
  OwnerEnd how;
  bool ownedByComponent;
};

TEST(RoutineOwnership, RoutineEndsWithItsOwner) {
  const OwnerCase cases[] = {
      {"object destroyed", OwnerEnd::DestroyObject, false},
      {"object deactivated", OwnerEnd::DeactivateObject, false},
      {"parent deactivated", OwnerEnd::DeactivateParent, false},
      {"stop all on object", OwnerEnd::StopAll, false},
      {"component's object destroyed", OwnerEnd::DestroyObject, true},
      {"component's object deactivated", OwnerEnd::DeactivateObject, true},
      {"component destroyed alone", OwnerEnd::DestroyComponent, true},
      {"stop all on object with component routine", OwnerEnd::StopAll, true},
  };
  for (const OwnerCase& c : cases) {
    SCOPED_TRACE(c.name);
    Engine e;
    GameObject& parent = e.CreateObject("Parent");
    // Being a child of Parent, the object becomes inactive when the parent does, though its own
    // SetActive is not called.
    GameObject& obj = e.CreateObject("Obj", &parent.transform());
    Host& host = obj.AddComponent<Host>();
    std::vector<std::string> log;
    int destroyed = 0;
    RoutineHandle h = c.ownedByComponent ? StartRoutine(host, Steps(log, destroyed, "r"))
                                         : StartRoutine(obj, Steps(log, destroyed, "r"));
    ASSERT_TRUE(h.IsRunning());
    switch (c.how) {
      case OwnerEnd::DestroyObject:
        Destroy(obj);
        break;
      case OwnerEnd::DeactivateObject:
        obj.SetActive(false);
        break;
      case OwnerEnd::DeactivateParent:
        parent.SetActive(false);
        break;
      case OwnerEnd::DestroyComponent:
        // The object stays alive, so only a routine started on the component can end here; the
        // table therefore pairs this way with component ownership alone.
        Destroy(host);
        break;
      case OwnerEnd::StopAll:
        // Called on an object, this also reaches routines owned by its components, as the last
        // case shows.
        StopAllRoutines(obj);
        break;
    }
    // Steps would need just two frames to finish, so a routine that survived its owner would have
    // added to the log by now.
    e.RunFrames(3);
    EXPECT_EQ(log, (std::vector<std::string>{"r:start"}));  // no more of its code ran
    EXPECT_EQ(destroyed, 1);                                // and its frame is gone
    EXPECT_FALSE(h.IsRunning());
    EXPECT_EQ(e.Service<RoutineRunner>().RunningCount(), 0u);
  }
}

TEST(RoutineOwnership, DeactivationStopsAtOnceAndReactivationDoesNotRestart) {
  Engine e;
  GameObject& obj = e.CreateObject("Obj");
  std::vector<std::string> log;
  int destroyed = 0;
  StartRoutine(obj, Steps(log, destroyed, "r"));
  // The frame is torn down inside this call, unlike with Destroy, which only marks its target.
  obj.SetActive(false);
  EXPECT_EQ(destroyed, 1);  // before any further frame
  obj.SetActive(true);
  e.RunFrames(3);
  EXPECT_EQ(log.size(), 1u);
}

TEST(RoutineOwnership, DisablingTheComponentKeepsItsRoutines) {
  Engine e;
  Host& host = e.CreateObject("Obj").AddComponent<Host>();
  std::vector<std::string> log;
  int destroyed = 0;
  StartRoutine(host, Steps(log, destroyed, "r"));
  // Switching a component off is not the same as deactivating its object: the object stays active,
  // and the routine runs to its end.
  host.SetEnabled(false);
  e.RunFrames(2);
  EXPECT_EQ(log.back(), "r:2");
}

TEST(RoutineOwnership, InactiveObjectsCannotStartRoutines) {
  Engine e;
  GameObject& obj = e.CreateObject("Sleeper");
  Host& host = obj.AddComponent<Host>();
  obj.SetActive(false);
  LogCapture logs;
  std::vector<std::string> log;
  int destroyed = 0;
  RoutineHandle h1 = StartRoutine(obj, Steps(log, destroyed, "a"));
  // A caller waiting on the result must learn that nothing was started, so it comes back as failed
  // instead of staying pending.
  AsyncResult<void> r = RunAsync(host, Steps(log, destroyed, "b"));
  EXPECT_FALSE(h1.IsRunning());
  EXPECT_TRUE(log.empty());
  EXPECT_EQ(destroyed, 0);  // never ran, so no local was ever built
  EXPECT_TRUE(logs.Contains(LogLevel::Warning, "'Sleeper': the object is inactive"));
  EXPECT_TRUE(r.Failed());
}

TEST(RoutineOwnership, StopAllOnAComponentLeavesItsNeighbours) {
  Engine e;
  GameObject& obj = e.CreateObject("Obj");
  Host& a = obj.AddComponent<Host>();
  Ticker& b = obj.AddComponent<Ticker>();
  std::vector<std::string> log;
  int destroyed = 0;
  StartRoutine(a, Steps(log, destroyed, "a"));
  StartRoutine(b, Steps(log, destroyed, "b"));
  StartRoutine(obj, Steps(log, destroyed, "o"));
  // Ends only what was started on `a`; the routines of the other component and of the object
  // itself go on.
  StopAllRoutines(a);
  e.RunFrames(2);
  // One frame went with the stop and two by running to their end, so the counter alone cannot tell
  // them apart and the log is checked as well.
  EXPECT_EQ(destroyed, 3);
  EXPECT_EQ(std::count(log.begin(), log.end(), "a:2"), 0);
  EXPECT_EQ(std::count(log.begin(), log.end(), "b:2"), 1);
  EXPECT_EQ(std::count(log.begin(), log.end(), "o:2"), 1);
}

TEST(RoutineOwnership, EngineTeardownDestroysLiveFrames) {
  // The counter and the log are declared outside the engine's scope, because its teardown destroys
  // frames whose Sentinel still writes to the counter.
  int destroyed = 0;
  std::vector<std::string> log;
  {
    Engine e;
    GameObject& obj = e.CreateObject("Obj");
    StartRoutine(obj, Steps(log, destroyed, "owned"));
    StartRoutine(Steps(log, destroyed, "free"));
    // After one frame both routines wait for their second one, so they are suspended in mid-body
    // when the engine goes.
    e.Frame();
  }
  EXPECT_EQ(destroyed, 2);
}

// ---------------------------------------------------------------- routines that act on others

Routine SelfDestruct(GameObject& self, std::vector<std::string>& log, int& destroyed) {
  // Tells the test that the frame is torn down exactly once, although the routine itself caused
  // the end of its owner.
  Sentinel s{&destroyed};
  co_await NextFrame();
  log.push_back("destroying");
  Destroy(self);
  log.push_back("after Destroy");  // the call only marks the object; this still runs
  // The object is gone before this wait could end, and the routine goes with it.
  co_await NextFrame();
  log.push_back("must not run");
}

Routine SelfDeactivate(GameObject& self, std::vector<std::string>& log, int& destroyed) {
  Sentinel s{&destroyed};
  // The frame cannot be freed while its own code is running, so the stop takes effect when the
  // body reaches its next wait.
  self.SetActive(false);
  log.push_back("after SetActive");
  co_await WaitFrames(0);  // would go on at once, but the routine has been stopped
  log.push_back("must not run");
}

TEST(RoutineSafety, RoutineThatDestroysItsOwnObject) {
  Engine e;
  GameObject& obj = e.CreateObject("Obj");
  // A handle can still be asked after the object is destroyed, when the reference must no longer
  // be used.
  Handle<GameObject> handle = obj.GetHandle();
  std::vector<std::string> log;
  int destroyed = 0;
  RoutineHandle h = StartRoutine(obj, SelfDestruct(obj, log, destroyed));
  e.RunFrames(3);
  EXPECT_FALSE(handle.IsAlive());
  EXPECT_EQ(log, (std::vector<std::string>{"destroying", "after Destroy"}));
  EXPECT_EQ(destroyed, 1);
  EXPECT_FALSE(h.IsRunning());
}

TEST(RoutineSafety, RoutineThatDeactivatesItsOwnObjectStopsAtItsNextWait) {
  Engine e;
  GameObject& obj = e.CreateObject("Obj");
  std::vector<std::string> log;
  int destroyed = 0;
  // Everything happens inside this call, without any frame being run: the body deactivates its
  // owner, reaches the wait and is torn down, so the handle returned is already finished.
  RoutineHandle h = StartRoutine(obj, SelfDeactivate(obj, log, destroyed));
  EXPECT_EQ(log, (std::vector<std::string>{"after SetActive"}));
  EXPECT_EQ(destroyed, 1);
  EXPECT_FALSE(h.IsRunning());
}

TEST(RoutineSafety, RoutinesStartAndStopEachOtherWhileResumed) {
  Engine e;
  std::vector<std::string> log;
  int destroyed = 0;
  // Waits until frame 5, so it is still suspended when the killer stops it in frame 1.
  RoutineHandle victim = StartRoutine(Inner(log, destroyed, 5));
  RoutineHandle spawned;
  auto killer = [](RoutineHandle& target, RoutineHandle& child, std::vector<std::string>& out,
                   int& gone) -> Routine {
    co_await NextFrame();
    target.Stop();                                    // a waiting routine: its frame goes now
    child = StartRoutine(Steps(out, gone, "child"));  // runs at once, then waits
    out.push_back("killer:after");
  };
  StartRoutine(killer(victim, spawned, log, destroyed));
  e.Frame();
  EXPECT_FALSE(victim.IsRunning());
  EXPECT_TRUE(spawned.IsRunning());
  // The child began its wait during frame 1, so its two steps fall in frames 2 and 3.
  e.RunFrames(2);
  // The victim ran to its first wait only; the child ran in full, starting from the next frame.
  EXPECT_EQ(log, (std::vector<std::string>{"inner:start", "child:start", "killer:after", "child:1",
                                           "child:2"}));
  // Counts the victim and the child; the killer holds no Sentinel.
  EXPECT_EQ(destroyed, 2);
}

TEST(RoutineSafety, RoutineThatStopsItselfRunsNoFurther) {
  Engine e;
  std::vector<std::string> log;
  RoutineHandle self;
  auto body = [](RoutineHandle& me, std::vector<std::string>& out) -> Routine {
    // This wait is needed: StartRoutine returns at the first suspension, and only then does the
    // test's handle refer to this routine. Without it, Stop would act on an empty handle.
    co_await NextFrame();
    me.Stop();
    out.push_back("after Stop");
    co_await NextFrame();
    out.push_back("must not run");
  };
  self = StartRoutine(body(self, log));
  e.RunFrames(3);
  EXPECT_EQ(log, (std::vector<std::string>{"after Stop"}));
  EXPECT_FALSE(self.IsRunning());
}

TEST(RoutineSafety, ExceptionEndsTheRoutineWithAnError) {
  Engine e;
  LogCapture logs;
  int destroyed = 0;
  auto body = [](int& gone) -> Routine {
    Sentinel s{&gone};
    co_await NextFrame();
    throw std::runtime_error("coin box missing");
  };
  AsyncResult<void> r = RunAsync(body(destroyed));
  // The exception must not leave this call; it is caught on the way, logged and stored in the
  // result.
  e.Frame();
  EXPECT_TRUE(logs.Contains(LogLevel::Error, "coin box missing"));
  EXPECT_EQ(destroyed, 1);
  ASSERT_TRUE(r.Failed());
  EXPECT_NE(r.Error().find("coin box missing"), std::string::npos);
}

// ---------------------------------------------------------------- nesting

TEST(RoutineNesting, OuterResumesWhenInnerFinishes) {
  Engine e;
  std::vector<std::string> log;
  int destroyed = 0;
  // The inner waits until frame 3 and the outer goes on in that same frame. Its own wait then ends
  // in frame 4, which is why four frames are run below.
  RoutineHandle h = StartRoutine(Outer(log, destroyed, 3));
  EXPECT_EQ(log, (std::vector<std::string>{"outer:start", "inner:start"}));
  e.RunFrames(4);
  EXPECT_EQ(log, (std::vector<std::string>{"outer:start", "inner:start", "inner:end",
                                           "outer:after inner @3", "outer:end"}));
  EXPECT_EQ(destroyed, 2);
  EXPECT_FALSE(h.IsRunning());
}

TEST(RoutineNesting, InnerThatNeverWaitsContinuesTheOuterAtOnce) {
  Engine e;
  std::vector<std::string> log;
  int destroyed = 0;
  // With no frames to wait for, the inner ends within this call and the outer stops at its own
  // NextFrame, still in frame 0.
  StartRoutine(Outer(log, destroyed, 0));
  EXPECT_EQ(log.back(), "outer:after inner @0");
  EXPECT_EQ(destroyed, 1);  // the inner frame is gone once the outer moved past it
}

TEST(RoutineNesting, StoppingTheOuterDestroysTheInner) {
  Engine e;
  GameObject& obj = e.CreateObject("Obj");
  std::vector<std::string> log;
  int destroyed = 0;
  StartRoutine(obj, Outer(log, destroyed, 5));
  e.Frame();
  // Only the outer was started on the object, but the inner lives inside its wait and has to go
  // with it.
  obj.SetActive(false);
  // Left running, the inner would end in frame 5 and the outer in frame 6, so six frames would
  // show any leftover.
  e.RunFrames(6);
  EXPECT_EQ(log, (std::vector<std::string>{"outer:start", "inner:start"}));
  EXPECT_EQ(destroyed, 2);
}

// Calls itself down to level 0 before its own wait, so the deepest level finishes first and each
// one above it needs one more frame.
Routine Depth(int level, std::vector<int>& order) {
  if (level > 0) co_await Depth(level - 1, order);
  co_await NextFrame();
  order.push_back(level);
}

TEST(RoutineNesting, DeepNestingUnwindsInOrder) {
  Engine e;
  std::vector<int> order;
  StartRoutine(Depth(3, order));
  // Levels 0 to 3 finish in frames 1 to 4, which leaves one frame to spare.
  e.RunFrames(5);
  EXPECT_EQ(order, (std::vector<int>{0, 1, 2, 3}));
}

}  // namespace
