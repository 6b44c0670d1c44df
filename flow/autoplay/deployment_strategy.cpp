/*
 * Plays one card at a time from plain snapshots of the house. SeeHand and SeeSlots flatten the
 * live cards and drag points into values, and Choose and ChooseRemoval weigh those with a
 * RouteCoverage built afresh in each call. Their results name cards and slots by index into the
 * vectors passed in, so a caller must read them against those same vectors. Nothing is remembered
 * between calls. A slot the projector gives no screen point for counts as absent throughout.
 */
#include "flow/autoplay/deployment_strategy.h"

#include <algorithm>
#include <cmath>

#include "cards/dragpoint/drag_point_manager.h"
#include "engine/render/camera.h"
#include "engine/ui/rect_transform.h"
#include "engine/ui/ui_system.h"
#include "stage/ui/monster_play_card.h"

namespace dusk {

namespace {

// A locked slot or the wrong kind of place refuses both sorts of play. Beyond that the two exclude
// each other: a merge needs a monster of the card's own kind with a level to go, a plain drop
// needs deployedId 0.
bool Accepts(const SlotView& slot, const HandCardView& card, bool merge) {
  if (slot.locked || slot.placeType != card.placeType) return false;
  if (merge) return slot.deployedId == card.monsterId && slot.canMerge;
  return slot.deployedId == 0;
}

// Where a slot's monster stands on the floor: a wall slot watches the floor below it.
engine::Vec3 FloorUnder(const SlotView& slot) {
  engine::Vec3 p = slot.world;
  // World y is up: a wall slot at y 1.4 watches the floor at y 0.
  if (slot.placeType == LocatePlaceType::Wall) p.y -= RouteCoverage::WALL_SLOT_HEIGHT;
  return p;
}

// How many cards of `hand` (but `played`) would fit no slot once `played` is on `slots[at]`:
// filling the last free slot of a kind of place strands every other kind meant for it, and a
// person sees that coming before the slot is gone.
int StrandedAfter(const std::vector<HandCardView>& hand, std::vector<SlotView> slots,
                  size_t played, size_t at, bool merge,
                  const DeploymentStrategy::Projector& project) {
  // `slots` was taken by value, so the play is tried out on a copy and the caller's snapshot stays
  // as it was.
  SlotView& slot = slots[at];
  if (!merge) {
    slot.deployedId = hand[played].monsterId;
    slot.level = 1;
    // Lets a second card of the same kind still in the hand count as fitting, by merging onto the
    // monster just placed.
    slot.canMerge = true;
  } else {
    slot.level = std::max(1, slot.level) + 1;
  }
  int stranded = 0;
  for (size_t c = 0; c < hand.size(); ++c) {
    if (c == played) continue;
    // Either sort of play will do, but the slot must also show on screen, the same condition
    // Choose sets for its target.
    const bool fits = std::any_of(slots.begin(), slots.end(), [&](const SlotView& s) {
      return (Accepts(s, hand[c], false) || Accepts(s, hand[c], true)) && project(s.world);
    });
    if (!fits) ++stranded;
  }
  return stranded;
}

}  // namespace

RouteCoverage::RouteCoverage(const std::vector<RouteView>& routes,
                             const std::vector<SlotView>& slots) {
  for (const RouteView& route : routes) {
    if (route.empty()) continue;
    _samples.push_back(route.front());
    // Each segment adds its samples from k = 1, because its start point was already added as the
    // end of the one before. A segment of 1.2 m gives ceil(1.2 / 0.5) = 3 steps of 0.4 m. At least
    // one step is taken, so two equal points don't lead to a division by zero.
    for (size_t i = 1; i < route.size(); ++i) {
      const engine::Vec3 a = route[i - 1];
      const engine::Vec3 b = route[i];
      const float length = glm::distance(a, b);
      const int steps = std::max(1, static_cast<int>(std::ceil(length / SAMPLE_STEP)));
      for (int k = 1; k <= steps; ++k)
        _samples.push_back(a + (b - a) * (static_cast<float>(k) / static_cast<float>(steps)));
    }
  }
  _watched.assign(_samples.size(), 0.0f);
  // Must follow the sampling, since _watched runs parallel to _samples. A level 2 monster adds
  // twice its weight to each sample it reaches.
  for (const SlotView& slot : slots) {
    if (slot.deployedId == 0) continue;
    const float levels = static_cast<float>(std::max(1, slot.level));
    for (size_t i = 0; i < _samples.size(); ++i) _watched[i] += levels * Weight(slot, _samples[i]);
  }
}

// Height only decides whether the sample is on the same storey; the distance itself is measured
// flat, in x and z. Between the two reaches the weight falls in a straight line: at 3.0 m it is
// (3.5 - 3.0) / (3.5 - 2.5) = 0.5.
float RouteCoverage::Weight(const SlotView& slot, const engine::Vec3& sample) const {
  const engine::Vec3 at = FloorUnder(slot);
  if (std::fabs(sample.y - at.y) > STOREY_TOLERANCE) return 0.0f;
  const float d = glm::distance(engine::Vec2(sample.x, sample.z), engine::Vec2(at.x, at.z));
  if (d <= FULL_REACH) return 1.0f;
  return d >= REACH ? 0.0f : (REACH - d) / (REACH - FULL_REACH);
}

// A sample in full reach adds 1 when unwatched, 1/2 when one level 1 monster fully watches it and
// 1/3 for a level 2 one. Without routes there are no samples and the gain is 0.
float RouteCoverage::Gain(const SlotView& slot) const {
  float gain = 0;
  for (size_t i = 0; i < _samples.size(); ++i)
    gain += Weight(slot, _samples[i]) / (1.0f + _watched[i]);
  return gain;
}

// Leaves _watched out on purpose: for a monster already placed, that sum includes its own watch
// and would make it look less useful than it is.
float RouteCoverage::Reach(const SlotView& slot) const {
  float reach = 0;
  for (const engine::Vec3& sample : _samples) reach += Weight(slot, sample);
  return reach;
}

std::vector<engine::input::PointerEvent> DeploymentStrategy::DragPath(const engine::Vec2& from,
                                                                      const engine::Vec2& to,
                                                                      int finger) {
  using engine::input::PointerKind;
  std::vector<engine::input::PointerEvent> path;
  path.reserve(PATH_MOVES + 2);
  path.push_back({PointerKind::Down, finger, from});
  // Counts from 1 to PATH_MOVES, so the last move already lies on `to` and the finger is lifted
  // where it stands. With the down and the up that makes 14 events.
  for (int i = 1; i <= PATH_MOVES; ++i) {
    const float t = static_cast<float>(i) / PATH_MOVES;
    path.push_back({PointerKind::Move, finger, from + (to - from) * t});
  }
  path.push_back({PointerKind::Up, finger, to});
  return path;
}

std::optional<CardPlay> DeploymentStrategy::Choose(const std::vector<HandCardView>& hand,
                                                   const std::vector<SlotView>& slots,
                                                   const std::vector<RouteView>& routes,
                                                   const Projector& project, int finger) {
  // Built once for the whole search: the coverage depends on what stands on the slots now, not on
  // the play being tried.
  const RouteCoverage coverage(routes, slots);
  std::optional<CardPlay> best;
  engine::Vec2 bestTarget{0, 0};
  float bestWorth = 0;
  int bestStranded = 0;
  // Fewest cards left with nowhere to go first; then free slots before merges at equal worth,
  // then the earlier card and slot.
  for (const bool merge : {false, true})
    for (size_t c = 0; c < hand.size(); ++c)
      for (size_t s = 0; s < slots.size(); ++s) {
        if (!Accepts(slots[s], hand[c], merge)) continue;
        // With a gain of 4 a free slot is worth 4.01 and a merge 0.5 * 4 + 0.005 = 2.005. With no
        // gain at all it is 0.01 against 0.005, so the free slot still comes first.
        const float worth = merge ? MERGE_WORTH * coverage.Gain(slots[s]) + PLAYED_AT_ALL / 2
                                  : coverage.Gain(slots[s]) + PLAYED_AT_ALL;
        const int stranded = StrandedAfter(hand, slots, c, s, merge, project);
        // Stranded cards outrank worth: a play worth 1 that strands none beats one worth 5 that
        // strands one. An exact tie keeps the earlier find, which is what gives the loop order its
        // meaning.
        if (best && (stranded > bestStranded || (stranded == bestStranded && worth <= bestWorth)))
          continue;
        // A slot the finger cannot reach on screen is no slot to the player.
        std::optional<engine::Vec2> target = project(slots[s].world);
        if (!target) continue;
        best = CardPlay{.card = c, .slot = s, .merge = merge, .path = {}};
        bestTarget = *target;
        bestWorth = worth;
        bestStranded = stranded;
      }
  // Only the winner's path is built, from the card's centre to the screen point projected when it
  // was chosen.
  if (best) best->path = DragPath(hand[best->card].screen, bestTarget, finger);
  return best;
}

std::optional<Removal> DeploymentStrategy::ChooseRemoval(const std::vector<HandCardView>& hand,
                                                         const std::vector<SlotView>& slots,
                                                         const std::vector<RouteView>& routes,
                                                         const Projector& project) {
  // Same test as in StrandedAfter, but on the slots as they are now.
  auto playable = [&](const HandCardView& card) {
    for (const SlotView& slot : slots)
      if ((Accepts(slot, card, false) || Accepts(slot, card, true)) && project(slot.world))
        return true;
    return false;
  };
  const bool somethingPlayable = std::any_of(hand.begin(), hand.end(), playable);
  if (!somethingPlayable) return std::nullopt;
  const RouteCoverage coverage(routes, slots);
  std::optional<Removal> chosen;
  float chosenReach = 0;
  for (const HandCardView& stuck : hand) {
    if (playable(stuck)) continue;
    for (size_t s = 0; s < slots.size(); ++s) {
      const SlotView& slot = slots[s];
      if (slot.locked || slot.deployedId == 0) continue;
      // A kind the hand holds is one to strengthen, not to take off.
      if (std::any_of(hand.begin(), hand.end(),
                      [&](const HandCardView& c) { return c.monsterId == slot.deployedId; }))
        continue;
      if (slot.level != 1 || slot.placeType != stuck.placeType) continue;
      // Both points must show: the body is where the monster is tapped, the slot's own point is
      // where the stuck card is dropped afterwards.
      if (!project(slot.body) || !project(slot.world)) continue;
      const float reach = coverage.Reach(slot);
      // The lowest reach wins over all stuck cards together. Reach doesn't depend on the card, so
      // when two stuck cards could use the same slot, the one earlier in the hand gets it.
      if (chosen && reach >= chosenReach) continue;
      chosen = Removal{.slot = s, .forKind = stuck.monsterId};
      chosenReach = reach;
    }
  }
  return chosen;
}

DeploymentStrategy::Projector DeploymentStrategy::CameraProjector(
    const engine::render::Camera& camera) {
  // The camera is captured by reference, so the projector must not be used after the camera is
  // gone.
  return [&camera](const engine::Vec3& world) -> std::optional<engine::Vec2> {
    const engine::Vec3 p = engine::ui::WorldToScreenPoint(camera, world);
    const engine::Vec2 screen =
        engine::ui::UiSystem::Of(camera.gameObject().GetEngine()).ScreenSize();
    // Written as !(z > 0) so that a NaN depth is turned down too; z <= 0 would let it through.
    if (!(p.z > 0) || !std::isfinite(p.x) || !std::isfinite(p.y)) return std::nullopt;
    if (p.x < 0 || p.y < 0 || p.x > screen.x || p.y > screen.y) return std::nullopt;
    return engine::Vec2(p.x, p.y);
  };
}

std::vector<SlotView> DeploymentStrategy::SeeSlots(
    DragPointManager& slots, const std::function<bool(const IDeployable&)>& canMerge,
    const std::function<int(const IDeployable&)>& levelOf,
    const std::function<std::optional<engine::Vec3>(const IDeployable&)>& bodyOf) {
  std::vector<SlotView> seen;
  for (DragPointGroup* group : slots.DragPointGroups()) {
    // Skipped groups and points leave no gap, so an index into the result is not a point's index
    // within its group.
    if (!group || !group->IsActivated()) continue;
    for (DragPoint* point : group->DragPoints()) {
      if (!point || !point->gameObject().ActiveInHierarchy()) continue;
      const IDeployable* deployed = point->Deployed();
      const engine::Vec3 at = point->transform().Position();
      std::optional<engine::Vec3> body;
      if (deployed && bodyOf) body = bodyOf(*deployed);
      // The callbacks may be empty: a placed monster then counts as level 1, as unable to merge,
      // and as showing at the slot's own position.
      seen.push_back(SlotView{.placeType = point->GetLocatePlaceType(),
                              .deployedId = deployed ? deployed->Id() : 0,
                              .level = !deployed ? 0 : levelOf ? levelOf(*deployed) : 1,
                              .canMerge = deployed && canMerge && canMerge(*deployed),
                              .locked = point->IsLocked(),
                              .world = at,
                              .body = body.value_or(at)});
    }
  }
  return seen;
}

std::vector<HandCardView> DeploymentStrategy::SeeHand(
    const std::vector<MonsterPlayCard*>& cards,
    const std::function<LocatePlaceType(int)>& placeTypeOf) {
  std::vector<HandCardView> seen;
  for (const MonsterPlayCard* card : cards) {
    if (!card || !card->gameObject().ActiveInHierarchy() || !card->ReceivesPointer()) continue;
    if (card->IsVanishing() || card->IsMoving()) continue;  // not where it will be picked up
    const engine::ui::RectTransform* rect = card->Rect();
    // Id 0 marks a free slot in SlotView, so a card carrying it can't be matched as a kind.
    if (!rect || card->MonsterId() == 0) continue;
    seen.push_back(HandCardView{
        .monsterId = card->MonsterId(),
        .placeType = placeTypeOf ? placeTypeOf(card->MonsterId()) : LocatePlaceType::Floor,
        .screen = rect->ScreenRect().Center()});
  }
  return seen;
}

}  // namespace dusk
