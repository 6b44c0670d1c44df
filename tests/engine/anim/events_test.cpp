// Animation events: raised once each time the play head passes their time, in order, to the
// receivers on the animator's object and to the listeners.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "anim_test_support.h"

using namespace engine;
using animtest::AtExit;
using animtest::Build;
using animtest::EventClip;
using animtest::EventLog;
using animtest::MakeRig;
using animtest::On;
using animtest::Rig;
using animtest::StepTimes;

namespace {

// Plays clips that carry timed events and checks which events are heard, on which step, in what
// order and by whom. Most tests put one clip into a single-state controller, build a rig around it
// and move it by hand with a fixed step length, so the expected step numbers can be worked out on
// paper. What is heard is read either from the log component on the rig or from listeners added to
// the animator. The later tests act from inside a callback, changing listeners, disabling the
// animator or setting a trigger while a step is still under way. Hooks and listeners have to be in
// place before the stepping, since they hear only what is raised after that.
std::shared_ptr<const AnimatorController> OneState(std::shared_ptr<AnimationClip> clip,
                                                   std::string speedParameter = {}) {
  AnimatorControllerData d;
  d.AddParameter(AnimatorParameter::Float("attackSpeed", 1));
  // AddState hands back the new state, so the speed parameter is set on it before the controller
  // is built.
  d.AddState("Play", std::move(clip)).speedParameter = std::move(speedParameter);
  return Build(std::move(d));
}

struct EventTimingCase {
  const char* label;
  float length;
  bool loop;
  // Each pair is a time in clip seconds, before any speed is applied, and the event's name.
  std::vector<std::pair<float, std::string>> events;
  float dt;
  int steps;
  float attackSpeed;                                  // the state's speed parameter
  std::vector<std::pair<std::string, int>> expected;  // name and step, in order
};

class EventTiming : public ::testing::TestWithParam<EventTimingCase> {};

// The speed is set before the first step, because the parameter's default of 1 would otherwise
// drive the early steps. Each case then gives its timing as steps times dt times attackSpeed.
TEST_P(EventTiming, RaisesEachPassingInOrder) {
  const EventTimingCase& c = GetParam();
  Engine e;
  Rig rig = MakeRig(e, OneState(EventClip("Clip", c.length, c.loop, c.events), "attackSpeed"));
  rig.animator->SetFloat("attackSpeed", c.attackSpeed);
  StepTimes(rig, c.steps, c.dt);
  std::vector<std::pair<std::string, int>> heard;
  // Each heard event is cut down to its name and step, so that one comparison checks order,
  // timing, missing events and repeats together.
  for (const animtest::HeardEvent& h : rig.log->heard) heard.emplace_back(h.name, h.step);
  EXPECT_EQ(heard, c.expected);
}

// Steps count from 1, and a step raises what lies on the moment it reaches. With dt 0.1, an event
// at 0.5 belongs to step 5, and one at 0.25 to step 3, which goes from 0.2 to 0.3. An event at 0
// is raised by the first forward step. Played backwards from 0, the head starts at the clip's end,
// so End comes in step 1 and Start not until step 10.
INSTANTIATE_TEST_SUITE_P(
    Cases, EventTiming,
    ::testing::Values(
        // The start, the middle and the very end of a clip that plays once; never again after.
        EventTimingCase{
            "OnceThrough",
            1,
            false,
            {{0, "Appear"}, {0.25f, "Attack"}, {0.5f, "Spit"}, {1, "AnimationComplete"}},
            0.1f,
            15,
            1,
            {{"Appear", 1}, {"Attack", 3}, {"Spit", 5}, {"AnimationComplete", 10}}},
        // The end of a loop and the start of the next are the same moment: both are raised,
        // end first.
        EventTimingCase{"AcrossLoops",
                        1,
                        true,
                        {{0, "Start"}, {0.5f, "Hit"}, {1, "End"}},
                        0.1f,
                        21,
                        1,
                        {{"Start", 1},
                         {"Hit", 5},
                         {"End", 10},
                         {"Start", 10},
                         {"Hit", 15},
                         {"End", 20},
                         {"Start", 20}}},
        // At twice the speed the clip's half second comes a quarter second in.
        EventTimingCase{"SpeedParameterTwo",
                        1,
                        false,
                        {{0.5f, "Attack"}, {1, "AttackAnimationComplete"}},
                        0.05f,
                        12,
                        2,
                        {{"Attack", 5}, {"AttackAnimationComplete", 10}}},
        // One step that covers three and a half loops raises every passing, in time order.
        EventTimingCase{"OneBigStep",
                        1,
                        true,
                        {{0.25f, "FishMouthClosed"}, {0.75f, "FishSink"}},
                        3.5f,
                        1,
                        1,
                        {{"FishMouthClosed", 1},
                         {"FishSink", 1},
                         {"FishMouthClosed", 1},
                         {"FishSink", 1},
                         {"FishMouthClosed", 1},
                         {"FishSink", 1},
                         {"FishMouthClosed", 1}}},
        // A fast clip: two loops a step.
        EventTimingCase{"HighClipSpeed",
                        0.1f,
                        true,
                        {{0.05f, "Hit"}},
                        0.02f,
                        2,
                        10,
                        {{"Hit", 1}, {"Hit", 1}, {"Hit", 2}, {"Hit", 2}}},
        // Played backwards each moment is passed the other way round.
        EventTimingCase{"Backwards",
                        1,
                        true,
                        {{0, "Start"}, {0.5f, "Hit"}, {1, "End"}},
                        0.1f,
                        11,
                        -1,
                        {{"End", 1}, {"Hit", 5}, {"Start", 10}, {"End", 10}}},
        // A speed of 0 holds the clip: nothing passes.
        EventTimingCase{"Frozen", 1, true, {{0, "Start"}, {0.5f, "Hit"}}, 0.1f, 10, 0, {}}),
    [](const ::testing::TestParamInfo<EventTimingCase>& p) { return p.param.label; });

TEST(AnimationEvents, CarryTheirParametersAndTheirSource) {
  Engine e;
  auto clip = std::make_shared<AnimationClip>("Spit", 1, false);
  // The values after the time and name are the int, float and string parameters. All differ from
  // zero or empty, so a value lost on the way would show.
  clip->AddEvent(AnimationEvent{0.5f, "Spit", 3, 0.25f, "left"});
  Rig rig = MakeRig(e, OneState(clip));
  std::vector<AnimationEvent> seen;
  // The listener stores a copy, so the checks below don't depend on how long the animator keeps
  // the event it passed.
  rig.animator->AddEventListener([&](const AnimationEvent& ev) { seen.push_back(ev); });
  StepTimes(rig, 6, 0.1f);
  // This stops the test if nothing was heard, because the lines below index the first element.
  ASSERT_EQ(seen.size(), 1u);
  EXPECT_EQ(seen[0].name, "Spit");
  EXPECT_EQ(seen[0].intParameter, 3);
  EXPECT_EQ(seen[0].floatParameter, 0.25f);
  EXPECT_EQ(seen[0].stringParameter, "left");
  // The address is compared, so the event has to name this very clip and not an equal one. The
  // local shared pointer keeps it alive until here.
  EXPECT_EQ(seen[0].clip, clip.get());
  EXPECT_EQ(seen[0].animator, rig.animator);
}

TEST(AnimationEvents, ReachEnabledReceiversOnTheObjectThenListeners) {
  Engine e;
  Rig rig = MakeRig(e, OneState(EventClip("Hit", 1, false, {{0.1f, "Hit"}})));
  // With the log that the rig already has, this makes three receivers on the root: two enabled and
  // one disabled. A fourth sits on the body, below the animator's object.
  EventLog& second = rig.root->AddComponent<EventLog>();
  EventLog& disabled = rig.root->AddComponent<EventLog>();
  disabled.SetEnabled(false);
  EventLog& onChild = rig.body->gameObject().AddComponent<EventLog>();
  std::vector<std::string> order;
  // The callbacks all append to one vector, since separate logs could not show the order between
  // receivers and the listener.
  rig.log->onEvent = [&](const AnimationEvent&) { order.push_back("first"); };
  second.onEvent = [&](const AnimationEvent&) { order.push_back("second"); };
  rig.animator->AddEventListener([&](const AnimationEvent&) { order.push_back("listener"); });

  // The first step reaches 0.1 and raises the event. The second would add to the order if the
  // event were raised again.
  StepTimes(rig, 2, 0.1f);
  EXPECT_EQ(order, (std::vector<std::string>{"first", "second", "listener"}));
  EXPECT_TRUE(disabled.heard.empty());
  EXPECT_TRUE(onChild.heard.empty());
}

TEST(AnimationEvents, ListenersMayRemoveThemselvesAndAddOthersWhileHearing) {
  Engine e;
  Rig rig = MakeRig(e, OneState(EventClip("Two", 1, false, {{0.1f, "A"}, {0.2f, "B"}})));
  std::vector<std::string> heard;
  // The id is declared ahead of the lambda, which captures it by reference and reads it only when
  // an event arrives, after the assignment.
  int once = 0;
  once = rig.animator->AddEventListener([&](const AnimationEvent& ev) {
    heard.push_back("once:" + ev.name);
    // The callback goes on using its captures after this call, so the animator has to keep a
    // removed listener alive until it returns.
    rig.animator->RemoveEventListener(once);
    rig.animator->AddEventListener(
        [&](const AnimationEvent& later) { heard.push_back("later:" + later.name); });
  });
  StepTimes(rig, 1, 0.25f);  // both events in one step
  // The new listener does not hear A, the event during which it was added, but it does hear B
  // later in the same step.
  EXPECT_EQ(heard, (std::vector<std::string>{"once:A", "later:B"}));
}

TEST(AnimationEvents, ADisabledAnimatorRaisesNoMoreOfTheStep) {
  Engine e;
  Rig rig = MakeRig(e, OneState(EventClip("Kill", 1, false, {{0.1f, "Hit"}, {0.2f, "Hit2"}})));
  rig.log->onEvent = [&](const AnimationEvent&) { rig.animator->SetEnabled(false); };
  // The step covers 0 to 0.25 and so passes both events. Hit's receiver disables the animator, and
  // Hit2 is dropped although its time was also passed.
  StepTimes(rig, 1, 0.25f);
  EXPECT_EQ(rig.log->Names(), (std::vector<std::string>{"Hit"}));
  StepTimes(rig, 5, 0.25f);
  EXPECT_EQ(rig.log->Names(), (std::vector<std::string>{"Hit"})) << "disabled: nothing plays";
}

TEST(AnimationEvents, AReceiverThatSetsATriggerStartsTheNextStateOnTheNextStep) {
  Engine e;
  AnimatorControllerData d;
  d.AddParameter(AnimatorParameter::Trigger("Close"));
  d.AddState("Open", EventClip("Open", 1, false, {{0.5f, "AnimationComplete"}}))
      .transitions.push_back(On("Close", {{"Close", ConditionMode::If, 0}}));
  d.AddState("Close", EventClip("Close", 1, false, {{0, "Closing"}}));
  Rig rig = MakeRig(e, Build(std::move(d)));
  rig.log->onEvent = [&](const AnimationEvent& ev) {
    if (ev.name == "AnimationComplete") rig.animator->SetTrigger("Close");
  };
  // Step 5 reaches 0.5 and raises the event after that step's transitions were decided, so the
  // trigger waits. Step 6 takes the transition and enters Close at time 0. Step 7 is the first to
  // move Close, and raises its event at 0.
  StepTimes(rig, 7, 0.1f);
  EXPECT_EQ(rig.log->StepsOf("AnimationComplete"), std::vector<int>{5});
  EXPECT_EQ(rig.log->StepsOf("Closing"), std::vector<int>{7});
}

TEST(AnimationEvents, TheStateFadingOutStillRaisesItsLastEvents) {
  Engine e;
  AnimatorControllerData d;
  d.AddState("Attack", EventClip("Attack", 1, false, {{1, "AttackAnimationComplete"}}))
      .transitions.push_back(AtExit("Idle", 0.9f));
  // This must come before Idle is added, because back() means the state added last, and Idle has
  // no transitions.
  d.states.back().transitions.back().duration = 0.2f;
  d.AddState("Idle", EventClip("Idle", 1, true, {}));
  Rig rig = MakeRig(e, Build(std::move(d)));
  // The fade starts in step 9 at 0.9 s and lasts 0.2 s. Step 10 brings Attack to its end halfway
  // through the fade, and step 11 completes it.
  StepTimes(rig, 12, 0.1f);
  EXPECT_EQ(rig.log->StepsOf("AttackAnimationComplete"), std::vector<int>{10});
  EXPECT_TRUE(rig.animator->GetCurrentStateInfo().IsName("Idle"));
}

}  // namespace
