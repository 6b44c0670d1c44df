#include "flow/autoplay/deployment_strategy.h"

#include <cmath>

#include "cards/dragpoint/drag_point_manager.h"
#include "engine/render/camera.h"
#include "engine/ui/rect_transform.h"
#include "engine/ui/ui_system.h"
#include "stage/ui/monster_play_card.h"

namespace dusk {

namespace {

bool Accepts(const SlotView& slot, const HandCardView& card, bool merge) {
  if (slot.locked || slot.placeType != card.placeType) return false;
  if (merge) return slot.deployedId == card.monsterId && slot.canMerge;
  return slot.deployedId == 0;
}

}  // namespace

std::vector<engine::input::PointerEvent> DeploymentStrategy::DragPath(const engine::Vec2& from,
                                                                      const engine::Vec2& to,
                                                                      int finger) {
  using engine::input::PointerKind;
  std::vector<engine::input::PointerEvent> path;
  path.reserve(PATH_MOVES + 2);
  path.push_back({PointerKind::Down, finger, from});
  for (int i = 1; i <= PATH_MOVES; ++i) {
    const float t = static_cast<float>(i) / PATH_MOVES;
    path.push_back({PointerKind::Move, finger, from + (to - from) * t});
  }
  path.push_back({PointerKind::Up, finger, to});
  return path;
}

std::optional<CardPlay> DeploymentStrategy::Choose(const std::vector<HandCardView>& hand,
                                                   const std::vector<SlotView>& slots,
                                                   const Projector& project, int finger) {
  for (const bool merge : {true, false})
    for (size_t c = 0; c < hand.size(); ++c)
      for (size_t s = 0; s < slots.size(); ++s) {
        if (!Accepts(slots[s], hand[c], merge)) continue;
        // A slot the finger cannot reach on screen is no slot to the player.
        std::optional<engine::Vec2> target = project(slots[s].world);
        if (!target) continue;
        return CardPlay{.card = c,
                        .slot = s,
                        .merge = merge,
                        .path = DragPath(hand[c].screen, *target, finger)};
      }
  return std::nullopt;
}

DeploymentStrategy::Projector DeploymentStrategy::CameraProjector(
    const engine::render::Camera& camera) {
  return [&camera](const engine::Vec3& world) -> std::optional<engine::Vec2> {
    const engine::Vec3 p = engine::ui::WorldToScreenPoint(camera, world);
    const engine::Vec2 screen =
        engine::ui::UiSystem::Of(camera.gameObject().GetEngine()).ScreenSize();
    if (!(p.z > 0) || !std::isfinite(p.x) || !std::isfinite(p.y)) return std::nullopt;
    if (p.x < 0 || p.y < 0 || p.x > screen.x || p.y > screen.y) return std::nullopt;
    return engine::Vec2(p.x, p.y);
  };
}

std::vector<SlotView> DeploymentStrategy::SeeSlots(
    DragPointManager& slots, const std::function<bool(const IDeployable&)>& canMerge) {
  std::vector<SlotView> seen;
  for (DragPointGroup* group : slots.DragPointGroups()) {
    if (!group || !group->IsActivated()) continue;
    for (DragPoint* point : group->DragPoints()) {
      if (!point || !point->gameObject().ActiveInHierarchy()) continue;
      const IDeployable* deployed = point->Deployed();
      seen.push_back(SlotView{.placeType = point->GetLocatePlaceType(),
                              .deployedId = deployed ? deployed->Id() : 0,
                              .canMerge = deployed && canMerge && canMerge(*deployed),
                              .locked = point->IsLocked(),
                              .world = point->transform().Position()});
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
    if (!rect || card->MonsterId() == 0) continue;
    seen.push_back(HandCardView{
        .monsterId = card->MonsterId(),
        .placeType = placeTypeOf ? placeTypeOf(card->MonsterId()) : LocatePlaceType::Floor,
        .screen = rect->ScreenRect().Center()});
  }
  return seen;
}

}  // namespace dusk
