#pragma once
// How the built-in player plays a card: it picks a card of the hand and a slot for it, and
// drags the card there as a finger would, in screen pixels from the card's centre to where
// the slot shows through the house camera. A merge is worth more than a new monster (it
// raises a placed one a level and keeps slots free for later waves), so merges come first;
// otherwise the first free, unlocked slot that takes the card's place type, in slot order
// (the slots of earlier waves first). A card that fits nowhere is left in the hand.
#include <cstddef>
#include <functional>
#include <optional>
#include <vector>

#include "engine/core/math.h"
#include "engine/input/input.h"
#include "framework/shared_types.h"

namespace engine::render {
class Camera;
}

namespace dusk {

class DragPointManager;
class IDeployable;
class MonsterPlayCard;

// A card of the hand as it shows.
struct HandCardView {
  int monsterId = 0;
  LocatePlaceType placeType = LocatePlaceType::Floor;
  engine::Vec2 screen{0, 0};  // the card's centre
};

// A slot as the player sees it.
struct SlotView {
  LocatePlaceType placeType = LocatePlaceType::Floor;
  int deployedId = 0;     // the kind of the monster on it; 0 when free
  bool canMerge = false;  // the monster on it has a next merge level
  bool locked = false;
  engine::Vec3 world{0, 0, 0};  // where a dropped monster stands
};

struct CardPlay {
  size_t card = 0;
  size_t slot = 0;
  bool merge = false;
  // Down on the card, moves across the screen, up over the slot.
  std::vector<engine::input::PointerEvent> path;
};

class DeploymentStrategy {
 public:
  // Moves between the down and the up, so the drag passes the interface's threshold early
  // and the held monster follows the finger across the house.
  static constexpr int PATH_MOVES = 12;

  // World point to screen pixels (bottom-left origin); nothing when the point is behind
  // the camera or off the screen.
  using Projector = std::function<std::optional<engine::Vec2>(const engine::Vec3&)>;

  // The play to make, or nothing when no card fits any slot.
  static std::optional<CardPlay> Choose(const std::vector<HandCardView>& hand,
                                        const std::vector<SlotView>& slots,
                                        const Projector& project, int finger);

  // The straight drag from `from` to `to`, in PATH_MOVES moves.
  static std::vector<engine::input::PointerEvent> DragPath(const engine::Vec2& from,
                                                           const engine::Vec2& to, int finger);

  // Through a camera onto the interface's screen.
  static Projector CameraProjector(const engine::render::Camera& camera);

  // The slots of the groups opened so far, in slot order; `canMerge` tells whether a placed
  // monster has a next merge level.
  static std::vector<SlotView> SeeSlots(DragPointManager& slots,
                                        const std::function<bool(const IDeployable&)>& canMerge);
  // The cards of the hand that a finger can pick up, as they show; `placeTypeOf` gives a
  // kind's place type (from the monster records).
  static std::vector<HandCardView> SeeHand(const std::vector<MonsterPlayCard*>& cards,
                                           const std::function<LocatePlaceType(int)>& placeTypeOf);
};

}  // namespace dusk
