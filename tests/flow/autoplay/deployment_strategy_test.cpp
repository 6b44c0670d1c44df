// How the built-in player plays a card: which card goes to which slot, and the finger's path
// from the card on screen to where the slot shows through the house camera.
#include <gtest/gtest.h>

#include <algorithm>

#include "engine/core/engine.h"
#include "engine/render/camera.h"
#include "engine/ui/ui_system.h"
#include "flow/autoplay/deployment_strategy.h"

namespace dusk {
namespace {

using engine::input::PointerKind;
constexpr LocatePlaceType FLOOR = LocatePlaceType::Floor;
constexpr LocatePlaceType WALL = LocatePlaceType::Wall;

// Every slot shows at (x * 10, z * 10) on screen; a slot at x < 0 is off the screen.
std::optional<engine::Vec2> FlatProjector(const engine::Vec3& world) {
  if (world.x < 0) return std::nullopt;
  return engine::Vec2(world.x * 10, world.z * 10);
}

SlotView Slot(LocatePlaceType type, float x, int deployedId = 0, bool canMerge = false,
              bool locked = false) {
  return SlotView{.placeType = type,
                  .deployedId = deployedId,
                  .canMerge = canMerge,
                  .locked = locked,
                  .world = {x, 0, 5}};
}

TEST(DeploymentStrategyTest, WithoutRoutesFreeSlotsInOrderThenMerges) {
  const std::vector<HandCardView> hand = {{1101, FLOOR, {100, 40}}, {2101, WALL, {200, 40}}};
  struct Case {
    const char* name;
    std::vector<SlotView> slots;
    std::optional<size_t> card, slot;
    bool merge;
  };
  const Case cases[] = {
      {"a free floor slot", {Slot(WALL, 1, 2101), Slot(FLOOR, 2)}, 0, 1, false},
      {"a free slot for the first card before a merge for the second",
       {Slot(FLOOR, 1), Slot(WALL, 2, 2101, true)},
       0,
       0,
       false},
      {"the merge when no slot is free", {Slot(FLOOR, 1, 1201), Slot(WALL, 2, 2101, true)}, 1, 1,
       true},
      {"no merge at the top level", {Slot(FLOOR, 1, 1101, false), Slot(FLOOR, 2)}, 0, 1, false},
      {"no merge with another kind", {Slot(FLOOR, 1, 1201, true), Slot(WALL, 3)}, 1, 1, false},
      {"locked slots are passed over",
       {Slot(FLOOR, 1, 0, false, true), Slot(FLOOR, 4)},
       0,
       1,
       false},
      {"a slot off the screen cannot be reached", {Slot(FLOOR, -1), Slot(FLOOR, 6)}, 0, 1, false},
      {"nothing fits", {Slot(FLOOR, 1, 1201), Slot(WALL, 2, 1101, true)}, std::nullopt, 0, false},
      {"no slots at all", {}, std::nullopt, 0, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::optional<CardPlay> play = DeploymentStrategy::Choose(hand, c.slots, {}, FlatProjector, 0);
    ASSERT_EQ(play.has_value(), c.card.has_value());
    if (!play) continue;
    EXPECT_EQ(play->card, *c.card);
    EXPECT_EQ(play->slot, *c.slot);
    EXPECT_EQ(play->merge, c.merge);
  }
  EXPECT_FALSE(DeploymentStrategy::Choose({}, {Slot(FLOOR, 1)}, {}, FlatProjector, 0));
}

// Slots on the floor at (x, z); a placed monster of kind 1101 and merge level `level`.
SlotView At(float x, float z, int level = 0, LocatePlaceType type = FLOOR) {
  SlotView s{.placeType = type,
             .deployedId = level > 0 ? 1101 : 0,
             .level = level,
             .canMerge = level > 0 && level < 3,
             .world = {x, type == WALL ? RouteCoverage::WALL_SLOT_HEIGHT : 0.0f, z}};
  s.body = s.world;
  return s;
}

TEST(DeploymentStrategyTest, ACardGoesWhereItWatchesMostOfTheRouteNotYetWatched) {
  // One straight route along x from 0 to 20 at z = 0.
  const std::vector<RouteView> routes = {{{0, 0, 0}, {20, 0, 0}}};
  const std::vector<HandCardView> hand = {{1101, FLOOR, {100, 40}}};
  struct Case {
    const char* name;
    std::vector<SlotView> slots;
    size_t slot;
    bool merge;
  };
  const Case cases[] = {
      {"the slot beside the route before the one far off it", {At(5, 3.2f), At(5, 0.5f)}, 1,
       false},
      {"a stretch nobody watches before one already watched",
       {At(4, 0, 1), At(5, 0.5f), At(15, 1)},
       2,
       false},
      {"a merge before a slot that barely reaches the route", {At(4, 0, 1), At(12, 3.3f)}, 0,
       true},
      {"a new monster beside the route before a merge", {At(4, 0, 1), At(12, 0.5f)}, 1, false},
      {"a slot on another storey watches nothing there",
       {At(5, 0, 0, FLOOR), SlotView{.world = {15, 1.5f, 0}}},
       0,
       false},
      {"a wall slot watches the floor below it",
       {At(5, 3.3f, 0, WALL), At(15, 0.2f, 0, WALL)},
       1,
       false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<HandCardView> cards = hand;
    // The wall case plays a wall card.
    if (c.slots.back().placeType == WALL) cards = {{2101, WALL, {100, 40}}};
    std::optional<CardPlay> play = DeploymentStrategy::Choose(cards, c.slots, routes,
                                                              FlatProjector, 0);
    ASSERT_TRUE(play);
    EXPECT_EQ(play->slot, c.slot);
    EXPECT_EQ(play->merge, c.merge);
  }
}

TEST(DeploymentStrategyTest, TheLastFreeSlotGoesToTheCardThatWouldOtherwiseBeStuck) {
  // A route along x; the slot at 5 watches it best, so without foresight every card would
  // want it.
  const std::vector<RouteView> routes = {{{0, 0, 0}, {20, 0, 0}}};
  const HandCardView placedKind{1101, FLOOR, {100, 40}};
  const HandCardView newKind{1201, FLOOR, {200, 40}};
  struct Case {
    const char* name;
    std::vector<HandCardView> hand;
    std::vector<SlotView> slots;
    size_t card, slot;
    bool merge;
  };
  const Case cases[] = {
      // Putting 1101 on the free slot would leave 1201 with nowhere to go; 1101 can still
      // merge later.
      {"the new kind takes the last free slot", {placedKind, newKind},
       {At(15, 3.2f, 1), At(5, 0.2f)}, 1, 1, false},
      {"the same with the cards the other way round", {newKind, placedKind},
       {At(15, 3.2f, 1), At(5, 0.2f)}, 0, 1, false},
      // With two free slots nothing gets stuck, so the best slot wins as before.
      {"two free slots leave the choice to the route", {placedKind, newKind},
       {At(15, 3.2f, 1), At(5, 0.2f), At(19, 3.3f)}, 0, 1, false},
      // The placed kind can always merge later; the new kind has only the free slot.
      {"the new kind takes the free slot, the placed kind merges", {placedKind, placedKind, newKind},
       {At(5, 0.2f, 1), At(15, 0.2f)}, 2, 1, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::optional<CardPlay> play = DeploymentStrategy::Choose(c.hand, c.slots, routes,
                                                              FlatProjector, 0);
    ASSERT_TRUE(play);
    EXPECT_EQ(play->card, c.card);
    EXPECT_EQ(play->slot, c.slot);
    EXPECT_EQ(play->merge, c.merge);
  }
}

TEST(DeploymentStrategyTest, TwoCardsSpreadOverTheRoute) {
  // Four slots beside a route; the monsters should end up far apart along it.
  const std::vector<RouteView> routes = {{{0, 0, 0}, {10, 0, 0}, {10, 0, 10}}};
  std::vector<SlotView> slots = {At(2, 1), At(3, 1), At(9, 2), At(9, 8)};
  const std::vector<HandCardView> hand = {{1101, FLOOR, {100, 40}}};
  std::vector<size_t> taken;
  for (int i = 0; i < 3; ++i) {
    std::optional<CardPlay> play = DeploymentStrategy::Choose(hand, slots, routes, FlatProjector, 0);
    ASSERT_TRUE(play);
    ASSERT_FALSE(play->merge);
    taken.push_back(play->slot);
    slots[play->slot].deployedId = 1101;
    slots[play->slot].level = 1;
  }
  std::sort(taken.begin(), taken.end());
  // The corner slot (it watches both legs), then one of the two side by side, then the far
  // end of the route rather than the second of the pair.
  EXPECT_EQ(taken, (std::vector<size_t>{1, 2, 3}));
}

TEST(DeploymentStrategyTest, ACardThatFitsNowhereMakesRoomWhileAnotherCanStillBePlayed) {
  const std::vector<RouteView> routes = {{{0, 0, 0}, {20, 0, 0}}};
  auto placed = [](float x, float z, int kind, int level) {
    SlotView s = At(x, z, level);
    s.deployedId = kind;
    s.body = s.world + engine::Vec3(0, 0.6f, 0);
    return s;
  };
  const HandCardView stuck{1601, FLOOR, {100, 40}};
  const HandCardView merging{1101, FLOOR, {200, 40}};
  struct Case {
    const char* name;
    std::vector<HandCardView> hand;
    std::vector<SlotView> slots;
    std::optional<size_t> removed;
  };
  const Case cases[] = {
      {"the single monster that watches least goes",
       {stuck, merging},
       {placed(5, 0, 1101, 1), placed(10, 0, 1201, 1), placed(15, 2.5f, 1201, 1)},
       2},
      {"a merged monster stays", {stuck, merging}, {placed(5, 0, 1101, 1), placed(15, 2.5f, 1201, 2)},
       std::nullopt},
      {"a monster of the stuck card's own kind stays",
       {stuck, merging},
       {placed(5, 0, 1101, 1), placed(15, 2.5f, 1601, 3)},
       std::nullopt},
      {"nothing else playable: the deployment is over anyway",
       {stuck},
       {placed(5, 0, 1201, 1), placed(15, 2.5f, 1201, 1)},
       std::nullopt},
      {"every card fits somewhere", {merging}, {placed(5, 0, 1101, 1), placed(15, 2.5f, 1201, 1)},
       std::nullopt},
      {"a free slot is room enough", {stuck, merging}, {placed(5, 0, 1101, 1), At(15, 2.5f)},
       std::nullopt},
      {"a monster off the screen cannot be tapped",
       {stuck, merging},
       {placed(5, 0, 1101, 1), placed(-3, 0, 1201, 1)},
       std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::optional<Removal> removal =
        DeploymentStrategy::ChooseRemoval(c.hand, c.slots, routes, FlatProjector);
    ASSERT_EQ(removal.has_value(), c.removed.has_value());
    if (!removal) continue;
    EXPECT_EQ(removal->slot, *c.removed);
    EXPECT_EQ(removal->forKind, 1601);
  }
}

TEST(DeploymentStrategyTest, TheDragGoesDownOnTheCardAndUpOverTheSlot) {
  const std::vector<HandCardView> hand = {{1101, FLOOR, {100, 40}}};
  std::optional<CardPlay> play =
      DeploymentStrategy::Choose(hand, {Slot(FLOOR, 30)}, {}, FlatProjector, 2);
  ASSERT_TRUE(play);
  const auto& path = play->path;
  ASSERT_EQ(path.size(), static_cast<size_t>(DeploymentStrategy::PATH_MOVES + 2));
  EXPECT_EQ(path.front(), (engine::input::PointerEvent{PointerKind::Down, 2, {100, 40}}));
  EXPECT_EQ(path.back(), (engine::input::PointerEvent{PointerKind::Up, 2, {300, 50}}));
  for (size_t i = 1; i + 1 < path.size(); ++i) {
    EXPECT_EQ(path[i].kind, PointerKind::Move);
    EXPECT_EQ(path[i].id, 2);
    // Evenly along the line, each step beyond the drag threshold's reach from the last.
    EXPECT_NEAR(glm::distance(path[i].position, path[i - 1].position),
                glm::distance(engine::Vec2(100, 40), engine::Vec2(300, 50)) /
                    DeploymentStrategy::PATH_MOVES,
                1e-3);
  }
  EXPECT_EQ(path[path.size() - 2].position, path.back().position);
}

TEST(DeploymentStrategyTest, SlotsAreReachedWhereTheHouseCameraShowsThem) {
  engine::Engine e;
  engine::ui::UiSystem::Of(e).SetScreenSize({540, 960});
  engine::GameObject& cam = e.ActiveScene().CreateObject("Main");
  auto& camera = cam.AddComponent<engine::render::Camera>();
  cam.transform().SetPosition({0, 0, -10});  // looking down +z at the house
  const DeploymentStrategy::Projector project = DeploymentStrategy::CameraProjector(camera);
  std::optional<engine::Vec2> centre = project({0, 0, 0});
  ASSERT_TRUE(centre);
  EXPECT_NEAR(centre->x, 270, 0.5);
  EXPECT_NEAR(centre->y, 480, 0.5);
  std::optional<engine::Vec2> right = project({2, 0, 0});
  ASSERT_TRUE(right);
  EXPECT_GT(glm::distance(*right, *centre), 10);
  EXPECT_FALSE(project({0, 0, -20}));  // behind the camera
  EXPECT_FALSE(project({500, 0, 0}));  // far off to the side

  const std::vector<HandCardView> hand = {{1101, FLOOR, {270, 60}}};
  SlotView slot = Slot(FLOOR, 0);
  slot.world = {2, 0, 0};
  std::optional<CardPlay> play = DeploymentStrategy::Choose(hand, {slot}, {}, project, 0);
  ASSERT_TRUE(play);
  EXPECT_NEAR(glm::distance(play->path.back().position, *right), 0, 1e-3);
}

}  // namespace
}  // namespace dusk
