// Waves as collections of visitors, the exit volume and the visitor stand-in.
#include <gtest/gtest.h>

#include "wave_test_scene.h"

using namespace wavetest;
using dusk::ExitTrigger;
using dusk::VisitorPlaceholder;

namespace {

// Checks who gets out of the house, in which order and how often. A fixture test puts
// VisitorPlaceholder objects into the exit's box by setting their transforms, runs StepPhysics,
// and compares the enemies that ExitTrigger reported, which the fixture gathers in _arrived. The
// remaining tests do without the fixture: one checks a Wave's hold on its visitors in a TestHouse,
// the others check the placeholder's own dying, arriving, running and removal in a bare engine.
class ExitFixture : public ::testing::Test {
 protected:
  ExitFixture() {
    dusk::RegisterWaveComponents(engine::ComponentRegistry::Global());
    engine::GameObject& exitObj = _engine.CreateObject("Exit");
    // The exit stands away from the origin, where new objects start, so nobody is inside until a
    // test moves them there.
    exitObj.transform().SetPosition(engine::Vec3(0, 0, 10));
    _exit = &exitObj.AddComponent<ExitTrigger>();
    _exit->OnEnemyArrived().Subscribe([this](dusk::IEnemy* e) { _arrived.push_back(e); });
  }

  VisitorPlaceholder& MakeVisitor(const char* name, const char* tag = nullptr) {
    engine::GameObject& obj = _engine.CreateObject(name);
    // The tag is set before the component is added, so the placeholder finds it already there.
    // Without one, the placeholder gives its object the visitor tag itself.
    if (tag) obj.SetTag(tag);
    return obj.AddComponent<VisitorPlaceholder>();
  }

  void StepPhysics() {
    // A frame need not contain a physics step, so frames are run until the step count moves. At
    // least one step has passed on return.
    const int64_t before = _engine.Time().fixedStepCount;
    while (_engine.Time().fixedStepCount == before) _engine.Frame();
  }

  engine::Engine _engine;
  ExitTrigger* _exit = nullptr;
  std::vector<dusk::IEnemy*> _arrived;
};

TEST_F(ExitFixture, OnlyVisitorsAreLetOut) {
  VisitorPlaceholder& visitor = MakeVisitor("Visitor");
  // The decoy has the visitor component but a foreign tag, the reverse of Plain below, so each of
  // the two conditions is tried without the other.
  VisitorPlaceholder& decoy = MakeVisitor("Decoy", "Decoration");
  engine::GameObject& plain = _engine.CreateObject("Plain");
  plain.SetTag(ExitTrigger::kVisitorTag);  // a visitor by tag, but nothing the wave knows
  for (engine::GameObject* obj : {&visitor.gameObject(), &decoy.gameObject(), &plain})
    obj->transform().SetPosition(engine::Vec3(0, 0, 10));
  StepPhysics();
  ASSERT_EQ(_arrived.size(), 1u);
  EXPECT_EQ(_arrived[0], &visitor);
  EXPECT_TRUE(visitor.HasArrived());
  EXPECT_FALSE(decoy.HasArrived());
}

TEST_F(ExitFixture, VisitorsComingInTogetherGoOutInTheOrderOfTheHousesObjects) {
  // Made in one order, standing in another: the house's order decides, so a run replays
  // the same whatever order memory handed the visitors out in.
  VisitorPlaceholder& first = MakeVisitor("MadeFirst");
  VisitorPlaceholder& second = MakeVisitor("MadeSecond");
  engine::GameObject& group = _engine.CreateObject("Group");
  engine::GameObject& nested = _engine.CreateObject("Nested", &group.transform());
  VisitorPlaceholder& inGroup = nested.AddComponent<VisitorPlaceholder>();
  // The root objects start as Exit, MadeFirst, MadeSecond, Group. Moving Group to the front and
  // then MadeSecond gives MadeSecond, Group, Exit, MadeFirst. Walking down that list and into
  // Group meets the visitors as second, inGroup, first.
  group.transform().SetAsFirstSibling();
  second.transform().SetAsFirstSibling();
  for (VisitorPlaceholder* v : {&first, &second, &inGroup})
    v->transform().SetPosition(engine::Vec3(0, 0, 10));
  StepPhysics();
  EXPECT_EQ(_arrived, (std::vector<dusk::IEnemy*>{&second, &inGroup, &first}));
}

TEST_F(ExitFixture, VisitorsOfAnotherSceneOrSwitchedOffStayIn) {
  // The same coordinates in another scene must not count, as the exit serves its own scene only.
  engine::Scene& other = _engine.CreateScene("Other");
  VisitorPlaceholder& elsewhere = other.CreateObject("Elsewhere").AddComponent<VisitorPlaceholder>();
  VisitorPlaceholder& off = MakeVisitor("Off");
  off.gameObject().SetActive(false);
  VisitorPlaceholder& removed = MakeVisitor("Removed");
  for (VisitorPlaceholder* v : {&elsewhere, &off, &removed})
    v->transform().SetPosition(engine::Vec3(0, 0, 10));
  engine::Destroy(removed.gameObject());  // marked, not yet gone: it must not get out
  StepPhysics();
  EXPECT_TRUE(_arrived.empty());
  // The visitor has stood in the box all along, but it is first noticed when switched on, and that
  // counts as its entry.
  off.gameObject().SetActive(true);
  StepPhysics();
  EXPECT_EQ(_arrived, (std::vector<dusk::IEnemy*>{&off}));
}

TEST_F(ExitFixture, AnEntryIsReportedOncePerEntering) {
  VisitorPlaceholder& visitor = MakeVisitor("Visitor");
  visitor.transform().SetPosition(engine::Vec3(0.2f, 0, 10));
  for (int i = 0; i < 5; ++i) StepPhysics();
  EXPECT_EQ(_arrived.size(), 1u);
  // Five steps inside gave one report. Only after a step spent outside, at x = 5, does coming back
  // give the second.
  visitor.transform().SetPosition(engine::Vec3(5, 0, 10));
  StepPhysics();
  visitor.transform().SetPosition(engine::Vec3(0, 0.4f, 10.4f));
  StepPhysics();
  EXPECT_EQ(_arrived.size(), 2u);
}

TEST_F(ExitFixture, TheBoxFollowsTheExitsPoseAndSize) {
  // Authored centre and half extents, turned and scaled with the exit.
  nlohmann::json fields = {{"center", {0, 0, 1}}, {"halfExtents", {1, 1, 0.5}}};
  engine::GameObject& obj = _engine.CreateObject("TurnedExit");
  obj.transform().SetPosition(engine::Vec3(100, 0, 0));
  obj.transform().SetEulerAngles(engine::Vec3(0, 90, 0));  // local +Z now points along +X
  obj.transform().SetLocalScale(engine::Vec3(2, 2, 2));
  auto& exit = obj.AddComponent<ExitTrigger>();
  ASSERT_TRUE(engine::FieldsFromJson(fields, exit));
  struct Case {
    engine::Vec3 point;
    bool inside;
  };
  // The centre (0, 0, 1), doubled and turned, lies 2 along +X, at (102, 0, 0). The half extents
  // double to 2, 2 and 1, and the turn lays the short side along X. The box thus spans X 101 to
  // 103, and Y and Z from -2 to 2: 102.9 is in, 103.2 and 100.5 are out, Z 1.9 is in, Y 2.1 is
  // out.
  for (const Case& c :
       {Case{{102, 0, 0}, true}, Case{{102.9f, 0, 0}, true}, Case{{103.2f, 0, 0}, false},
        Case{{100.5f, 0, 0}, false}, Case{{102, 0, 1.9f}, true}, Case{{102, 2.1f, 0}, false}}) {
    EXPECT_EQ(exit.Contains(c.point), c.inside)
        << c.point.x << ", " << c.point.y << ", " << c.point.z;
  }
}

TEST_F(ExitFixture, BottomPointFallsBackToTheExitWithAWarning) {
  engine::LogCapture log;
  EXPECT_EQ(_exit->BottomPoint(), engine::Vec3(0, 0, 10));
  EXPECT_TRUE(log.Contains(engine::LogLevel::Warning, "has no bottom point"));
}

TEST_F(ExitFixture, ASwitchedOffExitLetsNobodyOut) {
  VisitorPlaceholder& visitor = MakeVisitor("Visitor");
  _exit->SetEnabled(false);
  visitor.transform().SetPosition(engine::Vec3(0, 0, 10));
  StepPhysics();
  EXPECT_TRUE(_arrived.empty());
  // The visitor is already standing in the box, so switching the exit on must let it out without a
  // new walk in.
  _exit->SetEnabled(true);
  StepPhysics();
  EXPECT_EQ(_arrived.size(), 1u);
}

TEST(WaveTest, CollectsEveryVisitorBelowItAndTakesThemAlongWhenDestroyed) {
  TestHouse house({.waves = {[] {
                     WaveDef w = Plain(2);
                     // Two visitors and two hidden children of the first make the 4 expected
                     // below.
                     w.visitors[0].hiddenChildren = 2;
                     return w;
                   }()}});
  dusk::Wave* wave = house.manager->Waves()[0].wave.Get();
  ASSERT_NE(wave, nullptr);
  EXPECT_EQ(wave->Enemies().size(), 4u);  // hidden split children included

  house.manager->LoadWave(1);
  dusk::Wave* copy = house.manager->CurrentWave();
  auto visitors = house.Visitors();
  ASSERT_EQ(visitors.size(), 4u);
  // Moved out of the wave, it still belongs to it.
  visitors[3]->transform().SetParent(nullptr);
  // A handle can still be asked once its object is gone, which a plain pointer cannot. With its
  // parent cleared, the visitor is no longer reached through the hierarchy, so only the wave's own
  // list can take it along.
  engine::Handle<engine::GameObject> moved = visitors[3]->gameObject().GetHandle();
  engine::Destroy(copy->gameObject());
  house.engine.Frame();
  EXPECT_FALSE(moved.IsAlive());
}

TEST(VisitorPlaceholderTest, DiesOnceAndNotAfterGettingOut) {
  engine::Engine eng;
  auto& v = eng.CreateObject("Visitor").AddComponent<VisitorPlaceholder>();
  EXPECT_EQ(v.gameObject().Tag(), ExitTrigger::kVisitorTag);
  int kills = 0;
  v.OnKilled().Subscribe([&](dusk::IEnemy* e) {
    EXPECT_EQ(e, &v);
    // The visitor is already dead when its listeners are called, so one that counts the living
    // does not count it.
    EXPECT_FALSE(e->IsAlive());
    ++kills;
  });
  v.Initialize();
  EXPECT_TRUE(v.Kill());
  // Kill tells whether it did anything: the second call returns false and sends no second report.
  EXPECT_FALSE(v.Kill());
  EXPECT_EQ(kills, 1);

  auto& out = eng.CreateObject("Out").AddComponent<VisitorPlaceholder>();
  out.Initialize();
  out.SetArrived();
  EXPECT_FALSE(out.Kill());
  EXPECT_TRUE(out.IsAlive());
}

TEST(VisitorPlaceholderTest, RunsStraightToItsExitPointAndStops) {
  engine::Engine eng;
  dusk::RegisterWaveComponents(engine::ComponentRegistry::Global());
  auto& v = eng.CreateObject("Visitor").AddComponent<VisitorPlaceholder>();
  ASSERT_TRUE(engine::FieldsFromJson(nlohmann::json{{"speed", 4}}, v));
  v.Initialize();
  v.SetExitPoint(engine::Vec3(3, 0, 4));  // 5 away
  eng.RunSeconds(0.5);
  EXPECT_EQ(v.transform().Position(), engine::Vec3(0, 0, 0));
  v.StartRunning();
  eng.RunSeconds(0.5);
  const engine::Vec3 half = v.transform().Position();
  // At speed 4, half a second covers 2 of the 5 units.
  EXPECT_NEAR(glm::length(half), 2.0f, 0.1f);
  // The ratio stays at 3 / 4 = 0.75, so the path is a straight line.
  EXPECT_NEAR(half.x / half.z, 0.75f, 1e-3f);
  // By now 1.5 s at speed 4 would cover 6, more than the 5 there are, so the visitor must stop
  // exactly on the point and not run past it.
  eng.RunSeconds(1.0);
  EXPECT_EQ(v.transform().Position(), engine::Vec3(3, 0, 4));
  EXPECT_FALSE(v.IsRunning());
}

TEST(VisitorPlaceholderTest, RemoveDestroysItsObjectOnce) {
  engine::Engine eng;
  auto& v = eng.CreateObject("Visitor").AddComponent<VisitorPlaceholder>();
  engine::Handle<engine::GameObject> h = v.gameObject().GetHandle();
  v.Remove();
  // The second call comes while the object still waits for the frame that clears it away, and must
  // do no harm.
  v.Remove();
  eng.Frame();
  EXPECT_FALSE(h.IsAlive());
}

}  // namespace
