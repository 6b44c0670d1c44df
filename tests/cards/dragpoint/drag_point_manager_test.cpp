// Placement slots in a tiny house of three groups, and the slots of the test house.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "cards/card_components.h"
#include "cards/dragpoint/drag_point.h"
#include "cards/dragpoint/drag_point_group.h"
#include "cards/dragpoint/drag_point_manager.h"
#include "engine/core/engine.h"
#include "engine/core/log.h"
#include "engine/core/scene.h"
#include "engine/physics/physics.h"
#include "engine/resources/component_registry.h"
#include "engine/resources/template.h"
#include "framework/event_bus.h"
#include "framework/game_events.h"
#include "stage/stage_components.h"

namespace dusk {
namespace {

using nlohmann::json;
using Emphasis = DragPoint::EmphasizeType;

// Three distinct colours, one per slot material, so a marker's base colour tells which material it
// wears.
const engine::Color kDefault{0.5f, 0.5f, 0.5f, 1};
const engine::Color kEmphasized{0, 1, 0, 1};
const engine::Color kIgnored{0.1f, 0.1f, 0.1f, 1};

// A monster as slots see it.
class FakeMonster final : public engine::Component, public IDeployable {
 public:
  // Public, so that a test can set it after AddComponent has built the component with the default.
  int id = 1101;
  int Id() const override { return id; }
};

json Material(const engine::Color& c) { return {{"baseColor", {c.r, c.g, c.b, c.a}}}; }

// One slot with a marker, a direction pointer, an emphasis pointer and a hit volume, laid
// out in a row along x so a ray from above finds each one alone.
json Slot(const std::string& name, const char* place, float x) {
  // Ids carry the slot's name as a prefix, as in "F1Marker" and "F2Marker", so the refs of one
  // slot cannot meet those of another in the same scene. The volumes are 0.9 wide and the slots 2
  // apart, which leaves a gap between neighbours. The "Pointing" child starts inactive, so when a
  // test sees it shown, something has switched it on.
  return {
      {"name", name},
      {"layer", engine::kLayerDragPoint},
      {"transform", {{"position", {x, 0, 0}}}},
      {"components",
       {{{"type", "BoxCollider"}, {"id", name + "Volume"}, {"fields", {{"size", {0.9, 0.1, 0.9}}}}},
        {{"type", "DragPoint"},
         {"fields",
          {{"locatePlaceType", place},
           {"directionPointer", {{"ref", name + "Direction"}}},
           {"rendererObject", {{"ref", name + "Marker"}}},
           {"renderers", {{{"ref", name + "Renderer"}}}},
           {"defaultMaterial", Material(kDefault)},
           {"emphasizedMaterial", Material(kEmphasized)},
           {"ignoredMaterial", Material(kIgnored)},
           {"pointingObject", {{"ref", name + "Pointing"}}},
           {"collider", {{"ref", name + "Volume"}}}}}}}},
      {"children",
       {{{"name", "Marker"},
         {"id", name + "Marker"},
         {"components",
          {{{"type", "MeshFilter"}, {"fields", {{"mesh", "Cylinder"}}}},
           {{"type", "MeshRenderer"}, {"id", name + "Renderer"}}}}},
        {{"name", "Direction"}, {"id", name + "Direction"}},
        {{"name", "Pointing"}, {"id", name + "Pointing"}, {"active", false}}}}};
}

// The group component gets no fields: which slots belong to it follows from the children alone.
json Group(const std::string& name, std::vector<json> slots) {
  return {{"name", name}, {"components", {{{"type", "DragPointGroup"}}}}, {"children", slots}};
}

// Group 1: two floor slots and a wall slot; group 2: one floor slot; group 3: one wall slot.
json TinyHouse() {
  // The manager gets no fields either, so it has to find its groups below itself, and it has no
  // authored tutorial target. The x positions run on across the groups (0, 2, 4, 6, 8), so no two
  // slots share a place even with every group open.
  return {
      {"objects",
       {{{"name", "Slots"},
         {"components", {{{"type", "DragPointManager"}}}},
         {"children",
          {Group("Wave1", {Slot("F1", "Floor", 0), Slot("F2", "Floor", 2), Slot("W1", "Wall", 4)}),
           Group("Wave2", {Slot("F3", "Floor", 6)}), Group("Wave3", {Slot("W2", "Wall", 8)})}}}}}};
}

// Loads the tiny house afresh for each test. No group is open at first, so a test calls
// SetupDragPoints before it relies on open slots, and runs a frame before it broadcasts drag
// events.
class DragPointTest : public ::testing::Test {
 protected:
  DragPointTest() {
    // Registration comes before loading, because the content names its component types by string.
    RegisterCardComponents(engine::ComponentRegistry::Global());
    scene = &e.CreateScene("Slots");
    engine::ContentReport report;
    // A constructor cannot use ASSERT, which returns from the function it stands in. A failed load
    // is therefore only recorded here, and each test checks the manager for null before using it.
    EXPECT_TRUE(engine::LoadSceneContentJson(*scene, TinyHouse(), "tiny house", &report));
    // Warnings fail the test too, so a misspelt field or a dangling ref that the loader reports
    // does not pass unnoticed.
    for (const std::string& w : report.warnings) ADD_FAILURE() << "content warning: " << w;
    for (const std::string& err : report.errors) ADD_FAILURE() << "content error: " << err;
    manager = scene->FindObjectOfType<DragPointManager>(true);
  }

  // Searches the groups in turn and keeps the first match, so slot names must be unique across
  // groups. Slots of closed groups are found as well; the locking test relies on that for F3 and
  // W2. The name must be one of the five slots.
  DragPoint& Point(const std::string& name) {
    engine::GameObject* obj = nullptr;
    for (const char* group : {"Wave1", "Wave2", "Wave3"})
      if (!obj) obj = scene->Find(std::string("Slots/") + group + "/" + name);
    EXPECT_NE(obj, nullptr) << name;
    return *obj->GetComponent<DragPoint>();
  }
  // Reads the colour from the renderer and not from the slot's state, so a test can check that a
  // change of emphasis reaches what is drawn.
  const engine::Color& MarkerColor(const std::string& name) {
    return Point(name)
        .gameObject()
        .transform()
        .Find("Marker")
        ->gameObject()
        .GetComponent<engine::render::MeshRenderer>()
        ->material.baseColor;
  }
  bool PointingShown(const std::string& name) {
    return Point(name).gameObject().transform().Find("Pointing")->gameObject().ActiveSelf();
  }
  // Each call creates a new object, so two monsters with the same id are still different occupants
  // to a slot.
  FakeMonster& Monster(int id = 1101) {
    FakeMonster& m = scene->CreateObject("Monster").AddComponent<FakeMonster>();
    m.id = id;
    return m;
  }
  // The slot under a pointer straight above `x`, as the drag's ray would find it.
  engine::GameObject* HitFromAbove(float x) {
    // Starts 5 above the row and looks straight down, at the DragPoint layer only. The volume sits
    // on the slot's own object, so the result can be compared with a slot directly; null means
    // that no slot can be hit at that x.
    engine::RaycastHit hit;
    if (!e.Service<engine::PhysicsWorld>().Raycast({x, 5, 0}, {0, -1, 0}, 100,
                                                   engine::LayerMask::GetMask({"DragPoint"}), &hit))
      return nullptr;
    return &hit.collider->gameObject();
  }

  // Declared before the engine, so it is built first and destroyed last and also captures what the
  // engine logs while starting and shutting down.
  engine::LogCapture log;
  engine::Engine e;
  engine::Scene* scene = nullptr;
  DragPointManager* manager = nullptr;
};

TEST_F(DragPointTest, EachWaveOpensItsGroupAndThoseBefore) {
  ASSERT_NE(manager, nullptr);
  ASSERT_EQ(manager->DragPointGroups().size(), 3u);
  struct Case {
    int wave;
    std::vector<bool> open;
  };
  // A wave beyond the last group opens every group; the house starts with none open.
  const std::vector<Case> cases = {{0, {false, false, false}}, {1, {true, false, false}},
                                   {2, {true, true, false}},   {3, {true, true, true}},
                                   {6, {true, true, true}},    {1, {true, false, false}}};
  // All cases run on the same manager, one after another. The last one, wave 1 after wave 6, shows
  // that a smaller wave closes groups again.
  for (const Case& c : cases) {
    manager->SetupDragPoints(c.wave);
    // Group g counts from 0 and is open when g < wave: wave 2 opens g = 0 and g = 1 and leaves g =
    // 2 closed.
    for (size_t g = 0; g < 3; ++g) {
      DragPointGroup* group = manager->DragPointGroups()[g];
      EXPECT_EQ(group->IsActivated(), c.open[g]) << "wave " << c.wave << " group " << g + 1;
      EXPECT_EQ(group->gameObject().ActiveSelf(), c.open[g]) << "wave " << c.wave;
    }
  }
}

TEST_F(DragPointTest, CountsFreeSlotsOfOpenGroupsAndOfTheFirstGroupAlways) {
  ASSERT_NE(manager, nullptr);
  // Before the first set-up nothing is open, yet the first hand is dealt for group 1.
  EXPECT_EQ(manager->GetAvailableDragPointsCount(LocatePlaceType::Floor), 0);
  EXPECT_EQ(manager->GetAvailableDragPointsCountInFirstWave(LocatePlaceType::Floor), 2);
  EXPECT_EQ(manager->GetAvailableDragPointsCountInFirstWave(LocatePlaceType::Wall), 1);

  manager->SetupDragPoints(2);
  // F1 and F2 from group 1 plus F3 from group 2.
  EXPECT_EQ(manager->GetAvailableDragPointsCount(LocatePlaceType::Floor), 3);
  EXPECT_EQ(manager->GetAvailableDragPointsCount(LocatePlaceType::Wall), 1);  // W2 is closed

  FakeMonster& bed = Monster();
  Point("F1").Deploy(&bed);
  FakeMonster& carpet = Monster(1201);
  Point("F3").Deploy(&carpet);
  // Of the three open floor slots F1 and F3 are now taken, which leaves F2. The first-wave count
  // drops from 2 to 1 because of F1 alone, as F3 is not in group 1.
  EXPECT_EQ(manager->GetAvailableDragPointsCount(LocatePlaceType::Floor), 1);
  EXPECT_EQ(manager->GetAvailableDragPointsCountInFirstWave(LocatePlaceType::Floor), 1);
  EXPECT_EQ(manager->FindDragPointWith(&carpet), &Point("F3"));
  // F2 and W1 hold nothing at this point, yet a search for null must not match an empty slot.
  EXPECT_EQ(manager->FindDragPointWith(nullptr), nullptr);

  // Closing group 1 does not change what the first wave offers.
  manager->SetupDragPoints(0);
  // The bed still stands on F1 in the closed group, so the first wave offers F2 only.
  EXPECT_EQ(manager->GetAvailableDragPointsCount(LocatePlaceType::Floor), 0);
  EXPECT_EQ(manager->GetAvailableDragPointsCountInFirstWave(LocatePlaceType::Floor), 1);
}

TEST_F(DragPointTest, ADestroyedMonsterNoLongerHoldsItsSlot) {
  ASSERT_NE(manager, nullptr);
  manager->SetupDragPoints(1);
  FakeMonster& bed = Monster();
  Point("F2").Deploy(&bed);
  EXPECT_FALSE(Point("F2").IsFree());
  engine::Destroy(bed.gameObject());
  // The destruction is carried out during the frame, so the slot is asked only afterwards. Nobody
  // tells the slot to let go; it has to notice by itself that its monster is gone.
  e.Frame();
  EXPECT_TRUE(Point("F2").IsFree());
  EXPECT_EQ(Point("F2").Deployed(), nullptr);
  EXPECT_EQ(manager->GetAvailableDragPointsCount(LocatePlaceType::Floor), 2);
}

TEST_F(DragPointTest, MarkersShowOnlyOnFreeSlotsAndResetEmptiesThem) {
  ASSERT_NE(manager, nullptr);
  manager->SetupDragPoints(1);
  FakeMonster& bed = Monster();
  Point("F1").Deploy(&bed);
  // Deploying alone hides the marker; HideDragPoints has not been called yet.
  EXPECT_FALSE(Point("F1").IsMarkerShown());

  manager->HideDragPoints();
  for (const char* name : {"F1", "F2", "W1"}) EXPECT_FALSE(Point(name).IsMarkerShown()) << name;
  manager->ShowDragPoints();
  // Showing the slots again must pass over the occupied F1, or its marker would appear under the
  // monster.
  EXPECT_FALSE(Point("F1").IsMarkerShown());
  EXPECT_TRUE(Point("F2").IsMarkerShown());
  EXPECT_TRUE(Point("W1").IsMarkerShown());

  // A merge replaces what the slot holds.
  FakeMonster& merged = Monster();
  // Deploy takes an occupied slot without its being emptied first. Both monsters have id 1101, so
  // only the object itself tells them apart: the old one still exists but no slot is found for it.
  Point("F1").Deploy(&merged);
  EXPECT_EQ(Point("F1").Deployed(), &merged);
  EXPECT_EQ(manager->FindDragPointWith(&bed), nullptr);

  manager->ResetDragPoints();
  EXPECT_TRUE(Point("F1").IsFree());
  EXPECT_TRUE(Point("F1").IsMarkerShown());
}

TEST_F(DragPointTest, ADragLightsUpSlotsOfItsPlaceAndDimsTheOthersUntilItEnds) {
  ASSERT_NE(manager, nullptr);
  manager->SetupDragPoints(2);
  e.Frame();  // slots start listening when they start
  FakeMonster& bed = Monster();
  Point("F1").Deploy(&bed);

  // The slots get the event straight from the bus; the manager is not called between the start and
  // the end of a drag.
  EventBus::Broadcast(
      BeginDragMonsterCard{.locatePlaceType = LocatePlaceType::Floor, .monsterId = 1101});
  for (const char* name : {"F1", "F2", "F3"}) {
    // An occupied slot of the right place lights up too; its marker just stays hidden.
    EXPECT_EQ(Point(name).GetEmphasizeType(), Emphasis::Emphasized) << name;
    // The material changes on F1 too, although its marker is hidden.
    EXPECT_EQ(MarkerColor(name), kEmphasized) << name;
    EXPECT_TRUE(PointingShown(name)) << name;
  }
  EXPECT_EQ(Point("W1").GetEmphasizeType(), Emphasis::Ignored);
  EXPECT_EQ(MarkerColor("W1"), kIgnored);
  EXPECT_FALSE(PointingShown("W1"));

  EventBus::Broadcast(CancelDragMonsterCard{});
  for (const char* name : {"F1", "F2", "F3", "W1"}) {
    EXPECT_EQ(Point(name).GetEmphasizeType(), Emphasis::None) << name;
    EXPECT_EQ(MarkerColor(name), kDefault) << name;
    EXPECT_FALSE(PointingShown(name)) << name;
  }

  EventBus::Broadcast(
      BeginDragMonsterCard{.locatePlaceType = LocatePlaceType::Wall, .monsterId = 2101});
  EXPECT_EQ(Point("W1").GetEmphasizeType(), Emphasis::Emphasized);
  // The event by itself ends the emphasis: nothing was deployed on W1. Cancelling and deploying
  // are the two ways a drag ends, and both must restore the default look.
  EventBus::Broadcast(MonsterDeployed{});
  EXPECT_EQ(Point("W1").GetEmphasizeType(), Emphasis::None);
  EXPECT_EQ(MarkerColor("W1"), kDefault);
}

TEST_F(DragPointTest, LockingAllButTheTutorialTargetLeavesOnlyItToDragOnto) {
  ASSERT_NE(manager, nullptr);
  manager->SetupDragPoints(3);
  e.Frame();
  DragPoint* target = manager->TutorialTargetDragPoint();
  ASSERT_EQ(target, &Point("F1"));  // none authored: the first slot

  // The argument is the one slot left unlocked.
  manager->LockDragPoints(&target->gameObject());
  EventBus::Broadcast(
      BeginDragMonsterCard{.locatePlaceType = LocatePlaceType::Floor, .monsterId = 1101});
  EXPECT_EQ(target->GetEmphasizeType(), Emphasis::Emphasized);
  // Locked slots keep the default look during a drag. W1 is the telling one: unlocked, it would be
  // dimmed as Ignored in a floor drag, but here it stays at None.
  for (const char* name : {"F2", "W1", "F3", "W2"}) {
    EXPECT_TRUE(Point(name).IsLocked()) << name;
    EXPECT_EQ(Point(name).GetEmphasizeType(), Emphasis::None) << name;
    EXPECT_EQ(MarkerColor(name), kDefault) << name;
  }
  EXPECT_EQ(HitFromAbove(0), &target->gameObject());
  // F2 and F3 are floor slots in open groups, so it is the lock that takes them out of the ray's
  // reach.
  EXPECT_EQ(HitFromAbove(2), nullptr);
  EXPECT_EQ(HitFromAbove(6), nullptr);
  EventBus::Broadcast(CancelDragMonsterCard{});

  manager->UnlockDragPoints();
  // No frame runs between unlocking and this ray, so the slot must be hittable again at once.
  EXPECT_EQ(HitFromAbove(2), &Point("F2").gameObject());
  EventBus::Broadcast(
      BeginDragMonsterCard{.locatePlaceType = LocatePlaceType::Floor, .monsterId = 1101});
  EXPECT_EQ(Point("F2").GetEmphasizeType(), Emphasis::Emphasized);
  EventBus::Broadcast(CancelDragMonsterCard{});
}

TEST_F(DragPointTest, LockingLeavesClosedGroupsAlone) {
  ASSERT_NE(manager, nullptr);
  manager->SetupDragPoints(1);
  manager->LockDragPoints(&Point("F1").gameObject());
  // Wave 1 opens group 1 alone. F2 is in it and gets locked, while F3 and W2 belong to groups 2
  // and 3 and stay as they were.
  EXPECT_TRUE(Point("F2").IsLocked());
  EXPECT_FALSE(Point("F3").IsLocked());
  EXPECT_FALSE(Point("W2").IsLocked());
}

TEST_F(DragPointTest, DirectionPointerSitsOutOfTheWallOrAheadOnTheFloor) {
  ASSERT_NE(manager, nullptr);
  manager->SetupDragPoints(1);
  e.Frame();
  const engine::Transform* floor = Point("F1").gameObject().transform().Find("Direction");
  const engine::Transform* wall = Point("W1").gameObject().transform().Find("Direction");
  EXPECT_EQ(floor->LocalPosition(), DragPoint::FLOOR_POINTER_POSITION);
  EXPECT_EQ(wall->LocalPosition(), DragPoint::WALL_POINTER_POSITION);
  // Turned -90 degrees about x: the arrow's forward points up the wall.
  const engine::Vec3 forward = wall->LocalRotation() * engine::Vec3(0, 0, 1);
  // Turning (0, 0, 1) by -90 degrees about x gives (0, 1, 0), so y is 1 up to rounding.
  EXPECT_NEAR(forward.y, 1.0f, 1e-5f);
}

// The test house: three groups of floor and wall slots the drag's ray can hit.
TEST(TestHouseSlots, ThreeGroupsOfFloorAndWallSlotsOnTheDragPointLayer) {
  engine::LogCapture log;
  // The full house uses stage components as well as card components, so the wider registration is
  // needed before loading.
  RegisterStageComponents(engine::ComponentRegistry::Global());
  engine::Engine e;
  engine::Scene& scene = e.CreateScene("House_Test");
  engine::ContentReport report;
  ASSERT_TRUE(engine::LoadSceneContent(scene, "House_Test", &report));
  for (const std::string& w : report.warnings) ADD_FAILURE() << "content warning: " << w;
  DragPointManager* manager = scene.FindObjectOfType<DragPointManager>(true);
  ASSERT_NE(manager, nullptr);
  ASSERT_EQ(manager->DragPointGroups().size(), 3u);
  EXPECT_EQ(manager->GetAvailableDragPointsCountInFirstWave(LocatePlaceType::Floor), 2);
  EXPECT_EQ(manager->GetAvailableDragPointsCountInFirstWave(LocatePlaceType::Wall), 1);

  // Opens all three groups, since the objects of a closed group are inactive. Group 1 has two
  // floor slots and one wall slot, so the totals of 4 and 3 leave two of each for the other
  // groups.
  manager->SetupDragPoints(3);
  EXPECT_EQ(manager->GetAvailableDragPointsCount(LocatePlaceType::Floor), 4);
  EXPECT_EQ(manager->GetAvailableDragPointsCount(LocatePlaceType::Wall), 3);
  for (DragPointGroup* group : manager->DragPointGroups()) {
    for (DragPoint* point : group->DragPoints()) {
      engine::GameObject& obj = point->gameObject();
      EXPECT_EQ(obj.Layer(), engine::kLayerDragPoint) << obj.Name();
      // A ray from a camera in front of the slot's face finds the slot itself.
      const engine::Vec3 face = obj.transform().Position();
      // The slot's up axis is the normal of its face, whichever way the slot is turned. The ray
      // starts 3 units out along it and runs back, so one check serves both kinds: down onto a
      // floor slot, sideways into a wall slot.
      const engine::Vec3 out = obj.transform().Up();
      engine::RaycastHit hit;
      ASSERT_TRUE(e.Service<engine::PhysicsWorld>().Raycast(
          face + out * 3.0f, -out, 100, engine::LayerMask::GetMask({"DragPoint"}), &hit))
          << obj.Name();
      // The hit must be this very slot, so a neighbour's volume that covered its face would fail
      // here.
      EXPECT_EQ(&hit.collider->gameObject(), &obj);
      if (point->GetLocatePlaceType() == LocatePlaceType::Floor) {
        EXPECT_NEAR(out.y, 1.0f, 1e-4f) << obj.Name() << " lies flat on the floor";
      } else {
        // A level normal has no height component, so the slot stands upright.
        EXPECT_NEAR(out.y, 0.0f, 1e-4f) << obj.Name() << " faces out of a wall";
      }
    }
  }
  // Checked last, so that errors logged while loading, opening the groups and casting the rays all
  // count.
  EXPECT_EQ(log.Count(engine::LogLevel::Error), 0);
}

}  // namespace
}  // namespace dusk
