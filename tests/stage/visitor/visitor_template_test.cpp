// The visitor templates as content: they load cleanly and carry the parts the game needs.
#include <gtest/gtest.h>

#include "engine/physics/character_joint.h"
#include "engine/resources/template.h"
#include "stage/visitor/visitor_spawn.h"
#include "visitor_test_scene.h"

using namespace visitortest;

namespace {

// Checks the game's visitor templates by making live visitors from them and looking at their
// parts, skeleton, animator and behaviour. Make gives a bare visitor from a template's JSON;
// MakeReady also initialises it, sets its exit point and listens to it. The tests then move time
// on with Step and read the visitor's state. The spawn test goes round these helpers: it loads
// scene content into the active scene and lets SpawnVisitors turn the marks into visitors.
class VisitorTemplates : public VisitorScene {};

TEST_F(VisitorTemplates, EveryTemplateLoadsWithABodyOfBonesJointsAndAnAnimator) {
  for (const char* name :
       {"Visitor_Basic", "Visitor_Quick", "Visitor_Sturdy", "Visitor_Boss", "Visitor_Splitter"}) {
    SCOPED_TRACE(name);
    // A new capture for each template, opened before Make, so the zero counts below cover the
    // loading of this template alone.
    engine::LogCapture log;
    Visitor& v = Make(name);
    EXPECT_EQ(log.Count(engine::LogLevel::Error), 0);
    EXPECT_EQ(log.Count(engine::LogLevel::Warning), 0);
    EXPECT_TRUE(v.gameObject().CompareTag(Visitor::kTag));
    ASSERT_NE(v.MainCollider(), nullptr);
    EXPECT_EQ(v.MainCollider()->gameObject().Layer(), engine::kLayerVisitor);
    ASSERT_NE(v.HP(), nullptr);
    ASSERT_NE(v.DeadHandler(), nullptr);
    ASSERT_NE(v.Body(), nullptr);
    ASSERT_NE(v.Renderer(), nullptr);
    ASSERT_NE(v.HitFX(), nullptr);
    ASSERT_NE(v.ExclamationMark(), nullptr);

    engine::Animator* animator = v.GetAnimator();
    ASSERT_NE(animator, nullptr);
    for (const char* p : {Visitor::kParamPanic, Visitor::kParamRunning,
                          Visitor::kParamSpeedMultiplier, Visitor::kParamTimeOffset})
      EXPECT_TRUE(animator->HasParameter(p)) << p;

    // Head, torso, two arms, two legs; every limb hangs from the torso.
    dusk::VisitorBodyController& body = *v.Body();
    ASSERT_EQ(body.BoneRigidbodies().size(), 6u);
    engine::Rigidbody* root = body.RootBone();
    ASSERT_NE(root, nullptr);
    // The root bone hangs from nothing, and each other bone's joint must name it directly: an arm
    // jointed to the head, say, would fail.
    EXPECT_EQ(root->gameObject().GetComponent<engine::CharacterJoint>(), nullptr);
    for (const auto& bone : body.BoneRigidbodies()) {
      if (bone.Get() == root) continue;
      auto* joint = bone->gameObject().GetComponent<engine::CharacterJoint>();
      ASSERT_NE(joint, nullptr) << bone->gameObject().Name();
      EXPECT_EQ(joint->ConnectedBody(), root);
    }
    EXPECT_EQ(dusk::VisitorBodyController::FindHalfRoot(v.Renderer()->gameObject()), root);
    // Make puts every template at the origin unless told otherwise, so this visitor is removed and
    // a frame run before the next one is made.
    v.Remove();
    Step();
  }
}

TEST_F(VisitorTemplates, AVisitorWithoutHitPointsIsReportedRunsAndCannotBeAttacked) {
  engine::LogCapture log;
  // Make expects a clean content report, so what refers to the hit points has to go together with
  // the component: the blink component, the visitor's hp field and the gauge's visitorHP field.
  Visitor& v = MakeReady("Visitor_Basic", [](nlohmann::json& j) {
    nlohmann::json& components = j["components"];
    for (auto it = components.begin(); it != components.end();) {
      const bool refersToHP = (*it)["type"] == "VisitorHP" || (*it)["type"] == "VisitorBlinkOnHit";
      // Erasing returns the position after the removed element, so the loop moves on by one either
      // way and skips nothing when two such components stand side by side.
      it = refersToHP ? components.erase(it) : it + 1;
    }
    ComponentFields(j, "Visitor").erase("hp");
    for (nlohmann::json& child : j["children"])
      if (child["name"] == "HPGauge") child["components"][0]["fields"].erase("visitorHP");
  });
  EXPECT_TRUE(log.Contains(engine::LogLevel::Error, "has no VisitorHP"));
  v.StartRunningImmediately();
  Step(2);
  EXPECT_TRUE(v.IsInRunningState());
  EXPECT_TRUE(v.IsAlive());
  // Being alive and being a target are separate: without hit points the visitor stays alive, yet
  // refuses even an attack of 100 and can still leave by the exit.
  EXPECT_FALSE(v.IsTargetable());
  EXPECT_FALSE(v.TakeAttack(Attack(100)));
  v.SetArrived();
  Step();
  EXPECT_TRUE(IsIn<dusk::visitor_states::Exit>(v));
}

TEST_F(VisitorTemplates, TheAnimatorRunsAtTheVisitorsSpeedOutOfStepWithOthers) {
  Visitor& a = MakeReady();
  Visitor& b = MakeReady();
  Step();
  const float offsetA = a.GetAnimator()->GetFloat(Visitor::kParamTimeOffset);
  const float offsetB = b.GetAnimator()->GetFloat(Visitor::kParamTimeOffset);
  // Both visitors come from the same template, so the difference cannot lie in the content. The
  // offset lies in the half-open range from 0 to 1.
  EXPECT_NE(offsetA, offsetB);
  EXPECT_GE(offsetA, 0.0f);
  EXPECT_LT(offsetA, 1.0f);
  a.SetSpeedMultiplier(0.5f);
  EXPECT_FLOAT_EQ(a.SpeedMultiplier(), 0.5f);
  EXPECT_FLOAT_EQ(a.GetAnimator()->GetFloat(Visitor::kParamSpeedMultiplier), 0.5f);
  a.StartRunningImmediately();
  Step(3);
  EXPECT_TRUE(a.IsInRunningState());
  // After three steps the animator may still be blending, with Run as the next state and not yet
  // the current one, so either counts.
  EXPECT_TRUE(a.GetAnimator()->GetCurrentStateInfo().IsName("Run") ||
              a.GetAnimator()->GetNextStateInfo().IsName("Run"));
}

// A wave's spawn marks become visitors of their templates; a mark that names no template, or
// one that cannot be loaded, is reported by its place and simply goes, so its wave plays on.
TEST_F(VisitorTemplates, SpawnMarksBecomeVisitorsAndBrokenOnesAreReportedAndGo) {
  const auto spawn = [](const char* name, nlohmann::json fields) {
    return nlohmann::json{{"name", name},
                          {"transform", {{"position", {3, 0, 4}}}},
                          {"components", {{{"type", "VisitorSpawn"}, {"fields", fields}}}}};
  };
  nlohmann::json content = nlohmann::json::array(
      {{{"name", "Wave"},
        {"children",
         {spawn("Good", {{"visitor", {{"template", "Visitors/Visitor_Quick"}}}}),
          spawn("Missing", {{"visitor", {{"template", "Visitors/Nobody"}}}}),
          spawn("Unnamed", nlohmann::json::object())}}}});
  engine::LogCapture log;
  engine::Scene& scene = _engine.ActiveScene();
  engine::LoadSceneContentJson(scene, content, "spawn test");
  // The result counts visitors made, not marks found: three marks, of which two are broken, give
  // 1.
  EXPECT_EQ(dusk::SpawnVisitors(scene), 1);
  // The content names the file it could not find; the spawn says that it made nobody.
  EXPECT_TRUE(log.Contains(engine::LogLevel::Error, "\"Visitors/Nobody\" not found"));
  EXPECT_TRUE(log.Contains(engine::LogLevel::Error,
                           "[VisitorSpawn] Wave/Missing: it names no visitor template"));
  EXPECT_TRUE(log.Contains(engine::LogLevel::Error,
                           "[VisitorSpawn] Wave/Unnamed: it names no visitor template"));
  Step();
  engine::GameObject* wave = scene.Find("Wave");
  ASSERT_NE(wave, nullptr);
  ASSERT_EQ(wave->transform().ChildCount(), 1u) << "only the visitor is left";
  engine::GameObject& made = wave->transform().GetChild(0)->gameObject();
  // The visitor takes its mark's name and position, so whoever wrote the wave can still find it by
  // them.
  EXPECT_EQ(made.Name(), "Good");
  EXPECT_NE(made.GetComponent<Visitor>(), nullptr);
  EXPECT_EQ(made.transform().Position(), Vec3(3, 0, 4));
  // Nothing is made twice.
  EXPECT_EQ(dusk::SpawnVisitors(scene), 0);
}

}  // namespace
