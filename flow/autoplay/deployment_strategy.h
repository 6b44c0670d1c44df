#pragma once
// How the built-in player plays a card: it picks a card of the hand and a slot for it, and
// drags the card there as a finger would, in screen pixels from the card's centre to where
// the slot shows through the house camera.
//
// It plays as a sensible person: a monster is worth what it can reach of the visitors' route,
// so a card goes where it covers the most of the route that is not covered yet. Stretches
// already watched count for less the more monsters watch them, which spreads the monsters
// over the route instead of heaping them at one corner. A merge (a card dropped on a placed
// monster of its kind) strengthens what that monster already watches; since a monster seizes
// one visitor at a time, one more monster on the route is worth more, so a merge is chosen
// when no free slot watches the route well, and always when no free slot takes the card. Where the house lets the player remove monsters, a card that fits
// nowhere makes room for itself: the weakest single monster of a kind the hand does not hold
// is taken off its kind of slot (its card goes back to the deck, to be played again later), so
// the card is not wasted. A card that fits nowhere else is left in the hand.
//
// It also looks one card ahead: filling the last free slot of a kind of place with one card
// can leave the rest of the hand with nowhere to go, so a play that strands fewer cards wins.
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
  int level = 0;          // the merge level of that monster; 0 when free
  bool canMerge = false;  // the monster on it has a next merge level
  bool locked = false;
  engine::Vec3 world{0, 0, 0};  // where a dropped monster stands
  engine::Vec3 body{0, 0, 0};   // where the placed monster shows, to tap it
};

// A route the visitors run, as drawn through the house (world points in order).
using RouteView = std::vector<engine::Vec3>;

struct CardPlay {
  size_t card = 0;
  size_t slot = 0;
  bool merge = false;
  // Down on the card, moves across the screen, up over the slot.
  std::vector<engine::input::PointerEvent> path;
};

// How much of the visitors' routes the monsters on the slots watch. The routes are sampled
// evenly; a slot watches the samples within FULL_REACH on its own storey fully, and less and
// less of those out to REACH.
class RouteCoverage {
 public:
  // Horizontal reach of a monster in metres: the seizing kinds grab within about this, and
  // within FULL_REACH without fail.
  static constexpr float FULL_REACH = 2.5f;
  static constexpr float REACH = 3.5f;
  // Distance between samples along a route.
  static constexpr float SAMPLE_STEP = 0.5f;
  // A wall slot hangs at about head height; what it watches is the floor below it.
  static constexpr float WALL_SLOT_HEIGHT = 1.4f;
  // The floor under a slot and under a route point count as one storey within this.
  static constexpr float STOREY_TOLERANCE = 0.75f;

  // Counts the placed monsters of `slots` (a monster of merge level L counts L times).
  RouteCoverage(const std::vector<RouteView>& routes, const std::vector<SlotView>& slots);

  // What one more level on `slot` adds: its reach over the samples, each divided by one plus
  // what already watches it.
  float Gain(const SlotView& slot) const;
  // What the slot reaches of the routes, whoever else watches them.
  float Reach(const SlotView& slot) const;

 private:
  float Weight(const SlotView& slot, const engine::Vec3& sample) const;

  std::vector<engine::Vec3> _samples;
  std::vector<float> _watched;
};

// A monster to take off, and the kind of the card it makes room for.
struct Removal {
  size_t slot = 0;
  int forKind = 0;
};

class DeploymentStrategy {
 public:
  // Moves between the down and the up, so the drag passes the interface's threshold early
  // and the held monster follows the finger across the house.
  static constexpr int PATH_MOVES = 12;
  // A monster seizes one visitor at a time and rests between: a second monster where the
  // visitors pass is worth more than a stronger first one, so a merge counts for half the
  // watch it adds. It still wins over a free slot that barely reaches the route.
  static constexpr float MERGE_WORTH = 0.5f;
  // Even a slot that watches nothing is better than a card left unplayed.
  static constexpr float PLAYED_AT_ALL = 0.01f;

  // World point to screen pixels (bottom-left origin); nothing when the point is behind
  // the camera or off the screen.
  using Projector = std::function<std::optional<engine::Vec2>(const engine::Vec3&)>;

  // The play to make, or nothing when no card fits any slot. Without routes every slot is
  // worth the same: free slots in slot order (earlier waves first), then merges.
  static std::optional<CardPlay> Choose(const std::vector<HandCardView>& hand,
                                        const std::vector<SlotView>& slots,
                                        const std::vector<RouteView>& routes,
                                        const Projector& project, int finger);

  // The slot whose monster to remove to make room, or nothing. Only while another card of
  // the hand can still be played (a deployment with nothing playable ends at once, before a
  // removal could help) and some card fits nowhere: the monster taken off is a single one
  // (merge level 1) of a kind the hand does not hold, on the stuck card's kind of slot, the
  // one that reaches least of the routes.
  static std::optional<Removal> ChooseRemoval(const std::vector<HandCardView>& hand,
                                             const std::vector<SlotView>& slots,
                                             const std::vector<RouteView>& routes,
                                             const Projector& project);

  // The straight drag from `from` to `to`, in PATH_MOVES moves.
  static std::vector<engine::input::PointerEvent> DragPath(const engine::Vec2& from,
                                                           const engine::Vec2& to, int finger);

  // Through a camera onto the interface's screen.
  static Projector CameraProjector(const engine::render::Camera& camera);

  // The slots of the groups opened so far, in slot order; `canMerge` tells whether a placed
  // monster has a next merge level, `levelOf` its merge level and `bodyOf` where it shows.
  static std::vector<SlotView> SeeSlots(
      DragPointManager& slots, const std::function<bool(const IDeployable&)>& canMerge,
      const std::function<int(const IDeployable&)>& levelOf = {},
      const std::function<std::optional<engine::Vec3>(const IDeployable&)>& bodyOf = {});
  // The cards of the hand that a finger can pick up, as they show; `placeTypeOf` gives a
  // kind's place type (from the monster records).
  static std::vector<HandCardView> SeeHand(const std::vector<MonsterPlayCard*>& cards,
                                           const std::function<LocatePlaceType(int)>& placeTypeOf);
};

}  // namespace dusk
