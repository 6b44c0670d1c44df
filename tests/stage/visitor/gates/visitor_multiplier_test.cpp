// Multiplier gates: copies beside the visitor's path with its hit points and split children,
// counted by the wave; copies pass their own gate and multiply at the next.
#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "engine/core/log.h"
#include "engine/nav/nav_mesh.h"
#include "engine/nav/nav_mesh_service.h"
#include "engine/render/text_mesh.h"
#include "framework/event_bus.h"
#include "framework/game_events.h"
#include "stage/monster/attack_types.h"
#include "stage/visitor/gates/visitor_multiplier.h"
#include "stage/visitor/running/house_running_services.h"
#include "stage/visitor/running/path_provider.h"
#include "stage/visitor/visitor_fsm.h"
#include "stage/visitor/visitor_hp.h"
#include "stage/visitor/visitor_path_fixture.h"
#include "stage/wave/exit_trigger.h"
#include "stage/wave/wave_manager.h"

namespace {

using dusk::Visitor;
using dusk::VisitorMultiplier;
using engine::Vec3;
using pathtest::Drawer;
using pathtest::Floor;
using pathtest::VisitorDef;
using pathtest::VisitorJson;

// One gate across the route: where it stands along x, and how many visitors one visitor becomes
// there, itself included.
struct GateDef {
  float x;
  int multiplier;
};

// A hall 0..40 by 5 +- halfWidth with gates across the route (east along z = 5), a wave of
// one visitor and an exit at (38, 0, 5), exitHalfWidth to either side of the route.
nlohmann::json GateHouse(const std::vector<GateDef>& gates, const VisitorDef& visitor,
                         float halfWidth = 5, float exitHalfWidth = 5) {
  nlohmann::json content =
      nlohmann::json::array({Floor("Floor", 0, 40, 5 - halfWidth, 5 + halfWidth)});
  content.push_back(Drawer("Route", Vec3(2, 0, 5), {Vec3(20, 0, 5)}));
  // Names count from one and effects from zero: the first gate is "Gate1" with the effect id 7000,
  // the second "Gate2" with 7001. The tests find the gates and check the effects by these values.
  for (size_t i = 0; i < gates.size(); ++i) {
    const std::string name = "Gate" + std::to_string(i + 1);
    nlohmann::json gate = pathtest::TriggerBox(name, Vec3(gates[i].x, 0.5f, 5), Vec3(0.5f, 1, 10),
                                               "VisitorMultiplier",
                                               {{"multiplier", gates[i].multiplier},
                                                {"multiplyFXId", 7000 + static_cast<int>(i)},
                                                {"multiplyText", {{"ref", name + "_Label"}}}});
    // The gate refers to its label by id, so the id here must match the one in multiplyText. The
    // text starts out empty, so whatever a test reads from it was written by the gate.
    gate["children"] = {{{"name", "Label"},
                         {"id", name + "_Label"},
                         {"transform", {{"position", {0, 2, 0}}}},
                         {"components", {{{"type", "TextMesh"}, {"fields", {{"text", ""}}}}}}}};
    content.push_back(gate);
  }
  // The wave object is saved inactive with the visitor as its child, so the visitor is not active
  // in the house until its wave is brought in.
  content.push_back(
      {{"name", "WaveManager"},
       {"components",
        {{{"type", "WaveManager"},
          {"fields", {{"waveData", {{{"wave", {{"ref", "wave1"}}}, {"monsterCountMax", 1}}}}}}}}},
       {"children",
        {{{"name", "Wave1"},
          {"id", "wave1"},
          {"active", false},
          {"components", {{{"type", "Wave"}}}},
          {"children", {VisitorJson(visitor)}}}}}});
  // The exit stands at y = 1 and its "Bottom" child one unit lower, which puts the bottom on the
  // floor at (38, 0, 5).
  content.push_back(
      {{"name", "Exit"},
       {"transform", {{"position", {38, 1, 5}}}},
       {"components",
        {{{"type", "ExitTrigger"},
          {"fields", {{"bottom", {{"ref", "bottom"}}}, {"halfExtents", {1, 1, exitHalfWidth}}}}}}},
       {"children",
        {{{"name", "Bottom"}, {"id", "bottom"}, {"transform", {{"position", {0, -1, 0}}}}}}}});
  return content;
}

// Loads a gate house, starts its only wave and keeps the visitor that comes out of it, so that a
// test can step the world and compare that visitor with its copies.
class GateTest : public ::testing::Test {
 protected:
  // The order matters: the wave manager gets its exit and the running services are made before the
  // wave starts, and the effects are subscribed to by then, so none is missed. The visitor has 3
  // hit points in each house.
  void Build(const std::vector<GateDef>& gates, int splitChildren = 0, float halfWidth = 5,
             float exitHalfWidth = 5) {
    VisitorDef d;
    d.name = "Runner";
    d.position = Vec3(2, 0, 5);
    d.drawer = "Route";
    d.hp = 3;
    d.splitChildren = splitChildren;
    world.Load(GateHouse(gates, d, halfWidth, exitHalfWidth));
    waves = world.scene->FindObjectOfType<dusk::WaveManager>(true);
    exit = world.scene->FindObjectOfType<dusk::ExitTrigger>(true);
    ASSERT_NE(waves, nullptr);
    waves->Initialize(exit);
    services = std::make_unique<dusk::HouseRunningServices>(*world.scene, waves, exit);
    fxSubscription = dusk::EventBus::GetSubject<dusk::PlayFX>().Subscribe(
        [this](const dusk::PlayFX& fx) { effects.push_back(fx); });
    waves->LoadWave(1);
    waves->StartWave();
    // Taken before any step has run, so no gate has made a copy yet and the first visitor in the
    // wave's list is the authored one.
    original = Visitors().front();
  }
  // The subscription's callback writes into this fixture, so it must end before the fixture goes.
  // The services were built on the scene and are released while the world still stands.
  void TearDown() override {
    fxSubscription.Dispose();
    services.reset();
  }

  // Reads the wave's own list and not the scene, so a visitor found here is one the wave knows
  // about, hidden split children included. Tests index into the result: the original comes first,
  // its copies after it in the order they were made.
  std::vector<Visitor*> Visitors() const {
    std::vector<Visitor*> out;
    for (dusk::IEnemy* e : waves->CurrentEnemies())
      if (auto* v = dynamic_cast<Visitor*>(e)) out.push_back(v);
    return out;
  }
  // The visitors of the wave that are out in the house (hidden split children are not).
  std::vector<Visitor*> Shown() const {
    std::vector<Visitor*> out;
    for (Visitor* v : Visitors())
      if (v->gameObject().ActiveInHierarchy()) out.push_back(v);
    return out;
  }
  // The stepping is limited, so the position is read again afterwards to tell having arrived from
  // having run out of steps.
  bool RunUntilPast(float x) {
    world.StepUntil([&] { return original->transform().Position().x > x; }, 600);
    return original->transform().Position().x > x;
  }

  // Declared first and so destroyed last: the plain pointers below refer to objects in this world.
  pathtest::PathWorld world;
  dusk::WaveManager* waves = nullptr;
  dusk::ExitTrigger* exit = nullptr;
  std::unique_ptr<dusk::HouseRunningServices> services;
  engine::rx::Disposable fxSubscription;
  // Effects in the order they were published, which the tests rely on to match each one to its
  // visitor.
  std::vector<dusk::PlayFX> effects;
  Visitor* original = nullptr;
};

TEST(VisitorMultiplierOffsets, CopiesTakeTurnsRightAndLeftFurtherOut) {
  // Five offsets and then over again: copy 4 stands 3 units out with no partner at -3, and copy 5
  // is back at the place of copy 0.
  const std::vector<Vec3> expected = {Vec3(1, 0, 0), Vec3(-1, 0, 0), Vec3(2, 0, 0), Vec3(-2, 0, 0),
                                      Vec3(3, 0, 0), Vec3(1, 0, 0),  Vec3(-1, 0, 0)};
  for (size_t i = 0; i < expected.size(); ++i)
    EXPECT_EQ(VisitorMultiplier::CopyOffset(static_cast<int>(i)), expected[i]) << "copy " << i;
}

// A multiplier of 3 is the total, so the gate adds two copies to the one visitor that enters.
TEST_F(GateTest, AGateOfThreeTurnsOneVisitorIntoThreeBesideItsPathWithItsHitPoints) {
  Build({{10, 3}});
  auto* gate = world.Find<VisitorMultiplier>("Gate1");
  ASSERT_NE(gate, nullptr);
  EXPECT_EQ(world.Find<engine::render::TextMesh>("Gate1/Label")->text, "x3");

  // Hurt on the way: the copies get what is left.
  world.StepUntil([&] { return original->IsInRunningState(); }, 100);
  // TakeAttack tells whether the attack killed: 1 damage out of 3 hit points does not, and leaves
  // the 2 that the copies are expected to start with.
  ASSERT_FALSE(original->TakeAttack(dusk::AttackData(nullptr, 1, dusk::MonsterAttackType::Hit, 1)));
  // Stops at the step in which the copies appear, before they have run anywhere, so their
  // positions can be compared exactly with the original's.
  world.StepUntil([&] { return Visitors().size() > 1; }, 400);

  const std::vector<Visitor*> all = Visitors();
  ASSERT_EQ(all.size(), 3u);
  EXPECT_EQ(waves->CurrentKillCountData().Value().totalEnemyCount, 3);
  // Made where the visitor stands, as scene-root objects.
  for (size_t i = 1; i < all.size(); ++i) {
    EXPECT_EQ(all[i]->transform().Position(), original->transform().Position()) << "copy " << i;
    EXPECT_EQ(all[i]->transform().Parent(), nullptr);
  }
  // The copies need a moment to get into their running state, whose path is read below.
  world.StepPhysics(2);
  const Vec3 offsets[] = {Vec3(1, 0, 0), Vec3(-1, 0, 0)};
  for (size_t i = 1; i < all.size(); ++i) {
    Visitor& copy = *all[i];
    // The mark is on the copies and not on the original: it keeps a copy, born standing in the
    // gate, from being multiplied by that same gate.
    EXPECT_TRUE(gate->HasMultiplied(copy));
    EXPECT_EQ(copy.HP()->Current(), 2) << "copy " << i;
    EXPECT_EQ(copy.GetPathProvider(), original->GetPathProvider());
    EXPECT_EQ(copy.PathOffset(), offsets[i - 1]);
    ASSERT_TRUE(copy.IsInRunningState()) << "copies run at once, without a panic";
    // The visitor's path a unit to either side (north, then south, of the way east), run on
    // from where the visitor was on it, into the exit where the visitor's own path ends.
    const std::vector<Vec3>& own = original->GetPathProvider()->GetPath();
    std::vector<Vec3> beside = dusk::PathProvider::Offset(own, offsets[i - 1]);
    beside.back() = own.back();
    EXPECT_EQ(copy.RunningState()->Path(), beside);
    // Index 0 is the start of the route at x = 2, far behind the gate at x = 10; a copy heading
    // for it would run back first.
    EXPECT_GE(copy.RunningState()->currentPathIndex, 1);
  }
  // The route runs along z = 5, so one unit to either side is z = 6 and z = 4; the bounds leave a
  // tenth of a unit for the mesh.
  EXPECT_GT(all[1]->RunningState()->Path()[1].z, 5.9f);
  EXPECT_LT(all[2]->RunningState()->Path()[1].z, 4.1f);
  EXPECT_FALSE(gate->HasMultiplied(*original));
  EXPECT_EQ(original->HP()->Current(), 2);
  // The gate's effect on the visitor and on each copy, each following the one it is on.
  ASSERT_EQ(effects.size(), 3u);
  EXPECT_EQ(effects[0].parent, &original->transform());
  EXPECT_EQ(effects[1].parent, &all[1]->transform());
  EXPECT_EQ(effects[2].parent, &all[2]->transform());
  for (const dusk::PlayFX& fx : effects) {
    EXPECT_EQ(fx.effectId, 7000);
    EXPECT_TRUE(fx.includeSFX);
  }

  // Copies run the whole way and count when they get out.
  world.StepUntil([&] { return waves->ArrivedEnemyCount() == 3; }, 800);
  EXPECT_EQ(waves->ArrivedEnemyCount(), 3);
}

TEST_F(GateTest, CopiesPushedOffANarrowHallRunOnItsFloorAndLeaveThroughItsNarrowExit) {
  // A hall 2 units wide with an exit 1 unit to either side of the route: the copies 2 units
  // to either side would run beside the walls and finish outside the exit, uncounted.
  Build({{10, 5}}, 0, /*halfWidth=*/1.0f, /*exitHalfWidth=*/1.0f);
  world.StepUntil([&] { return Visitors().size() == 5; }, 400);
  ASSERT_EQ(Visitors().size(), 5u);
  world.StepPhysics(2);
  const engine::NavMesh& mesh = world.engine.Service<engine::NavMeshService>().Mesh();
  const int walkable = engine::NavAreas::Mask(engine::NavAreas::GetAreaFromName("Walkable"));
  for (Visitor* copy : Visitors()) {
    if (copy == original) continue;
    ASSERT_TRUE(copy->IsInRunningState()) << copy->gameObject().Name();
    for (const Vec3& p : copy->RunningState()->Path()) {
      engine::NavHit hit;
      ASSERT_TRUE(mesh.SamplePosition(p, 0.5f, walkable, hit)) << p.x << ", " << p.z;
      // Height is left out, as only the place on the floor matters. A sample may be found up to
      // 0.5 away, so the small distance is what shows that the point itself lies on the mesh.
      EXPECT_LT(glm::distance(Vec3(hit.position.x, 0, hit.position.z), Vec3(p.x, 0, p.z)), 0.02f)
          << "on the floor: " << p.x << ", " << p.z;
    }
    EXPECT_EQ(copy->RunningState()->Path().back(), original->GetPathProvider()->GetPath().back());
  }
  // Every one of them is counted out, so the wave can end.
  world.StepUntil([&] { return waves->ArrivedEnemyCount() == 5; }, 1000);
  EXPECT_EQ(waves->ArrivedEnemyCount(), 5);
}

TEST_F(GateTest, CopyingALiveVisitorIsQuiet) {
  // Capturing starts before Build, so messages from loading the house and starting the wave count
  // as well.
  engine::LogCapture log;
  Build({{10, 3}});
  world.StepUntil([&] { return Visitors().size() == 3; }, 400);
  ASSERT_EQ(Visitors().size(), 3u);
  world.StepPhysics(2);
  for (const engine::LogLine& line : log.Lines())
    EXPECT_LT(line.level, engine::LogLevel::Warning) << line.text;
  // Each copy is stepped by the one machine it built for itself.
  for (Visitor* v : Visitors()) {
    // All machines on the object are collected, since asking for one would not reveal a second one
    // beside it.
    std::vector<dusk::VisitorFSM*> machines;
    v->gameObject().GetComponents(machines);
    ASSERT_EQ(machines.size(), 1u) << v->gameObject().Name();
    EXPECT_EQ(machines[0], v->Fsm());
  }
}

// One visitor in all means no copies, yet the effect on the visitor itself is still played, once.
TEST_F(GateTest, AGateOfOneMakesNoCopiesButStillShowsItsEffect) {
  Build({{10, 1}});
  ASSERT_TRUE(RunUntilPast(11));
  EXPECT_EQ(Visitors().size(), 1u);
  ASSERT_EQ(effects.size(), 1u);
  EXPECT_EQ(effects[0].parent, &original->transform());
}

TEST_F(GateTest, CopiesPassTheirOwnGateAndMultiplyAtTheNext) {
  Build({{10, 2}, {20, 2}});
  // At x = 15 the first gate is behind and the second, at x = 20, still ahead. More than two here
  // would mean the copy was multiplied where it was born.
  ASSERT_TRUE(RunUntilPast(15));
  EXPECT_EQ(Visitors().size(), 2u) << "the copy was born in its gate and passed it";
  ASSERT_TRUE(RunUntilPast(24));
  // Only the original is known to be past x = 24; the extra steps give its copy time to go through
  // the gate too.
  world.StepPhysics(20);
  EXPECT_EQ(Visitors().size(), 4u) << "at the second gate both were copied";
  EXPECT_EQ(waves->CurrentKillCountData().Value().totalEnemyCount, 4);
}

TEST_F(GateTest, CopiesBringTheirOwnHiddenSplitChildrenWhichCountForTheWave) {
  Build({{10, 2}}, /*splitChildren=*/2);
  // The visitor and its two hidden children are all in the wave from the start. Doubling gives 6
  // in the list, of which only the two parents are shown.
  ASSERT_EQ(Visitors().size(), 3u);
  ASSERT_TRUE(RunUntilPast(11));
  const std::vector<Visitor*> all = Visitors();
  ASSERT_EQ(all.size(), 6u);
  EXPECT_EQ(Shown().size(), 2u);
  auto* gate = world.Find<VisitorMultiplier>("Gate1");
  // Indices 0 to 2 are the original and its children, so the copy is at 3 and its own children
  // follow.
  Visitor* copy = all[3];
  EXPECT_EQ(copy->EnemyCount(), 3);
  for (const engine::Handle<Visitor>& child : copy->GetSplit()) {
    ASSERT_TRUE(child.IsAlive());
    EXPECT_TRUE(child->transform().IsChildOf(copy->transform()));
    EXPECT_FALSE(child->gameObject().ActiveSelf());
    // The children carry the gate's mark like their parent, although they are hidden when the copy
    // is made.
    EXPECT_TRUE(gate->HasMultiplied(*child.Get()));
    EXPECT_NE(std::find(all.begin(), all.end(), child.Get()), all.end());
    EXPECT_TRUE(child->IsAlive());
  }
  EXPECT_EQ(waves->CurrentKillCountData().Value().totalEnemyCount, 6);
}

TEST_F(GateTest, DeadVisitorsPassUnchanged) {
  Build({{10, 3}});
  world.StepUntil([&] { return original->IsInRunningState(); }, 100);
  // 5 damage against 3 hit points kills. No step runs before the gate is asked, so its refusal
  // rests on the visitor being dead at once and not on a later change of state.
  ASSERT_TRUE(original->TakeAttack(dusk::AttackData(nullptr, 5, dusk::MonsterAttackType::Hit, 2)));
  auto* gate = world.Find<VisitorMultiplier>("Gate1");
  EXPECT_FALSE(gate->Multiply(*original));
  EXPECT_EQ(Visitors().size(), 1u);
  EXPECT_TRUE(effects.empty());
}

}  // namespace
