/*
 * Carries a hand card's monster over the house, from picking the card up to placing or dropping
 * it. OnBeginDrag obtains the monster and a canvas item, Step moves both under the finger and
 * snaps the monster to a slot that accepts it, and OnEndDrag hands over to Place or Cancel before
 * EndDrag clears what is left. A handle shared by all cards lets only one drag run at a time.
 * Objects that may disappear mid-drag are held by handle and looked up again at each use.
 */
#include "cards/drag/drag_handler_monster.h"

#include <cmath>

#include "cards/deck/monster_deck_interfaces.h"
#include "cards/drag/deploy_effects.h"
#include "cards/drag/monster_deployment_handler.h"
#include "engine/core/engine.h"
#include "engine/core/format.h"
#include "engine/core/log.h"
#include "engine/physics/physics_world.h"
#include "engine/render/camera.h"
#include "engine/ui/canvas.h"
#include "engine/ui/rect_transform.h"
#include "engine/ui/ui_system.h"
#include "framework/game_events.h"

namespace dusk {

namespace {

// The horizontal ground plane through the origin, where the dragged monster walks.
bool CutGround(const engine::render::Ray& ray, engine::Vec3& point) {
  // A ray almost parallel to the ground would divide by nearly zero and put the monster absurdly
  // far away.
  if (std::abs(ray.direction.y) < 1e-6f) return false;
  // Solves origin.y + distance * direction.y = 0: from height 10 with a direction.y of -0.5, the
  // distance is 20.
  const float distance = -ray.origin.y / ray.direction.y;
  // A negative distance means the ground lies behind the ray, as when it points up from above the
  // plane.
  if (distance < 0) return false;
  point = ray.GetPoint(distance);
  return true;
}

// One card is carried at a time: a second finger on another card would place a monster the
// first drag's slot hints know nothing of, and could play past the wave's allowance.
engine::Handle<DragHandler_Monster>& DragUnderWay() {
  // A handle and not a pointer, so that a card destroyed while dragging reads as null and doesn't
  // block later drags.
  static engine::Handle<DragHandler_Monster> dragging;
  return dragging;
}

}  // namespace

// Services bound directly win; otherwise the scene's context is searched once and kept until it
// dies. The set is checked on every call, so a context that has been cleared gives null and
// callers must be ready for that.
const DeploymentServices* DragHandler_Monster::Services() {
  if (_bound.CanDrag()) return &_bound;
  if (!_context.IsAlive())
    if (DeploymentContext* found = DeploymentContext::Find(gameObject()))
      _context = found->HandleAs<DeploymentContext>();
  const DeploymentContext* context = _context.Get();
  return context && context->Services().CanDrag() ? &context->Services() : nullptr;
}

IDragCard* DragHandler_Monster::Card() const { return gameObject().GetComponent<IDragCard>(); }

// The stored pointer doesn't notice when the monster is destroyed, so the handle of its object
// decides whether it may still be used.
IPlaceableMonster* DragHandler_Monster::DraggingMonster() const {
  return _dragItemWorldGo.IsAlive() ? _draggingMonster : nullptr;
}

// Every check that can refuse the drag runs before any state changes, and the monster is requested
// last, so a refusal leaves nothing to undo.
void DragHandler_Monster::OnBeginDrag(engine::ui::PointerEventData& data) {
  if (IsDragging()) return;  // a second finger on the same card
  if (DragHandler_Monster* other = DragUnderWay().Get())
    if (other != this && other->IsDragging()) return;
  IDragCard* card = Card();
  if (!card) {
    engine::Log::Error(engine::Format(
        "[DragHandler_Monster] \"{0}\" is no hand card; it cannot be dragged.", gameObject().Name()));
    return;
  }
  engine::ui::Canvas* canvas = nullptr;
  if (engine::ui::RectTransform* rect = card->Rect()) canvas = rect->GetCanvas();
  if (!canvas) canvas = gameObject().GetComponentInParent<engine::ui::Canvas>();
  if (!canvas) return;  // a card not on screen cannot be picked up
  const DeploymentServices* services = Services();
  if (!services) {
    engine::Log::Warning(
        "[DragHandler_Monster] The house has no deployment services; the card stays in the hand.");
    return;
  }
  IPlaceableMonster* monster = services->monsters->GetMonsterInstance(card->MonsterId());
  if (!monster) {
    engine::Log::Error(engine::Format(
        "[DragHandler_Monster] No monster of kind {0} can be made; the card stays in the hand.",
        card->MonsterId()));
    return;
  }
  _canvas = canvas->HandleAs<engine::ui::Canvas>();
  _dragPointLayer = engine::LayerMask::GetMask({"DragPoint"});

  engine::GameObject& item = gameObject().GetEngine().CreateObject("DragItem", &canvas->transform());
  item.AddComponent<engine::ui::RectTransform>();
  item.transform().SetAsLastSibling();
  _dragItemCanvasGo = item.GetHandle();

  _draggingMonster = monster;
  _dragItemWorldGo = monster->MonsterObject().GetHandle();
  monster->MonsterObject().SetActive(true);
  _dragPositionOffset = monster->DragPositionOffset();
  _dragItemLocatePlaceType = monster->LocatePlaceType();
  // Starting with no snapped slot makes the first accepted one count as new and play its snap
  // effect.
  _snappedDragPoint.Reset();
  DragUnderWay() = HandleAs<DragHandler_Monster>();
  card->Hold();

  EventBus::Broadcast(BeginDragMonsterCard{.locatePlaceType = _dragItemLocatePlaceType,
                                           .monsterId = card->MonsterId()});
  // The monster stands under the finger from the first frame, not where it was made.
  Step(data.position);
}

void DragHandler_Monster::OnDrag(engine::ui::PointerEventData& data) {
  if (!IsDragging()) return;
  Step(data.position);
}

// Casts only against the DragPoint layer, so nothing on other layers can hide a slot. The collider
// may sit on a child of the slot, hence the search through its parents.
DragPoint* DragHandler_Monster::SlotUnder(const engine::Vec2& screen) const {
  engine::render::Camera* camera = engine::render::Camera::Main(gameObject().GetEngine());
  if (!camera) return nullptr;
  const engine::render::Ray ray = engine::ui::ScreenPointToRay(*camera, screen);
  engine::RaycastHit hit;
  auto& physics = gameObject().GetEngine().Service<engine::PhysicsWorld>();
  if (!physics.Raycast(ray.origin, ray.direction, engine::PhysicsWorld::kMaxRayDistance,
                       _dragPointLayer, &hit))
    return nullptr;
  engine::Transform* hitTransform = hit.transform();
  return hitTransform ? hitTransform->gameObject().GetComponentInParent<DragPoint>() : nullptr;
}

void DragHandler_Monster::Step(const engine::Vec2& screen) {
  // The canvas item is moved before the checks below, so it keeps following the finger even when
  // there is no camera or the ray misses the ground.
  if (engine::GameObject* item = _dragItemCanvasGo.Get()) {
    IDragCard* card = Card();
    engine::ui::RectTransform* plane = card ? card->Rect() : nullptr;
    if (auto* rect = item->GetComponent<engine::ui::RectTransform>()) {
      rect->SetPivotScreenPosition(screen);
      if (plane) rect->transform().SetRotation(plane->transform().Rotation());
    }
  }
  IPlaceableMonster* monster = DraggingMonster();
  engine::render::Camera* camera = engine::render::Camera::Main(gameObject().GetEngine());
  const DeploymentServices* services = Services();
  if (!monster || !camera || !services) return;
  const engine::render::Ray ray = engine::ui::ScreenPointToRay(*camera, screen);
  engine::Vec3 ground;
  if (!CutGround(ray, ground)) return;
  // The free position under the finger is set first; if a slot accepts the monster, SnapToSlot
  // further down overrides it in the same step.
  monster->MonsterObject().transform().SetPositionAndRotation(
      ground + _dragPositionOffset, engine::QuatAngleAxis(DRAG_YAW, engine::kUp));

  DragPoint* slot = SlotUnder(screen);
  if (!slot || !services->deployment->Accepts(*slot, *monster)) {
    // Over no slot, or one that cannot take the monster: it is plainly the dragged monster
    // again, with no hint of a merge that a drop here would not make.
    StopMergeHint();
    _snappedDragPoint.Reset();
    monster->ShowRenderer();
    return;
  }
  // Runs only when the slot changes. Moving straight from slot A to slot B ends the hint on A
  // here, so that a new one can start on B below; resting on B doesn't replay the snap effect.
  if (slot != _snappedDragPoint.Get()) {
    StopMergeHint();
    services->effects->PlayOn(_snapFXId, slot->transform(), true);
  }
  _snappedDragPoint = slot->HandleAs<DragPoint>();
  MonsterDeploymentHandler::SnapToSlot(*monster, *slot);
  if (services->deployment->CanMerge(*slot, *monster)) {
    // Over a slot it can merge with, the dragged monster is hidden and the hint stands in for it.
    monster->HideRenderer();
    // Step runs for every drag movement; without this test each one would start another hint.
    if (!_mergableFX.IsAlive())
      _mergableFX = services->effects->Start(_mergableFXId, slot->transform().Position(),
                                              slot->transform().Rotation());
  } else {
    monster->ShowRenderer();
  }
}

void DragHandler_Monster::OnEndDrag(engine::ui::PointerEventData& data) {
  if (!IsDragging()) return;
  if (IDragCard* card = Card()) card->Release();
  IPlaceableMonster* monster = DraggingMonster();
  // The slot is looked up again at the release position, which may differ from that of the last
  // drag event.
  DragPoint* slot = SlotUnder(data.position);
  const DeploymentServices* services = Services();
  if (monster && slot && services && services->deployment->Accepts(*slot, *monster)) {
    Place(*services, *monster, *slot);
  } else {
    Cancel();
  }
  EndDrag();
}

void DragHandler_Monster::Place(const DeploymentServices& services, IPlaceableMonster& monster,
                                DragPoint& slot) {
  IDragCard* card = Card();
  // The card is played before the monster is deployed: on MonsterDeployed the newer deck checks
  // whether its hand can still go anywhere, and the played card must have left the hand by then.
  if (card) services.deck->UseCard(card->DeckCardId());
  const MonsterDeployResult result = services.deployment->Deploy(monster, slot);
  // From here on the monster is no longer the drag's to destroy. Forgetting it keeps a later
  // Cancel, for example from OnDisable, from removing a monster that stands in the house.
  _draggingMonster = nullptr;
  _dragItemWorldGo.Reset();
  if (!result.deployedMonster) {
    // The deployment has reported why; the dragged monster must not stay behind.
    services.monsters->DestroyMonsterInstance(monster);
    EventBus::Broadcast(CancelDragMonsterCard{});
    StopMergeHint();
    return;
  }
  if (result.isMerge) StopMergeHint();
  const engine::Vec3 cardPosition = transform().Position();
  PlaySFX::Play(_holdSFXId, cardPosition);
  services.effects->PlayOn(result.isMerge ? _mergeFXId : _placedFXId, slot.transform(), true);
  if (result.isMerge)
    services.effects->PlayAt(_mergeTextFXId, result.deployedMonster->HeadPoint().Position());
}

void DragHandler_Monster::Cancel() {
  StopMergeHint();
  if (IPlaceableMonster* monster = DraggingMonster()) {
    // Undoes the hiding that Step does over a slot the monster could merge with.
    monster->ShowRenderer();
    if (const DeploymentServices* services = Services()) {
      services->monsters->DestroyMonsterInstance(*monster);
    } else {
      engine::Destroy(monster->MonsterObject());  // the house's services are gone already
    }
  }
  _draggingMonster = nullptr;
  _dragItemWorldGo.Reset();
  EventBus::Broadcast(CancelDragMonsterCard{});
}

void DragHandler_Monster::StopMergeHint() {
  if (_mergableFX.IsAlive()) {
    // The hint has to end even after the services are gone, so its anchor is then destroyed
    // directly.
    if (const DeploymentServices* services = Services()) {
      services->effects->Stop(_mergableFX);
    } else if (engine::GameObject* fx = _mergableFX.Get()) {
      engine::Destroy(*fx);
    }
  }
  _mergableFX.Reset();
}

// Shared last step of a drop, a cancel and a disable. It doesn't touch the monster, which Place or
// Cancel must have dealt with before.
void DragHandler_Monster::EndDrag() {
  if (engine::GameObject* item = _dragItemCanvasGo.Get()) engine::Destroy(*item);
  _dragItemCanvasGo.Reset();
  _snappedDragPoint.Reset();
  // Clears the shared handle only if it names this card, so another card's drag is never
  // unregistered.
  if (DragUnderWay().Get() == this) DragUnderWay().Reset();
}

// A card disabled in mid-drag ends like a drop over no slot: the card is released, the monster
// removed and the cancel broadcast.
void DragHandler_Monster::OnDisable() {
  if (!IsDragging()) return;
  if (IDragCard* card = Card()) card->Release();
  Cancel();
  EndDrag();
}

}  // namespace dusk
