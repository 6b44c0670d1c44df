// Broken content: every case names the file and where in it, builds what it can and never
// crashes.
#include <gtest/gtest.h>

#include <functional>

#include "test_components.h"

using namespace engine;
using contenttest::TempResources;
using contenttest::TestSpiderBrain;
using contenttest::TestSpiderHead;

namespace {

// One broken file with the error it must give and a look at what was built in spite of it.
// TestBody-style checks are shared, so a new fault needs only a new entry in TemplateCases().
struct BrokenCase {
  // Becomes the last part of the test's name, so it must be unique and hold only letters, digits
  // and underscores, as GoogleTest demands.
  const char* name;
  const char* file;  // relative to the resource root
  const char* text;
  // Fragments of the one error line, after the file's full path.
  std::vector<std::string> fragments;
  // What was still built; null when nothing could be.
  std::function<void(GameObject*)> check;
};

const std::vector<BrokenCase>& TemplateCases() {
  static const std::vector<BrokenCase> cases = {
      {"MalformedJson",
       "Monsters/Bad.json",
       "{\n  \"name\": \"Bad\",\n  \"components\": [\n    {\"type\": \"TestSpiderHead\",}\n  ]\n}",
       {"Malformed JSON", "at line 4, column 31"},
       nullptr},
      {"TemplateIsAList",
       "Monsters/Bad.json",
       R"([{"name": "A"}])",
       {"a template is one object, not a list"},
       nullptr},
      {"UnknownComponentType",
       "Monsters/Bad.json",
       R"({"name": "Root", "children": [
          {"name": "Body", "components": [
            {"type": "NoSuchThing", "fields": {"x": 1}},
            {"type": "TestSpiderHead", "fields": {"bites": 2}}]}]})",
       {": Root/Body: components[0]: unknown component type \"NoSuchThing\""},
       [](GameObject* root) {
         // The unknown component is left out while the one after it is still added and read, which
         // leaves one component on Body.
         ASSERT_NE(root, nullptr);
         GameObject& body = root->transform().GetChild(0)->gameObject();
         EXPECT_EQ(body.Components().size(), 1u);
         EXPECT_EQ(body.GetComponent<TestSpiderHead>()->bites, 2);
       }},
      {"ReferenceToUnknownId",
       "Monsters/Bad.json",
       R"({"name": "Root", "components": [
          {"type": "TestSpiderBrain", "fields": {"speed": 3, "head": {"ref": "nobody"}}}]})",
       {": Root: TestSpiderBrain.head: reference to unknown id \"nobody\""},
       [](GameObject* root) {
         // A reference that leads nowhere leaves the handle empty, but the other field is read and
         // the component still wakes.
         auto* brain = root->GetComponent<TestSpiderBrain>();
         EXPECT_FALSE(brain->head);
         EXPECT_EQ(brain->speed, 3.0f);
         EXPECT_TRUE(brain->seen.awake);
       }},
      {"UnknownIdInAList",
       "Monsters/Bad.json",
       R"({"name": "Root", "id": "me", "components": [
          {"type": "TestSpiderBrain", "fields": {"legs": [{"ref": "me"}, {"ref": "ghost"}]}}]})",
       {": Root: TestSpiderBrain.legs[1]: reference to unknown id \"ghost\""},
       [](GameObject* root) {
         // The bad entry keeps its place as an empty handle, so the list still has two elements
         // and later indices would not shift. "me" is the root's own id.
         auto* brain = root->GetComponent<TestSpiderBrain>();
         ASSERT_EQ(brain->legs.size(), 2u);
         EXPECT_EQ(brain->legs[0].Get(), root);
         EXPECT_FALSE(brain->legs[1]);
       }},
      {"WrongValueType",
       "Monsters/Bad.json",
       R"({"name": "Root", "components": [
          {"type": "TestSpiderBrain", "fields": {"speed": "fast"}}]})",
       {": Root: TestSpiderBrain.speed: expected a number, got the string \"fast\""},
       [](GameObject* root) { EXPECT_EQ(root->GetComponent<TestSpiderBrain>()->speed, 1.0f); }},
      {"WrongObjectValue",
       "Monsters/Bad.json",
       R"({"name": "Root", "layer": "Road", "tag": "T"})",
       {": Root: layer: expected a whole number, got the string \"Road\""},
       [](GameObject* root) {
         // The layer stays at 0, and the tag beside it is still applied.
         EXPECT_EQ(root->Layer(), 0);
         EXPECT_EQ(root->Tag(), "T");
       }},
      {"WrongTransformValue",
       "Monsters/Bad.json",
       R"({"name": "Root", "transform": {"position": [1, 2], "scale": [3, 3, 3]}})",
       {": Root: transform.position: expected a list of 3 numbers"},
       [](GameObject* root) {
         // A position with two numbers is refused as a whole, not half filled with 1 and 2; the
         // valid scale still counts.
         EXPECT_EQ(root->transform().LocalPosition(), Vec3(0));
         EXPECT_EQ(root->transform().LocalScale(), Vec3(3));
       }},
      {"DuplicateId",
       "Monsters/Bad.json",
       R"({"name": "Root", "id": "x",
          "children": [{"name": "Child", "id": "x"}]})",
       {": Root/Child: id: duplicate id \"x\" (first used by Root)"},
       [](GameObject* root) { EXPECT_EQ(root->transform().ChildCount(), 1u); }},
      {"ChildIsNotAnObject",
       "Monsters/Bad.json",
       R"({"name": "Root", "children": [5, {"name": "Fine"}]})",
       {": Root: children[0]: expected an object, got number"},
       [](GameObject* root) {
         // The number 5 is skipped, so "Fine", second in the file, becomes child 0.
         ASSERT_EQ(root->transform().ChildCount(), 1u);
         EXPECT_EQ(root->transform().GetChild(0)->gameObject().Name(), "Fine");
       }},
      {"ComponentWithoutType",
       "Monsters/Bad.json",
       R"({"name": "Root", "components": [{"fields": {}}]})",
       {": Root: components[0]: a component needs a \"type\""},
       [](GameObject* root) { EXPECT_TRUE(root->Components().empty()); }},
      {"ComponentsNotAList",
       "Monsters/Bad.json",
       R"({"name": "Root", "components": {"type": "TestSpiderHead"}})",
       {": Root: components: expected a list of components"},
       [](GameObject* root) { EXPECT_TRUE(root->Components().empty()); }},
  };
  return cases;
}

class BrokenTemplate : public ::testing::TestWithParam<BrokenCase> {};

// Writes the file, loads and instantiates it, then checks the report, the log and the objects.
// Loading and instantiating share one report, so the fault may be found in either step.
TEST_P(BrokenTemplate, IsReportedWithFileAndPlace) {
  const BrokenCase& c = GetParam();
  TempResources resources;
  // The full path of the written file, which the error line must contain.
  std::string file = resources.Write(c.file, c.text);
  Engine engine;
  LogCapture log;
  ContentReport report;
  // Templates are asked for without their extension: "Monsters/Bad.json" becomes "Monsters/Bad".
  std::string path = std::string(c.file).substr(0, std::string(c.file).rfind('.'));
  // Stays null when loading fails, which is what a case without a check expects.
  GameObject* root = nullptr;
  if (auto t = Templates::Load(path, &report)) root = Instantiate(*t, nullptr, &report);

  EXPECT_FALSE(report.Ok());
  // One fault must give one error, with no others following from it. The test stops here
  // otherwise, since the first entry is read next.
  ASSERT_EQ(report.errors.size(), 1u);
  const std::string& line = report.errors[0];
  EXPECT_NE(line.find(file), std::string::npos) << line;
  for (const std::string& f : c.fragments) EXPECT_NE(line.find(f), std::string::npos) << line;
  // The log must carry the same line as the report, at error level.
  EXPECT_TRUE(log.Contains(LogLevel::Error, line));
  if (c.check) {
    ASSERT_NE(root, nullptr);
    c.check(root);
  } else {
    EXPECT_EQ(root, nullptr);
  }
}

// The outer param is GoogleTest's description of the case and the inner one the BrokenCase, whose
// name yields test names ending in, for example, "/MalformedJson".
INSTANTIATE_TEST_SUITE_P(Cases, BrokenTemplate, ::testing::ValuesIn(TemplateCases()),
                         [](const auto& param) { return std::string(param.param.name); });

TEST(BrokenContent, MissingTemplateIsReportedAndRemembered) {
  TempResources resources;
  LogCapture log;
  ContentReport report;
  EXPECT_EQ(Templates::Load("Monsters/9999", &report), nullptr);
  ASSERT_EQ(report.errors.size(), 1u);
  EXPECT_NE(report.errors[0].find("Template not found: \"Monsters/9999\""), std::string::npos);
  // Asked again, the caller still hears why, but the log is not flooded.
  ContentReport again;
  EXPECT_EQ(Templates::Load("Monsters/9999", &again), nullptr);
  // The failure is remembered together with its message, so the second report equals the first
  // while the log below still counts one error.
  EXPECT_EQ(again.errors, report.errors);
  EXPECT_EQ(log.Count(LogLevel::Error), 1);
}

TEST(BrokenContent, CachedTemplateLogsItsProblemsOnceButReportsThemEveryTime) {
  TempResources resources;
  // Two faults of different weight: the missing reference is an error, the misspelt "sped" only a
  // warning.
  resources.Write("Monsters/Pooled.json", R"({"name": "Pooled", "components": [
      {"type": "TestSpiderBrain", "fields": {"head": {"ref": "missing"}, "sped": 1}}]})");
  Engine engine;
  auto t = Templates::Load("Monsters/Pooled");
  ASSERT_NE(t, nullptr);
  // Capturing starts after the load, so the counts below cover only what the three instantiations
  // log.
  LogCapture log;
  for (int i = 0; i < 3; ++i) {
    // A fresh report each time round shows that every caller hears of both problems, even when the
    // log has already had them.
    ContentReport report;
    ASSERT_NE(Instantiate(*t, nullptr, &report), nullptr);
    EXPECT_EQ(report.errors.size(), 1u);
    EXPECT_EQ(report.warnings.size(), 1u);
  }
  EXPECT_EQ(log.Count(LogLevel::Error), 1);
  EXPECT_EQ(log.Count(LogLevel::Warning), 1);
}

TEST(BrokenContent, SceneErrorsNameTheFile) {
  TempResources resources;
  std::string shape = resources.Write("scenes/Shape.json", R"({"objects": 5})");
  std::string bad = resources.Write("scenes/Half.json", R"([
      {"name": "Good", "components": [{"type": "TestSpiderHead", "fields": {"bites": 1}}]},
      {"name": "Broken", "components": [{"type": "Nope"}]}])");
  Engine engine;
  Scene& scene = engine.CreateScene("S");

  ContentReport missing;
  // Scenes are asked for by bare name: "Shape" stands for scenes/Shape.json under the resource
  // root.
  EXPECT_FALSE(LoadSceneContent(scene, "Nowhere", &missing));
  ASSERT_EQ(missing.errors.size(), 1u);
  EXPECT_NE(missing.errors[0].find("Scene not found: \"Nowhere\""), std::string::npos);

  ContentReport wrongShape;
  EXPECT_FALSE(LoadSceneContent(scene, "Shape", &wrongShape));
  ASSERT_EQ(wrongShape.errors.size(), 1u);
  // Position 0 means that the line begins with the file's path, which is stricter than containing
  // it.
  EXPECT_EQ(wrongShape.errors[0].find(shape + ": a scene is a list of root objects"), 0u);

  ContentReport half;
  // False means that something went wrong, not that nothing was built: the checks below find both
  // objects.
  EXPECT_FALSE(LoadSceneContent(scene, "Half", &half));
  ASSERT_EQ(half.errors.size(), 1u);
  EXPECT_EQ(half.errors[0].find(bad + ": Broken: components[0]: unknown component type"), 0u);
  // The rest of the scene is there and awake.
  ASSERT_NE(scene.Find("Good"), nullptr);
  EXPECT_EQ(scene.Find("Good")->GetComponent<TestSpiderHead>()->awakeCount, 1);
  // The object itself survives the loss of its only component.
  EXPECT_NE(scene.Find("Broken"), nullptr);
}

TEST(BrokenContent, InstantiatingWithoutAnEngineFailsCleanly) {
  // Built straight from JSON, with no engine alive. The second argument is the name that errors
  // give as their source; the test writes no such file.
  Template t(nlohmann::json::parse(R"({"name": "Lonely"})"), "lonely.json");
  ContentReport report;
  EXPECT_EQ(Instantiate(t, nullptr, &report), nullptr);
  ASSERT_EQ(report.errors.size(), 1u);
  EXPECT_NE(report.errors[0].find("lonely.json: cannot instantiate without a running engine"),
            std::string::npos);
}

}  // namespace
