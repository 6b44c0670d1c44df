/*
 * Steps state machines through a real engine and compares what happened with an exact expected
 * order. An event only records a pending change; the next step carries it out as exit, enter,
 * change notice and then the new state's update, one change at most per step. FSM steps with each
 * frame, FixedUpdateFSM with each physics step. In the frame tests the states and the change
 * listener write to one shared journal, which is what makes their order visible. States belong to
 * the tests, and the machine only points at them, so they have to outlive its use of them.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <ostream>
#include <string>
#include <vector>

#include "engine/core/engine.h"
#include "framework/fsm.h"

using dusk::FixedUpdateFSM;
using dusk::FixedUpdateState;
using dusk::FSM;
using dusk::State;
using dusk::StateOf;

namespace {

using Journal = std::vector<std::string>;

// Writes its calls as "A:enter", "A:update", "A:exit"; hooks let a case act from inside them.
class Probe : public State {
 public:
  // Keeps a reference to the journal, so the journal must outlive the probe.
  Probe(Journal& j, std::string name) : _j(j), _name(std::move(name)) {}
  void OnEnter() override {
    _j.push_back(_name + ":enter");
    // The hook runs after the line is written, so whatever it sets off appears after "enter" in
    // the journal. An empty hook is skipped.
    if (onEnter) onEnter();
  }
  void OnUpdate() override {
    _j.push_back(_name + ":update");
    if (onUpdate) onUpdate();
  }
  void OnExit() override {
    _j.push_back(_name + ":exit");
    if (onExit) onExit();
  }
  // May be replaced between steps; assigning nullptr removes a hook.
  std::function<void()> onEnter, onUpdate, onExit;

 private:
  Journal& _j;
  std::string _name;
};

// States and journal are declared before the engine: the engine's teardown disables the
// machine, which leaves its current state.
class MachineTest : public ::testing::Test {
 public:
  MachineTest() : obj(e.CreateObject("Actor")), fsm(obj.AddComponent<FSM>()) {
    // Subscribed before any test starts the machine, so a missing "changed" line means that no
    // notice was sent.
    fsm.OnStateChanged.Subscribe(
        [this](State& from, State& to) { j.push_back("changed " + Name(from) + "->" + Name(to)); });
  }
  // States are told apart by address: null gives "none", a state from outside the fixture "?".
  std::string Name(const State* s) const {
    if (s == &a) return "A";
    if (s == &b) return "B";
    if (s == &c) return "C";
    return s ? "?" : "none";
  }
  std::string Name(const State& s) const { return Name(&s); }
  // Any letter other than A and B gives C.
  Probe& ByName(char n) { return n == 'A' ? a : n == 'B' ? b : c; }
  // One frame: the machine steps once.
  Journal Step() {
    // Clearing first leaves just this frame's lines, and the result is a copy that later steps
    // don't touch.
    j.clear();
    e.Frame();
    return j;
  }

  Journal j;
  Probe a{j, "A"}, b{j, "B"}, c{j, "C"};
  engine::Engine e;
  engine::GameObject& obj;
  FSM& fsm;
};

// ---------------------------------------------------------------- resolving events

struct EventCase {
  const char* name;
  // "AB1": from A to B on event 1; "*C2": global transition to C on event 2.
  std::vector<std::string> transitions;
  std::vector<int> events;  // raised between two steps, A running
  char expected;            // the state after the step
};

// GoogleTest finds this by argument lookup and prints the case's name in place of its raw bytes.
void PrintTo(const EventCase& c, std::ostream* os) { *os << c.name; }

class FsmEvents : public MachineTest, public ::testing::WithParamInterface<EventCase> {};

TEST_P(FsmEvents, ResolveAgainstTheRunningState) {
  const EventCase& p = GetParam();
  for (const std::string& t : p.transitions) {
    // Events in the table are single digits, '2' - '0' being 2; F stands for FINISHED.
    int ev = t[2] == 'F' ? FSM::FINISHED : t[2] - '0';
    if (t[0] == '*')
      fsm.AddGlobalTransition(ByName(t[1]), ev);
    else
      fsm.AddTransition(ByName(t[0]), ByName(t[1]), ev);
  }
  fsm.StartRunning(a);
  // Uses up A's first update, so the journal of the next step shows only what the events caused.
  Step();
  // All events come before a single step, so they compete for one change.
  for (int ev : p.events) fsm.Event(ev);
  Journal step = Step();
  EXPECT_EQ(Name(fsm.CurrentState()), std::string(1, p.expected));
  if (p.expected == 'A') {
    // Staying means no exit and no re-entry: only the update.
    EXPECT_EQ(step, (Journal{"A:update"}));
  } else {
    const std::string to(1, p.expected);
    // The notice follows the new state's enter and comes before its update, and the new state is
    // updated in the same step.
    EXPECT_EQ(step, (Journal{"A:exit", to + ":enter", "changed A->" + to, to + ":update"}));
  }
}

// Each event is looked up when raised, in the globals first and then in the running state's list,
// and a match overwrites the pending target. With AB1 and AC2, events 1 and 2 record B and then C.
// With AB1 and BC2, event 2 finds nothing because A is still running, so B stays pending. A match
// that leads back to A leaves nothing to change. The function at the end names each test after its
// case, so names have to be unique and usable as identifiers.
INSTANTIATE_TEST_SUITE_P(
    Cases, FsmEvents,
    ::testing::Values(
        EventCase{"LastMatchingEventDecides", {"AB1", "AC2"}, {1, 2}, 'C'},
        EventCase{"LastMatchingEventDecidesReversed", {"AB1", "AC2"}, {2, 1}, 'B'},
        EventCase{"UnmatchedEventKeepsThePendingChange", {"AB1"}, {1, 7}, 'B'},
        EventCase{"UnmatchedEventAloneChangesNothing", {"AB1"}, {7}, 'A'},
        EventCase{"GlobalTransitionWinsOverTheState", {"AB1", "*C1"}, {1}, 'C'},
        EventCase{"GlobalTransitionAddedFirstWinsToo", {"*C1", "AB1"}, {1}, 'C'},
        EventCase{"EventBackToTheRunningStateCancelsTheChange", {"AB1", "AA2"}, {1, 2}, 'A'},
        EventCase{"GlobalToTheRunningStateCancelsTheChange", {"AB1", "*A2"}, {1, 2}, 'A'},
        EventCase{"EventsMatchTheRunningStateNotThePendingOne", {"AB1", "BC2"}, {1, 2}, 'B'},
        EventCase{"FirstOfDuplicateTransitionsWins", {"AB1", "AC1"}, {1}, 'B'},
        EventCase{"FirstOfDuplicateGlobalsWins", {"*B1", "*C1"}, {1}, 'B'},
        EventCase{"FinishedIsAnEventLikeAnyOther", {"ABF"}, {FSM::FINISHED}, 'B'},
        EventCase{"OtherStatesTransitionsDoNotApply", {"BC1"}, {1}, 'A'}),
    [](const ::testing::TestParamInfo<EventCase>& param) { return param.param.name; });

// ---------------------------------------------------------------- stepping

TEST_F(MachineTest, StartEntersWithoutAChangeNoticeAndTheStepUpdates) {
  fsm.AddTransition(a, b, 1);
  fsm.StartRunning(a);
  // Start enters the state at once, without waiting for a frame. There is no previous state to
  // report, so no notice is sent.
  EXPECT_EQ(j, (Journal{"A:enter"}));
  EXPECT_TRUE(fsm.IsRunning());
  EXPECT_EQ(Step(), (Journal{"A:update"}));
  EXPECT_EQ(Step(), (Journal{"A:update"}));
}

TEST_F(MachineTest, EventsChangeNothingUntilTheStep) {
  fsm.AddTransition(a, b, 1);
  fsm.StartRunning(a);
  j.clear();
  fsm.Event(1);
  // The event has picked B as its target, but A is neither left nor replaced before the frame.
  EXPECT_TRUE(j.empty());
  EXPECT_EQ(fsm.CurrentState(), &a);
  EXPECT_EQ(Step(), (Journal{"A:exit", "B:enter", "changed A->B", "B:update"}));
  EXPECT_EQ(fsm.CurrentState(), &b);
}

TEST_F(MachineTest, FinishFromEnterGetsOneUpdateAndChangesAtTheNextStep) {
  fsm.AddTransition(a, b, 1);
  fsm.AddTransition(b, c, FSM::FINISHED);
  // B already counts as the running state inside its own enter, so FINISHED is matched against B's
  // transitions. This step's change is under way by then, and the new one waits for the next.
  b.onEnter = [this] { b.Finish(); };
  fsm.StartRunning(a);
  fsm.Event(1);
  EXPECT_EQ(Step(), (Journal{"A:exit", "B:enter", "changed A->B", "B:update"}));
  EXPECT_EQ(Step(), (Journal{"B:exit", "C:enter", "changed B->C", "C:update"}));
}

TEST_F(MachineTest, AtMostOneChangePerStepEvenWhenEveryStateMovesOnAtOnce) {
  fsm.AddTransition(a, b, FSM::FINISHED);
  fsm.AddTransition(b, c, FSM::FINISHED);
  fsm.AddTransition(c, a, FSM::FINISHED);
  // Each state asks to move on as soon as it is entered, so a change is pending at every step.
  for (Probe* p : {&a, &b, &c}) p->onEnter = [p] { p->Finish(); };
  // A's enter runs right here and finishes A, so the first step already moves to B.
  fsm.StartRunning(a);
  for (const char* expected : {"B", "C", "A", "B"}) {
    Journal step = Step();
    // Counts lines that begin with "changed"; rfind at position 0 is a prefix test.
    EXPECT_EQ(std::count_if(step.begin(), step.end(),
                            [](const std::string& l) { return l.rfind("changed", 0) == 0; }),
              1);
    EXPECT_EQ(Name(fsm.CurrentState()), expected);
  }
}

TEST_F(MachineTest, EventRaisedInExitRedirectsTheChange) {
  fsm.AddTransition(a, b, 1);
  fsm.AddTransition(a, c, 2);
  // During its exit A is still the running state, so event 2 finds A's transition and replaces B
  // as the target. The machine must therefore read the target after the exit, and B is never
  // entered.
  a.onExit = [this] { a.FSMEvent(2); };
  fsm.StartRunning(a);
  fsm.Event(1);
  EXPECT_EQ(Step(), (Journal{"A:exit", "C:enter", "changed A->C", "C:update"}));
}

TEST_F(MachineTest, ChangeNoticeCarriesPreviousAndNewAndCanBeDropped) {
  std::vector<std::pair<State*, State*>> seen;
  // The id is the only way to drop this listener later.
  int id = fsm.OnStateChanged.Subscribe([&](State& from, State& to) {
    seen.push_back({&from, &to});
  });
  fsm.AddTransition(a, b, 1);
  fsm.AddTransition(b, a, 1);
  fsm.StartRunning(a);
  fsm.Event(1);
  Step();
  // The second change, B to A, still happens, but this listener no longer hears of it.
  fsm.OnStateChanged.Unsubscribe(id);
  fsm.Event(1);
  Step();
  ASSERT_EQ(seen.size(), 1u);
  EXPECT_EQ(seen[0].first, &a);
  EXPECT_EQ(seen[0].second, &b);
}

TEST_F(MachineTest, ListenerMayUnsubscribeItselfWhileNotified) {
  int calls = 0;
  // Declared ahead of the subscription because the callback captures it by reference; it is
  // assigned before the first change can happen.
  int id = 0;
  id = fsm.OnStateChanged.Subscribe([&](State&, State&) {
    ++calls;
    fsm.OnStateChanged.Unsubscribe(id);
  });
  fsm.AddTransition(a, b, 1);
  fsm.AddTransition(b, a, 1);
  fsm.StartRunning(a);
  // Both transitions use event 1, so the three rounds go A, B, A, B. Only the first change may
  // reach the listener.
  for (int i = 0; i < 3; ++i) {
    fsm.Event(1);
    Step();
  }
  EXPECT_EQ(calls, 1);
}

// ---------------------------------------------------------------- starting and stopping

TEST_F(MachineTest, StopLeavesTheStateOnceAndStartIsIgnoredWhileRunning) {
  fsm.AddTransition(a, b, 1);
  fsm.StartRunning(a);
  fsm.StartRunning(b);  // running already: ignored
  EXPECT_EQ(j, (Journal{"A:enter"}));
  j.clear();
  fsm.StopRunning();
  // A second stop does nothing, so the exit is not repeated.
  fsm.StopRunning();
  EXPECT_EQ(j, (Journal{"A:exit"}));
  EXPECT_FALSE(fsm.IsRunning());
  // CurrentState therefore doesn't tell whether the machine runs; that takes IsRunning.
  EXPECT_EQ(fsm.CurrentState(), &a);  // kept as it was
  EXPECT_TRUE(Step().empty());
}

TEST_F(MachineTest, EventsWhileStoppedAreLostOnRestart) {
  fsm.AddTransition(a, b, 1);
  // Gives C a way out on event 1 as well. If the event survived the restart, the step would show C
  // leaving for B.
  fsm.AddTransition(c, b, 1);
  fsm.StartRunning(a);
  fsm.StopRunning();
  fsm.Event(1);
  j.clear();
  fsm.StartRunning(c);
  EXPECT_EQ(j, (Journal{"C:enter"}));
  EXPECT_EQ(Step(), (Journal{"C:update"}));
}

TEST_F(MachineTest, ParameterlessStartUsesTheInitialState) {
  fsm.SetInitialState(b);
  EXPECT_TRUE(j.empty());  // storing it does nothing else
  fsm.StartRunning();
  EXPECT_EQ(j, (Journal{"B:enter"}));
  EXPECT_EQ(fsm.CurrentState(), &b);
}

TEST_F(MachineTest, StartWithoutAnyInitialStateStaysStopped) {
  engine::LogCapture logs;
  fsm.StartRunning();
  EXPECT_FALSE(fsm.IsRunning());
  EXPECT_TRUE(logs.Contains(engine::LogLevel::Error, "without an initial state"));
  EXPECT_TRUE(Step().empty());
}

TEST_F(MachineTest, EventsBeforeTheFirstStartDoNotCrash) {
  // No state is current and no transition exists yet, so there is nothing to match.
  fsm.Event(1);
  fsm.FinishCurrent();
  fsm.AddGlobalTransition(c, 1);
  fsm.AddTransition(a, b, 2);
  fsm.Event(1);  // matches the global transition with no state running
  // Only A's list knows event 2, and A is not running, so it finds no match.
  fsm.Event(2);
  EXPECT_EQ(fsm.CurrentState(), nullptr);
  EXPECT_TRUE(Step().empty());
  fsm.StartRunning(a);  // the first state overrides whatever was recorded
  EXPECT_EQ(Step(), (Journal{"A:update"}));
}

TEST_F(MachineTest, EventsOfAStateThatWasNeverRegisteredAreIgnored) {
  Probe stranger(j, "S");
  fsm.AddTransition(a, b, 1);
  // A state can run without being registered. It has no transitions, and event 1 is not looked up
  // in A's list in its place.
  fsm.StartRunning(stranger);
  fsm.Event(1);
  stranger.Finish();  // not linked to any machine: nothing happens
  EXPECT_EQ(Step(), (Journal{"S:update"}));
  fsm.StopRunning();  // leave it before it goes out of scope
}

TEST_F(MachineTest, RestartEntersTheGivenStateAfresh) {
  fsm.AddTransition(a, b, 1);
  fsm.StartRunning(a);
  fsm.Event(1);
  Step();
  // Stops in B. The new start goes to A without a change notice, and A's transition from before is
  // still there.
  fsm.StopRunning();
  j.clear();
  fsm.StartRunning(a);
  EXPECT_EQ(j, (Journal{"A:enter"}));
  fsm.Event(1);
  EXPECT_EQ(Step(), (Journal{"A:exit", "B:enter", "changed A->B", "B:update"}));
}

TEST_F(MachineTest, DisablingTheComponentStopsItAndEnablingDoesNotRestart) {
  struct Case {
    const char* name;
    // Gets the fixture as an argument, so one loop can switch off either the component or its
    // object.
    std::function<void(MachineTest&, bool)> toggle;
  };
  const Case cases[] = {
      {"component", [](MachineTest& t, bool on) { t.fsm.SetEnabled(on); }},
      {"object", [](MachineTest& t, bool on) { t.obj.SetActive(on); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The second round can start the same machine because the first one left it stopped.
    fsm.StartRunning(a);
    Step();
    j.clear();
    c.toggle(*this, false);
    // The exit comes from the disabling itself; no frame has run.
    EXPECT_EQ(j, (Journal{"A:exit"}));
    EXPECT_FALSE(fsm.IsRunning());
    // Enabling only makes the machine able to step again; running takes a new StartRunning.
    c.toggle(*this, true);
    EXPECT_TRUE(Step().empty());
    EXPECT_FALSE(fsm.IsRunning());
  }
}

TEST_F(MachineTest, StoppedFromInsideAChangeNeitherLeavesTwiceNorUpdates) {
  struct Case {
    const char* name;
    bool inExit;  // else in the new state's enter
    Journal expected;
  };
  // A stop during A's exit ends the step there: B is not entered and no notice is sent. A stop
  // during B's enter leaves B at once, since B is already current. The notice of the finished
  // change still goes out, but the update is skipped.
  const Case cases[] = {
      {"stopped while leaving", true, {"A:exit"}},
      {"stopped while entering", false, {"A:exit", "B:enter", "B:exit", "changed A->B"}},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    // The second round adds the same transition again. The first match wins and both lead to B, so
    // nothing changes.
    fsm.AddTransition(a, b, 1);
    // Only one of the two hooks is set in each round. The explicit std::function gives both
    // branches a common type, which a lambda and nullptr don't have.
    a.onExit = k.inExit ? std::function<void()>([this] { fsm.StopRunning(); }) : nullptr;
    b.onEnter = k.inExit ? nullptr : std::function<void()>([this] { fsm.StopRunning(); });
    fsm.StartRunning(a);
    fsm.Event(1);
    EXPECT_EQ(Step(), k.expected);
    EXPECT_FALSE(fsm.IsRunning());
    EXPECT_TRUE(Step().empty());
    a.onExit = b.onEnter = nullptr;
  }
}

// ---------------------------------------------------------------- registration

TEST_F(MachineTest, RegistrationLinksStatesAndRegisteringAgainClearsTransitions) {
  EXPECT_EQ(a.Fsm(), nullptr);
  fsm.AddTransition(a, b, 1);  // registers both
  EXPECT_EQ(a.Fsm(), &fsm);
  EXPECT_EQ(b.Fsm(), &fsm);
  fsm.AddGlobalTransition(c, 9);
  EXPECT_EQ(c.Fsm(), &fsm);

  fsm.AddStates({a});  // a second time: its transitions are gone
  fsm.StartRunning(a);
  fsm.Event(1);
  // Event 1 was raised but no longer finds a transition, so A just goes on.
  EXPECT_EQ(Step(), (Journal{"A:update"}));
  fsm.Event(9);  // globals are not a state's list and stay
  // The global transition has matched, yet even it waits for the step.
  EXPECT_EQ(Name(fsm.CurrentState()), "A");
  Step();
  EXPECT_EQ(Name(fsm.CurrentState()), "C");
}

TEST_F(MachineTest, StatesRaiseEventsOnTheirOwnMachine) {
  fsm.AddStates({a, b});
  // Both states are registered already, and adding a transition doesn't register them again; that
  // would clear the transitions they had.
  fsm.AddTransition(a, b, 4);
  fsm.StartRunning(a);
  // The update comes after the point in the step where changes are made, so an event raised here
  // is acted on one step later.
  a.onUpdate = [this] { a.FSMEvent(4); };
  Step();  // A updates and asks; the change comes at the next step
  EXPECT_EQ(Name(fsm.CurrentState()), "A");
  Step();
  EXPECT_EQ(Name(fsm.CurrentState()), "B");
}

// ---------------------------------------------------------------- typed and physics states

struct Walker {
  // Counted by WalkState through OnFixedUpdate; updates is counted by WaveState through OnUpdate.
  int fixedSteps = 0;
  int updates = 0;
};

// Overrides only the fixed update, so its count rises only when a machine drives it from physics
// steps.
class WalkState : public FixedUpdateState<Walker> {
 public:
  using FixedUpdateState::FixedUpdateState;
  void OnFixedUpdate() override { ++_target.fixedSteps; }
};

// A plain state on the same target. It runs in either kind of machine, and in a FixedUpdateFSM its
// update comes once per physics step.
class WaveState : public StateOf<Walker> {
 public:
  using StateOf::StateOf;
  void OnUpdate() override { ++_target.updates; }
};

// Counts physics steps as the engine runs them, to compare with the machine.
class StepCounter : public engine::Component {
 public:
  void FixedUpdate() override { ++steps; }
  int steps = 0;
};

TEST(FixedUpdateMachine, StepsOnPhysicsStepsOnly) {
  struct Case {
    float timeScale;
    int frames;
  };
  // Covers normal and raised speed, a time scale of 0, where no physics step comes, and a single
  // frame, which is too short for one. A machine stepping by frames would fail the last two with
  // 30 and 1.
  for (const Case& c : {Case{1.0f, 60}, Case{1.65f, 60}, Case{0.0f, 30}, Case{1.0f, 1}}) {
    SCOPED_TRACE(c.timeScale);
    // Walker and state come before the engine, so they are still there when its teardown stops the
    // machine.
    Walker walker;
    WalkState walk(walker);
    engine::Engine e;
    e.SetTimeScale(c.timeScale);
    engine::GameObject& obj = e.CreateObject("Visitor");
    auto& counter = obj.AddComponent<StepCounter>();
    auto& fsm = obj.AddComponent<FixedUpdateFSM>();
    fsm.StartRunning(walk);
    e.RunFrames(c.frames);
    // Compared with a neighbouring component and with the engine's own count, so no expected
    // number has to be written down.
    EXPECT_EQ(walker.fixedSteps, counter.steps);
    EXPECT_EQ(walker.fixedSteps, e.Time().fixedStepCount);
  }
}

TEST(FixedUpdateMachine, ChangesHappenOnPhysicsStepsNotFrames) {
  Walker walker;
  WalkState walk(walker);
  WaveState wave(walker);
  engine::Engine e;
  auto& fsm = e.CreateObject("Visitor").AddComponent<FixedUpdateFSM>();
  fsm.AddTransition(walk, wave, 1);
  fsm.StartRunning(walk);
  fsm.Event(1);
  e.Frame();  // 1/60 s: no physics step yet
  EXPECT_EQ(fsm.CurrentState(), &walk);
  // Two frames make 2/60 s, enough for the first physics step, which brings the pending change.
  e.Frame();
  EXPECT_EQ(fsm.CurrentState(), &wave);
  EXPECT_EQ(walker.updates, 1);  // entered and updated inside that one step
}

TEST(FrameMachine, TypedStateActsOnItsTarget) {
  Walker walker;
  WaveState wave(walker);
  engine::Engine e;
  auto& fsm = e.CreateObject("Visitor").AddComponent<FSM>();
  fsm.StartRunning(wave);
  e.RunFrames(5);
  // Start only enters the state; each of the five frames then adds one update.
  EXPECT_EQ(walker.updates, 5);
}

}  // namespace
