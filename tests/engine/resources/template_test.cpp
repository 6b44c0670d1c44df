// Templates, clones of live objects and scene content, built through the registry.
#include <gtest/gtest.h>

#include "test_components.h"

using namespace engine;
using contenttest::FixturesRoot;
using contenttest::ResourceRoot;
using contenttest::TestSpiderBrain;
using contenttest::TestSpiderHead;
using nlohmann::json;

namespace {

// The resource root is a member declared before the engine, so the fixtures folder is set and the
// template cache emptied before the engine is built. Destruction runs the other way round, and the
// old root comes back only after the engine is gone.
class Content : public ::testing::Test {
 protected:
  Content() : _root(FixturesRoot()) {}
  ResourceRoot _root;
  Engine _engine;
};

// Raw pointers into one spider, usable only while that spider lives. A part that was not found is
// null.
struct SpiderParts {
  GameObject* root;
  TestSpiderBrain* brain;
  TestSpiderHead* head;
  GameObject* leftLeg;
  GameObject* rightLeg;
};

// Finds the parts by child name, independently of the handles the brain holds, so the two can be
// compared. The root is dereferenced at once and must not be null.
SpiderParts PartsOf(GameObject* root) {
  SpiderParts p{root, root->GetComponent<TestSpiderBrain>(), nullptr,
                root->transform().Find("LeftLeg") ? &root->transform().Find("LeftLeg")->gameObject()
                                                  : nullptr,
                root->transform().Find("RightLeg")
                    ? &root->transform().Find("RightLeg")->gameObject()
                    : nullptr};
  if (Transform* h = root->transform().Find("Head"))
    p.head = h->gameObject().GetComponent<TestSpiderHead>();
  return p;
}

// A failing ASSERT leaves only this helper, and the calling test carries on after it.
void ExpectSpiderRefersToItself(const SpiderParts& s) {
  ASSERT_NE(s.brain, nullptr);
  ASSERT_NE(s.head, nullptr);
  ASSERT_NE(s.leftLeg, nullptr);
  ASSERT_NE(s.rightLeg, nullptr);
  // Comparing addresses, not values, is what catches a handle that leads to another spider with
  // the same field values.
  EXPECT_EQ(s.brain->head.Get(), s.head);
  ASSERT_EQ(s.brain->legs.size(), 2u);
  EXPECT_EQ(s.brain->legs[0].Get(), s.leftLeg);
  EXPECT_EQ(s.brain->legs[1].Get(), s.rightLeg);
  EXPECT_EQ(s.brain->body.Get(), s.root);
  EXPECT_EQ(s.head->brain.Get(), s.brain);
}

// Two copies are needed here: with one, references bound to the first instance made would go
// unnoticed.
TEST_F(Content, TemplateWithInternalReferencesInstantiatedTwiceRefersToItsOwnParts) {
  auto t = Templates::Load("Monsters/Spider");
  ASSERT_NE(t, nullptr);
  EXPECT_EQ(Templates::Load("Monsters/Spider"), t);  // parsed once

  GameObject& holder = _engine.CreateObject("Holder");
  ContentReport report;
  // Both copies write to the same report, so the single check below covers the two of them.
  SpiderParts a = PartsOf(Instantiate(*t, &holder.transform(), &report));
  SpiderParts b = PartsOf(Instantiate(*t, &holder.transform(), &report));
  // The streamed message is evaluated only when the check fails, so front() is not called on an
  // empty error list.
  EXPECT_TRUE(report.Ok()) << report.errors.front();
  ExpectSpiderRefersToItself(a);
  ExpectSpiderRefersToItself(b);
  EXPECT_NE(a.root, b.root);
  EXPECT_NE(a.head, b.head);

  // The authored object data came along.
  EXPECT_EQ(a.root->transform().Parent(), &holder.transform());
  EXPECT_EQ(a.root->Name(), "Spider");
  EXPECT_EQ(a.root->Tag(), "Monster");
  EXPECT_EQ(a.root->Layer(), 8);
  EXPECT_EQ(a.root->transform().LocalPosition(), Vec3(1, 0, 2));
  EXPECT_NEAR(a.root->transform().LocalEulerAngles().y, 90.0f, 1e-3f);
  EXPECT_EQ(a.root->transform().LocalScale(), Vec3(2));
  EXPECT_EQ(a.brain->speed, 2.5f);
  EXPECT_EQ(a.brain->shell.Path(), "FX/Shell");
  EXPECT_EQ(a.head->bites, 3);
  Transform* eye = a.root->transform().Find("Head/Eye");
  ASSERT_NE(eye, nullptr);
  EXPECT_FALSE(eye->gameObject().ActiveSelf());
  EXPECT_TRUE(a.root->ActiveInHierarchy());
}

// Checks the snapshot the brain takes inside Awake rather than its present fields, since values
// filled in too late would look right by the time the test reads them. The position passed in
// replaces the authored (1, 0, 2).
TEST_F(Content, AwakeSeesFieldsReferencesAndPlacementAlreadySet) {
  auto t = Templates::Load("Monsters/Spider");
  GameObject* spider = Instantiate(*t, Vec3(10, 0, -3), QuatIdentity());
  auto* brain = spider->GetComponent<TestSpiderBrain>();
  EXPECT_TRUE(brain->seen.awake);
  EXPECT_TRUE(brain->seen.enabled);
  EXPECT_EQ(brain->seen.speed, 2.5f);
  // The head is a child, woken after the brain, yet its fields were read before either.
  EXPECT_EQ(brain->seen.headBites, 3);
  // Counts only handles that resolved during Awake; two means both legs already existed and were
  // linked.
  EXPECT_EQ(brain->seen.liveLegs, 2u);
  EXPECT_EQ(brain->seen.position, Vec3(10, 0, -3));
  EXPECT_EQ(PartsOf(spider).head->awakeCount, 1);
}

// Loading the fields does not depend on waking: bites is already 7 while Awake has not run.
TEST_F(Content, AuthoredInactiveRootWakesOnlyWhenActivated) {
  GameObject* sleeper = Instantiate(*Templates::Load("Monsters/Sleeper"));
  ASSERT_NE(sleeper, nullptr);
  auto* head = sleeper->GetComponent<TestSpiderHead>();
  EXPECT_FALSE(sleeper->ActiveSelf());
  EXPECT_EQ(head->bites, 7);
  EXPECT_EQ(head->awakeCount, 0);
  // Awake runs within this call, as the count goes from 0 to 1 without a frame in between.
  sleeper->SetActive(true);
  EXPECT_EQ(head->awakeCount, 1);
}

TEST_F(Content, RegisteredComponentsAreSteppedByTheirOverrides) {
  GameObject* spider = Instantiate(*Templates::Load("Monsters/Spider"));
  auto* brain = spider->GetComponent<TestSpiderBrain>();
  // The registered name leaves out the namespace, although the registration macro is given the
  // qualified type.
  EXPECT_EQ(brain->TypeName(), "TestSpiderBrain");
  _engine.Frame();
  _engine.Frame();
  EXPECT_EQ(brain->updates, 2);
}

// The brain holds just the path "FX/Shell"; Get() turns it into a template, and Instantiate builds
// that template under the given parent.
TEST_F(Content, TemplateReferenceInstantiatesTheNamedTemplate) {
  GameObject* spider = Instantiate(*Templates::Load("Monsters/Spider"));
  const TemplateRef& shellRef = spider->GetComponent<TestSpiderBrain>()->shell;
  ASSERT_NE(shellRef.Get(), nullptr);
  GameObject* shell = shellRef.Instantiate(&spider->transform());
  ASSERT_NE(shell, nullptr);
  EXPECT_EQ(shell->Name(), "Shell");
  EXPECT_EQ(shell->GetComponent<TestSpiderHead>()->bites, 4);
  EXPECT_EQ(shell->transform().Parent(), &spider->transform());
}

// "Sleeper" comes before "Spider" because 'l' sorts before 'p'. The shell template lies under
// "FX", so it does not add to the count of two.
TEST_F(Content, LoadAllReadsAFolderInPathOrder) {
  auto all = Templates::LoadAll("Monsters");
  ASSERT_EQ(all.size(), 2u);
  EXPECT_EQ(all[0]->Path(), "Monsters/Sleeper");
  EXPECT_EQ(all[1]->Path(), "Monsters/Spider");
}

// A visitor with a hidden split child inside it and a path drawer outside it.
struct LiveVisitor {
  GameObject* lamp;
  GameObject* visitor;
  GameObject* split;
  TestSpiderBrain* brain;
  TestSpiderHead* splitHead;
  TestSpiderHead* lampHead;
};

// Builds the mix of links the clone and save tests rely on. Changing a handle here changes the
// counts and indices they expect.
LiveVisitor MakeLiveVisitor(Engine& engine) {
  LiveVisitor v{};
  v.lamp = &engine.CreateObject("Lamp");
  v.lampHead = &v.lamp->AddComponent<TestSpiderHead>();
  v.visitor = &engine.CreateObject("Visitor");
  v.visitor->transform().SetLocalPosition({3, 0, 1});
  v.split = &engine.CreateObject("Split", &v.visitor->transform());
  // Switched off before its component is added, so the head is attached to an object that is
  // already inactive.
  v.split->SetActive(false);
  v.splitHead = &v.split->AddComponent<TestSpiderHead>();
  v.brain = &v.visitor->AddComponent<TestSpiderBrain>();
  v.brain->speed = 6;
  v.brain->head = v.splitHead->HandleAs<TestSpiderHead>();  // inside
  v.brain->body = v.lamp->GetHandle();                      // outside
  // One leg of each kind, in this order: inside the visitor, outside it, and an empty handle.
  v.brain->legs = {v.split->GetHandle(), v.lamp->GetHandle(), Handle<GameObject>()};
  v.splitHead->brain = v.brain->HandleAs<TestSpiderBrain>();  // inside, upwards
  v.splitHead->bites = 2;
  return v;
}

TEST_F(Content, CloningRemapsReferencesInsideAndKeepsThoseOutside) {
  LiveVisitor v = MakeLiveVisitor(_engine);
  GameObject& wave = _engine.CreateObject("Wave");

  // The second pass shows that a new clone links to its own parts and not to those of the clone
  // before it.
  for (int copy = 0; copy < 2; ++copy) {
    SCOPED_TRACE(copy);
    ContentReport report;
    GameObject* clone = Instantiate(*v.visitor, &wave.transform(), &report);
    ASSERT_NE(clone, nullptr);
    EXPECT_TRUE(report.Ok());
    EXPECT_EQ(clone->transform().Parent(), &wave.transform());
    EXPECT_EQ(clone->transform().LocalPosition(), Vec3(3, 0, 1));
    auto* brain = clone->GetComponent<TestSpiderBrain>();
    Transform* split = clone->transform().Find("Split");
    ASSERT_NE(brain, nullptr);
    ASSERT_NE(split, nullptr);
    auto* splitHead = split->gameObject().GetComponent<TestSpiderHead>();
    EXPECT_FALSE(split->gameObject().ActiveSelf());  // hidden children stay hidden

    EXPECT_EQ(brain->speed, 6.0f);
    EXPECT_EQ(brain->head.Get(), splitHead);
    EXPECT_EQ(splitHead->brain.Get(), brain);
    EXPECT_EQ(splitHead->bites, 2);
    // The lamp is not under the visitor and so has no copy; every clone shares the one original.
    EXPECT_EQ(brain->body.Get(), v.lamp);
    ASSERT_EQ(brain->legs.size(), 3u);
    EXPECT_EQ(brain->legs[0].Get(), &split->gameObject());
    EXPECT_EQ(brain->legs[1].Get(), v.lamp);
    // An empty handle keeps its slot, so the list still has three entries and the other indices do
    // not shift.
    EXPECT_FALSE(brain->legs[2]);
    EXPECT_TRUE(brain->seen.awake);
    // The split is inactive, yet its bites could be read when the brain woke, so fields are filled
    // in across the whole copy before anything wakes.
    EXPECT_EQ(brain->seen.headBites, 2);
  }
  // The original is untouched.
  EXPECT_EQ(v.brain->head.Get(), v.splitHead);
  EXPECT_EQ(v.splitHead->brain.Get(), v.brain);
  // One direct child per clone; each split hangs below its own clone and is not counted.
  EXPECT_EQ(wave.transform().ChildCount(), 2u);
}

// The source sits in a scene created by hand, which tells apart "same scene as the original" from
// wherever the engine puts objects by default.
TEST_F(Content, CloneOfAnInactiveObjectStaysAsleepAndGoesToTheOriginalsScene) {
  Scene& house = _engine.CreateScene("House");
  GameObject& original = house.CreateObject("Template");
  original.SetActive(false);
  original.AddComponent<TestSpiderHead>().bites = 9;
  GameObject* clone = Instantiate(original);
  ASSERT_NE(clone, nullptr);
  EXPECT_EQ(&clone->GetScene(), &house);
  EXPECT_EQ(clone->transform().Parent(), nullptr);
  EXPECT_FALSE(clone->ActiveSelf());
  // The clone takes over the inactive state before waking could happen, so Awake has not run
  // although bites was copied.
  EXPECT_EQ(clone->GetComponent<TestSpiderHead>()->awakeCount, 0);
  EXPECT_EQ(clone->GetComponent<TestSpiderHead>()->bites, 9);
}

TEST_F(Content, SavingKeepsOnlyReferencesItCanExpress) {
  LiveVisitor v = MakeLiveVisitor(_engine);
  LogCapture log;
  ContentReport report;
  json saved = SaveTemplateJson(*v.visitor, &report);
  // A reference that cannot be saved counts as a warning, not an error, so the report stays Ok.
  // The two come from body and legs[1]; legs[2] was empty from the start and gives none.
  EXPECT_TRUE(report.Ok());
  // The lamp is outside what was saved: its references become null, with a warning each.
  EXPECT_EQ(report.warnings.size(), 2u);
  EXPECT_TRUE(log.Contains(LogLevel::Warning, "reference to \"Lamp\" outside the saved objects"));
  const json& fields = saved["components"][0]["fields"];
  EXPECT_TRUE(fields["body"].is_null());
  EXPECT_TRUE(fields["legs"][1].is_null());
  // Ids appear only where something refers to them.
  EXPECT_EQ(fields["head"]["ref"], saved["children"][0]["components"][0]["id"]);
  EXPECT_EQ(fields["legs"][0]["ref"], saved["children"][0]["id"]);
  // The root object has no id because nothing inside points at the object itself, only at its
  // brain component.
  EXPECT_FALSE(saved.contains("id"));
  EXPECT_TRUE(saved["components"][0].contains("id"));  // the split head refers back to it
}

// The keeper's brain points into the gate, a separate root, so references can be resolved only
// once the objects of all roots exist.
TEST_F(Content, SceneContentResolvesReferencesAcrossRoots) {
  Scene& yard = _engine.CreateScene("Yard");
  ContentReport report;
  ASSERT_TRUE(LoadSceneContent(yard, "Yard", &report)) << report.errors.front();
  ASSERT_EQ(yard.RootObjects().size(), 2u);
  GameObject* gate = yard.Find("Gate");
  GameObject* keeper = yard.Find("Keeper");
  ASSERT_NE(gate, nullptr);
  ASSERT_NE(keeper, nullptr);
  auto* brain = keeper->GetComponent<TestSpiderBrain>();
  EXPECT_EQ(brain->head.Get(), gate->GetComponent<TestSpiderHead>());
  EXPECT_EQ(brain->body.Get(), gate);
  EXPECT_EQ(brain->legs.at(0).Get(), yard.Find("Keeper/Post"));
  // Not -1, the value recorded for a null head, so the link across roots was in place before the
  // brain woke.
  EXPECT_EQ(brain->seen.headBites, 1);
  EXPECT_EQ(brain->seen.position, Vec3(0, 0, 5));

  // Saved and loaded again, the scene comes back with the same links.
  json saved = SaveSceneJson(yard);
  Scene& again = _engine.CreateScene("Yard again");
  // Going through dump and parse proves the links survive as text. The first scene is still alive,
  // so the checks against objects found in the new one would fail if a link led back to the yard.
  ASSERT_TRUE(LoadSceneContentJson(again, json::parse(saved.dump()), "saved yard"));
  auto* brain2 = again.Find("Keeper")->GetComponent<TestSpiderBrain>();
  EXPECT_EQ(brain2->head.Get(), again.Find("Gate")->GetComponent<TestSpiderHead>());
  EXPECT_EQ(brain2->legs.at(0).Get(), again.Find("Keeper/Post"));
}

// Has no registration of its own, and the tests below depend on the registry not knowing it.
class Unregistered : public Component {};

TEST(ComponentRegistry, CreatesByNameAndRefusesATakenName) {
  Engine engine;
  GameObject& obj = engine.CreateObject("Obj");
  ComponentRegistry& registry = ComponentRegistry::Global();
  Component* c = registry.Create(obj, "TestSpiderHead");
  ASSERT_NE(c, nullptr);
  EXPECT_NE(dynamic_cast<TestSpiderHead*>(c), nullptr);
  EXPECT_EQ(c->TypeName(), "TestSpiderHead");
  // An unknown name gives null and adds nothing, which is why the object still has one component.
  EXPECT_EQ(registry.Create(obj, "NoSuchComponent"), nullptr);
  EXPECT_EQ(obj.Components().size(), 1u);

  EXPECT_TRUE(registry.Register<TestSpiderHead>("TestSpiderHead"));  // again: harmless
  LogCapture log;
  // The name belongs to another type, so this is refused and the first owner stays in place, as
  // the lookup by name shows.
  EXPECT_FALSE(registry.Register<Unregistered>("TestSpiderHead"));
  EXPECT_TRUE(log.Contains(LogLevel::Error, "\"TestSpiderHead\" is already taken"));
  EXPECT_EQ(registry.Find("TestSpiderHead")->type, std::type_index(typeid(TestSpiderHead)));
  // The registry is global to the process, so a refused type must leave no trace; the cloning test
  // after this one needs it to be unknown too.
  EXPECT_EQ(registry.Find<Unregistered>(), nullptr);
}

// A component that cannot be copied costs one error and is skipped, while the clone itself and its
// other components are still made.
TEST(ComponentRegistry, CloningLeavesOutAndReportsUnregisteredComponents) {
  Engine engine;
  GameObject& obj = engine.CreateObject("Obj");
  obj.AddComponent<Unregistered>();
  obj.AddComponent<TestSpiderHead>().bites = 5;
  LogCapture log;
  ContentReport report;
  GameObject* clone = Instantiate(obj, nullptr, &report);
  ASSERT_NE(clone, nullptr);
  EXPECT_EQ(clone->GetComponent<Unregistered>(), nullptr);
  EXPECT_EQ(clone->GetComponent<TestSpiderHead>()->bites, 5);
  ASSERT_EQ(report.errors.size(), 1u);
  EXPECT_NE(report.errors[0].find("unregistered type"), std::string::npos) << report.errors[0];
  // The same problem goes to the log as well, naming the object that was cloned.
  EXPECT_TRUE(log.Contains(LogLevel::Error, "clone of Obj"));
}

}  // namespace
