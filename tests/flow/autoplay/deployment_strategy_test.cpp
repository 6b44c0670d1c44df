// How the built-in player plays a card: which card goes to which slot, and the finger's path
// from the card on screen to where the slot shows through the house camera.
#include <gtest/gtest.h>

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

TEST(DeploymentStrategyTest, MergesFirstThenTheFirstFreeSlotOfTheCardsPlaceType) {
  const std::vector<HandCardView> hand = {{1101, FLOOR, {100, 40}}, {2101, WALL, {200, 40}}};
  struct Case {
    const char* name;
    std::vector<SlotView> slots;
    std::optional<size_t> card, slot;
    bool merge;
  };
  const Case cases[] = {
      {"a free floor slot", {Slot(WALL, 1, 2101), Slot(FLOOR, 2)}, 0, 1, false},
      {"the merge of the second card before a free slot for the first",
       {Slot(FLOOR, 1), Slot(WALL, 2, 2101, true)},
       1,
       1,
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
    std::optional<CardPlay> play = DeploymentStrategy::Choose(hand, c.slots, FlatProjector, 0);
    ASSERT_EQ(play.has_value(), c.card.has_value());
    if (!play) continue;
    EXPECT_EQ(play->card, *c.card);
    EXPECT_EQ(play->slot, *c.slot);
    EXPECT_EQ(play->merge, c.merge);
  }
  EXPECT_FALSE(DeploymentStrategy::Choose({}, {Slot(FLOOR, 1)}, FlatProjector, 0));
}

TEST(DeploymentStrategyTest, TheDragGoesDownOnTheCardAndUpOverTheSlot) {
  const std::vector<HandCardView> hand = {{1101, FLOOR, {100, 40}}};
  std::optional<CardPlay> play =
      DeploymentStrategy::Choose(hand, {Slot(FLOOR, 30)}, FlatProjector, 2);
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
  std::optional<CardPlay> play = DeploymentStrategy::Choose(hand, {slot}, project, 0);
  ASSERT_TRUE(play);
  EXPECT_NEAR(glm::distance(play->path.back().position, *right), 0, 1e-3);
}

}  // namespace
}  // namespace dusk
