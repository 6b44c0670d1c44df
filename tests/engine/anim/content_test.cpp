// Clips and controllers as content: reading, writing back, faults named by file and place,
// and an animator on a template that moves the template's parts.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "anim_test_support.h"
#include "engine/anim/anim_components.h"
#include "engine/core/log.h"
#include "engine/resources/component_registry.h"

using namespace engine;
using animtest::EventLog;
using animtest::FixturesRoot;
using animtest::ResourceRoot;
using animtest::TempResources;
using nlohmann::json;

namespace {

// Reads the Hand fixture and checks both views of it: Data() keeps what the file says, while
// States() and the slot lists hold what was resolved from it. The expected counts, order and
// values mirror the fixture files, so a change there has to be repeated here.
TEST(AnimatorContent, AControllerFileReadsAsWritten) {
  ResourceRoot root(FixturesRoot());
  ContentReport report;
  auto c = AnimatorControllers::Load("Animators/Hand", &report);
  // The conditional keeps the failure message itself from calling front() on an empty list.
  ASSERT_NE(c, nullptr) << (report.errors.empty() ? "" : report.errors.front());
  EXPECT_TRUE(report.warnings.empty());
  // Compares shared pointers, not contents: the second load must hand back the very same
  // controller from the cache.
  EXPECT_EQ(AnimatorControllers::Load("Animators/Hand"), c) << "parsed once";

  const AnimatorControllerData& d = c->Data();
  EXPECT_EQ(d.name, "Hand");
  ASSERT_EQ(d.parameters.size(), 5u);
  EXPECT_EQ(d.parameters[0], AnimatorParameter::Float("attackSpeed", 1));
  EXPECT_EQ(d.parameters[1], AnimatorParameter::Trigger("Attack"));
  EXPECT_EQ(d.parameters[3], AnimatorParameter::Int("phase", 2));
  ASSERT_EQ(d.states.size(), 3u);
  EXPECT_EQ(c->StateIndex("Attack"), 1);
  // The resolved state holds an index into the parameter list, not a name. 0 is attackSpeed, the
  // first parameter checked above, so reordering the fixture's parameters changes this number.
  EXPECT_EQ(c->States()[1].speedParameter, 0);
  EXPECT_EQ(d.states[1].clipPath, "Animators/Clips/Hand_Attack");
  // Both the path and the loaded clip are kept: the path lets the state be written back as a
  // reference, the clip is what gets played.
  ASSERT_NE(d.states[1].clip, nullptr);
  const AnimationClip& attack = *d.states[1].clip;
  EXPECT_FLOAT_EQ(attack.Length(), 1);
  ASSERT_EQ(attack.Events().size(), 2u);
  // The event sits at 1.0, exactly the clip's length, so an event on the last instant is valid;
  // only a later one is refused.
  EXPECT_EQ(attack.Events()[1], (AnimationEvent{1.0f, "AttackAnimationComplete", 1, 0.5f, "hand"}));
  ASSERT_EQ(attack.Tracks().size(), 3u);
  EXPECT_EQ(attack.Tracks()[1].Property(), AnimatedProperty::EulerRotation);
  EXPECT_EQ(attack.Tracks()[2].Interpolation(), KeyInterpolation::Step);
  EXPECT_TRUE(d.states[0].clip->Loop());
  EXPECT_EQ(d.anyStateTransitions.size(), 1u);
  // Arm_L is keyed twice (position and rotation) but is one part.
  EXPECT_EQ(c->SlotPaths(), (std::vector<std::string>{"Body", "Body/Arm_L"}));
  // Slots and channels run in parallel: entry 1 belongs to "Body/Arm_L", and its two tracks are
  // merged into one mask with a bit for each kind of value.
  EXPECT_EQ(c->SlotChannels()[1], kChannelPosition | kChannelRotation);
}

// Makes the round trip twice, once from a file and once from code, because each start covers
// things the other lacks: the file mixes a referenced clip with an inline one, and the code adds a
// smoothed scale track and an exit-time transition.
TEST(AnimatorContent, WritingAndReadingBackKeepsEverything) {
  ResourceRoot root(FixturesRoot());
  auto c = AnimatorControllers::Load("Animators/Hand");
  ASSERT_NE(c, nullptr);
  const json written = c->ToJson();
  auto again = AnimatorController::FromJson(written, "written");
  ASSERT_NE(again, nullptr);
  EXPECT_EQ(again->Data(), c->Data());
  // Equal data alone would not show that the writer is stable; writing the second controller must
  // give the same JSON as the first.
  EXPECT_EQ(again->ToJson(), written);
  EXPECT_EQ(written["states"][1]["clip"], "Animators/Clips/Hand_Attack") << "still a reference";
  EXPECT_TRUE(written["states"][0]["clip"].is_object()) << "still inline";

  // A controller made in code comes back the same through its written form.
  auto clip = std::make_shared<AnimationClip>("Tongue", 0.4f, false);
  // The times and values are fractions such as 0.1 and 0.2 that binary floats cannot hold exactly,
  // so the exact comparison at the end also checks that numbers survive being written.
  clip->AddTrack(AnimationTrack::Scale("Tongue", {{0, Vec3(1, 1, 0.1f)}, {0.2f, Vec3(1, 1, 3)}},
                                       KeyInterpolation::Smooth));
  clip->AddEvent(AnimationEvent{0.2f, "MouthClosed", 0, 0.1f, ""});
  AnimatorControllerData d;
  d.name = "Impostor";
  d.AddParameter(AnimatorParameter::Trigger("attack"));
  d.AddParameter(AnimatorParameter::Float("attackSpeed", 1));
  // This reference is finished with before the next AddState call. Keep that order: adding a state
  // may move the earlier ones if they are stored in a growing array.
  AnimatorState& idle = d.AddState("Idle");
  idle.transitions.push_back(animtest::On("Attack", {{"attack", ConditionMode::If, 0}}, 0.05f));
  AnimatorState& attackState = d.AddState("Attack", clip);
  attackState.speedParameter = "attackSpeed";
  attackState.transitions.push_back(animtest::AtExit("Idle", 0.95f));
  // Passed as a named object and not moved, because the last check still needs d to compare with.
  auto built = AnimatorController::Create(d);
  ASSERT_NE(built, nullptr);
  auto read = AnimatorController::FromJson(built->ToJson(), "written");
  ASSERT_NE(read, nullptr);
  EXPECT_EQ(read->Data(), d);
}

// One broken controller file and the complaint it must cause.
struct MalformedCase {
  // Becomes part of the test's name through the lambda at the end of the suite, so it must be
  // unique and made of letters and digits, as GoogleTest requires.
  const char* label;
  const char* text;
  const char* expected;  // a fragment of the error, after the file name
};

class MalformedController : public ::testing::TestWithParam<MalformedCase> {};

// Writes the broken text as a real file and loads it through the resource path, because the error
// has to name the file as well as the place inside it. Building from a string would not exercise
// that.
TEST_P(MalformedController, IsRefusedWithTheFileAndPlace) {
  TempResources files;
  files.Write("Animators/Clips/Ok.json", R"({"length": 1, "events": [{"time": 1, "name": "E"}]})");
  // Write returns the full path on disk, while Load below takes the path relative to the resource
  // root and without the extension. The full path is the one the error must contain.
  const std::string path = files.Write("Animators/Bad.json", GetParam().text);
  LogCapture log;
  ContentReport report;
  EXPECT_EQ(AnimatorControllers::Load("Animators/Bad", &report), nullptr);
  ASSERT_FALSE(report.errors.empty());
  // One fault can lead to several errors, so the expected fragment may be in any of them, whereas
  // the file path is required in the first.
  bool found = false;
  for (const std::string& e : report.errors)
    found = found || e.find(GetParam().expected) != std::string::npos;
  EXPECT_TRUE(found) << "got: " << report.errors.front();
  EXPECT_NE(report.errors.front().find(path), std::string::npos) << report.errors.front();
  // At least one and not exactly one, for the same reason; the point is that a refusal reaches the
  // log even when the caller also asked for a report.
  EXPECT_GE(log.Count(LogLevel::Error), 1);
}

// Each text should hold one fault only, or a different error could hide the one under test.
// NegativeDuration, for example, sets hasExitTime, because a transition with neither an exit time
// nor conditions is refused as in FiresOnEveryStep. Expected places are counted from 0 and nest
// from the outside in: states[0], then its clip, then tracks[0], then keys[0]. The JSON syntax
// error is the exception, counting lines from 1: the doubled comma is on the third line.
// ClipKeyTooShort gives [0, 1, 2], three numbers where a position key needs four.
INSTANTIATE_TEST_SUITE_P(
    Cases, MalformedController,
    ::testing::Values(
        MalformedCase{"NotJson", "{\n  \"states\": [\n    {\"name\": \"Idle\",,}\n  ]\n}",
                      "at line 3, column"},
        MalformedCase{"NotAnObject", "[1, 2]", "an animator controller is an object"},
        MalformedCase{"NoStates", R"({"states": []})", "a controller needs at least one state"},
        MalformedCase{"StatesNotAList", R"({"states": 3})", "\"states\" must be a list"},
        MalformedCase{"UnknownTarget",
                      R"({"parameters": [{"name": "Attack", "type": "Trigger"}],
                          "states": [{"name": "Idle", "transitions": [
                            {"to": "Atack", "conditions": [{"parameter": "Attack"}]}]}]})",
                      "states[0] \"Idle\".transitions[0] (to \"Atack\"): \"Atack\" is not one"},
        MalformedCase{"UnknownParameter",
                      R"({"states": [{"name": "Idle", "transitions": [
                            {"to": "Idle", "conditions": [{"parameter": "Atack"}]}]}]})",
                      "conditions[0] \"Atack\": \"Atack\" is not a parameter"},
        MalformedCase{"ModeDoesNotFit",
                      R"({"parameters": [{"name": "attackSpeed", "type": "Float"}],
                          "states": [{"name": "Idle", "transitions": [{"to": "Idle",
                            "conditions": [{"parameter": "attackSpeed", "mode": "Equals"}]}]}]})",
                      "the mode Equals does not apply to the Float parameter \"attackSpeed\""},
        MalformedCase{"UnknownMode",
                      R"({"parameters": [{"name": "b", "type": "Bool"}],
                          "states": [{"name": "Idle", "transitions": [{"to": "Idle",
                            "conditions": [{"parameter": "b", "mode": "IsTrue"}]}]}]})",
                      "unknown mode \"IsTrue\""},
        MalformedCase{"FiresOnEveryStep",
                      R"({"states": [{"name": "A", "transitions": [{"to": "B"}]}, {"name": "B"}]})",
                      "it would fire on every step"},
        MalformedCase{"SameStateTwice", R"({"states": [{"name": "A"}, {"name": "A"}]})",
                      "states[1] \"A\": another state has this name already"},
        MalformedCase{
            "UnknownParameterType",
            R"({"parameters": [{"name": "x", "type": "Double"}], "states": [{"name": "A"}]})",
            "parameters[0] \"x\": unknown type \"Double\""},
        MalformedCase{"TriggerWithDefault",
                      R"({"parameters": [{"name": "x", "type": "Trigger", "default": true}],
                          "states": [{"name": "A"}]})",
                      "a trigger starts unset"},
        MalformedCase{"IntDefaultNotWhole",
                      R"({"parameters": [{"name": "x", "type": "Int", "default": 1.5}],
                          "states": [{"name": "A"}]})",
                      "\"default\" must be a whole number"},
        MalformedCase{"SpeedParameterNotAFloat",
                      R"({"parameters": [{"name": "go", "type": "Bool"}],
                          "states": [{"name": "A", "speedParameter": "go"}]})",
                      "the speed parameter \"go\" must be a Float parameter"},
        MalformedCase{"DefaultStateUnknown", R"({"defaultState": "B", "states": [{"name": "A"}]})",
                      "the default state \"B\" is not one of the states"},
        MalformedCase{"NegativeDuration",
                      R"({"states": [{"name": "A", "transitions": [
                            {"to": "A", "hasExitTime": true, "duration": -1}]}]})",
                      "the duration must be 0 or more seconds"},
        MalformedCase{"MissingClipFile",
                      R"({"states": [{"name": "A", "clip": "Animators/Clips/No"}]})",
                      "the clip \"Animators/Clips/No\" could not be loaded"},
        MalformedCase{"ClipKeyTooShort",
                      R"({"states": [{"name": "A", "clip": {"length": 1, "tracks": [
                            {"path": "Body", "property": "position", "keys": [[0, 1, 2]]}]}}]})",
                      "states[0] \"A\".clip: tracks[0] \"Body\".keys[0]: a key is [time, x, y, z]"},
        MalformedCase{"ClipKeysOutOfOrder",
                      R"({"states": [{"name": "A", "clip": {"length": 1, "tracks": [
                            {"path": "Body", "property": "scale",
                             "keys": [[0.5, 1, 1, 1], [0.2, 1, 1, 1]]}]}}]})",
                      "keys[1]: time 0.2 comes before the previous key's 0.5"},
        MalformedCase{"ClipUnknownProperty",
                      R"({"states": [{"name": "A", "clip": {"length": 1, "tracks": [
                            {"path": "Body", "property": "colour", "keys": [[0, 1, 1, 1]]}]}}]})",
                      "unknown property \"colour\""},
        MalformedCase{"ClipRotationKeyedTwice",
                      R"({"states": [{"name": "A", "clip": {"length": 1, "tracks": [
                            {"path": "Body", "property": "euler", "keys": [[0, 1, 1, 1]]},
                            {"path": "Body", "property": "rotation", "keys": [[0, 0, 0, 0, 1]]}]}}]})",
                      "the rotation of \"Body\" is keyed by an earlier track already"},
        MalformedCase{"ClipEventAfterItsEnd",
                      R"({"states": [{"name": "A", "clip": {"length": 1,
                            "events": [{"time": 1.5, "name": "Hit"}]}}]})",
                      "events[0] \"Hit\": time 1.5 is after the end of the clip"},
        MalformedCase{"ClipEventWithoutName",
                      R"({"states": [{"name": "A", "clip": {"length": 1,
                            "events": [{"time": 0.5}]}}]})",
                      "events[0]: \"name\" is missing"},
        MalformedCase{"ClipWithoutLength", R"({"states": [{"name": "A", "clip": {"tracks": []}}]})",
                      "\"length\" is missing and no key or event gives one"}),
    [](const ::testing::TestParamInfo<MalformedCase>& p) { return p.param.label; });

// A misspelt key is a warning and not an error, so the controller still loads and the setting it
// was meant for keeps its default.
TEST(AnimatorContent, UnknownKeysAreWarnedAboutAndTheRestIsRead) {
  TempResources files;
  files.Write("Animators/Typo.json", R"({"states": [{"name": "A", "transitions": [
      {"to": "A", "hasExitTime": true, "exitTme": 0.5}]}]})");
  ContentReport report;
  auto c = AnimatorControllers::Load("Animators/Typo", &report);
  ASSERT_NE(c, nullptr);
  ASSERT_EQ(report.warnings.size(), 1u);
  EXPECT_NE(report.warnings[0].find("unknown key \"exitTme\" is ignored"), std::string::npos);
  // The 0.5 was given under the misspelt key, so it is lost and the exit time stays at its default
  // of 1.
  EXPECT_EQ(c->Data().states[0].transitions[0].exitTime, 1);
}

// Two animators share one broken file. Both must stay inert, and the fault must be logged once and
// not once for each animator.
TEST(AnimatorContent, AnAnimatorWithABrokenControllerDoesNothingAndSaysSoOnce) {
  TempResources files;
  // Cut off in the middle of the list, so it already fails as JSON.
  files.Write("Animators/Broken.json", "{\"states\": [");
  Engine e;
  // Has to exist before the first SetControllerPath, or the single error could be logged unseen
  // and the count would be 0.
  LogCapture log;
  GameObject& a = e.CreateObject("A");
  Animator& first = a.AddComponent<Animator>();
  first.SetControllerPath("Animators/Broken");
  Animator& second = e.CreateObject("B").AddComponent<Animator>();
  second.SetControllerPath("Animators/Broken");
  EXPECT_EQ(first.Controller(), nullptr);
  // The path is kept even though nothing could be loaded from it, so the animator still shows what
  // it was asked to use.
  EXPECT_EQ(first.ControllerPath(), "Animators/Broken");
  EXPECT_EQ(log.Count(LogLevel::Error), 1);
  // With no controller there are no parameters to set and no state to advance; the trigger and the
  // frames after it must simply have no effect.
  first.SetTrigger("Attack");
  e.RunFrames(3);
  EXPECT_FALSE(first.GetCurrentStateInfo().Valid());
}

// ---------------------------------------------------------------- on a template

TEST(AnimatorContent, ATemplateOfSimplePartsAnimatesFromItsController) {
  ResourceRoot root(FixturesRoot());
  // Comes before the template is loaded and instantiated, because the template names its
  // components and the registry is what turns those names into objects.
  RegisterAnimComponents(ComponentRegistry::Global());
  Engine e;
  auto t = Templates::Load("Templates/Hand");
  ASSERT_NE(t, nullptr);
  ContentReport report;
  GameObject* hand = Instantiate(*t, nullptr, &report);
  ASSERT_NE(hand, nullptr);
  EXPECT_TRUE(report.Ok()) << report.errors.front();
  Animator* animator = hand->GetComponent<Animator>();
  ASSERT_NE(animator, nullptr);
  EXPECT_EQ(animator->ControllerPath(), "Animators/Hand");
  EXPECT_EQ(animator->UpdateMode(), AnimatorUpdateMode::AnimatePhysics);
  ASSERT_NE(animator->Controller(), nullptr);
  // Added to the same object as the animator, since that is where its events are heard, and only
  // after instantiation, so it follows the template's own components. The saved JSON is read with
  // that order in mind.
  EventLog& log = hand->AddComponent<EventLog>();
  Transform* arm = hand->transform().Find("Body/Arm_L");
  ASSERT_NE(arm, nullptr);

  animator->SetFloat("attackSpeed", 2.0f / 3);  // with the state's 1.5: clip time = game time
  animator->SetTrigger("Attack");
  e.RunSeconds(0.3);  // 15 physics steps: the first enters Attack, 0.1 s of fade after it
  EXPECT_TRUE(animator->GetCurrentStateInfo().IsName("Attack"));
  // Of the 15 steps of 0.02 s, the first only enters the state and the other 14 advance it: 14 *
  // 0.02 = 0.28 s. The clip is 1 s long, so the normalized time is 0.28 too. The tolerance is far
  // below the 0.02 that one step too many or too few would add.
  EXPECT_NEAR(animator->GetCurrentStateInfo().normalizedTime, 0.28f, 1e-4f);
  // The fade is over by now, so the pose is Attack's alone. The expected value is a straight ramp
  // that reaches 2 at 0.5 s: 2 * 0.28 / 0.5 = 1.12.
  EXPECT_NEAR(arm->LocalPosition().z, 2 * 0.28f / 0.5f, 1e-3f);
  EXPECT_NEAR(arm->LocalPosition().y, 1, 1e-5f);
  EXPECT_NEAR(hand->transform().Find("Body")->LocalScale().x, 1, 1e-5f) << "stepped: not yet";

  // Brings the clip to 0.58 s, past its first event and the scale key but short of the event at
  // 1.0.
  e.RunSeconds(0.3);
  EXPECT_EQ(log.Names(), std::vector<std::string>{"Attack"});
  // A stepped track holds its old value until the next key and then jumps, so the scale goes from
  // 1 straight to 1.2 with nothing in between.
  EXPECT_NEAR(hand->transform().Find("Body")->LocalScale().x, 1.2f, 1e-5f);
  // Another 25 steps would take the clip time to 1.08 s, enough to cross the event placed on the
  // clip's very end.
  e.RunSeconds(0.5);
  EXPECT_EQ(log.Names(), (std::vector<std::string>{"Attack", "AttackAnimationComplete"}));
  // Follows from the AnimatePhysics mode: the animator advances in the physics step, so its events
  // are raised there as well.
  EXPECT_TRUE(log.heard[1].inFixedStep);
  EXPECT_EQ(log.heard[1].intParameter, 1);

  // Written back, the animator keeps what content gave it.
  const json saved = SaveTemplateJson(*hand);
  // Index 0 is the animator, because the template's components come before the event log this test
  // added.
  const json& fields = saved["components"][0]["fields"];
  EXPECT_EQ(fields["controller"], "Animators/Hand");
  // The mode is saved by name and not as a number, so reordering the enum would not change the
  // meaning of saved files.
  EXPECT_EQ(fields["updateMode"], "AnimatePhysics");
}

}  // namespace
