#pragma once
// The drag of one hand card. Picking the card up makes a live monster of its kind that
// follows the finger over the house floor; over a slot that can take it, the monster snaps
// onto the slot, and where it would merge it hides and the slot shows a merge hint. Lifting
// the finger over such a slot plays the card and places (or merges) the monster; anywhere
// else the monster goes and nothing is played.
//
// Sits on each card view of the hand, beside the card (an IDragCard); it takes the pointer's
// drag events from the interface, like any other touch, so a headless test or the autoplay
// player drags a card by moving a pointer over the screen.
#include "cards/drag/deployment_context.h"
#include "cards/drag/drag_card.h"
#include "cards/drag/placeable_monster.h"
#include "cards/dragpoint/drag_point.h"
#include "engine/core/handle.h"
#include "engine/core/math.h"
#include "engine/core/object.h"
#include "engine/physics/layers.h"
#include "engine/resources/archive.h"
#include "engine/ui/pointer_events.h"

namespace engine::ui {
class Canvas;
class RectTransform;
}  // namespace engine::ui

namespace dusk {

class DragHandler_Monster final : public engine::Component,
                                  public engine::ui::IBeginDragHandler,
                                  public engine::ui::IDragHandler,
                                  public engine::ui::IEndDragHandler {
 public:
  // The dragged monster stands turned this far about the vertical, facing the camera.
  static constexpr float DRAG_YAW = 180.0f;

  // The house's services; without a call the scene's DeploymentContext is used.
  void Bind(const DeploymentServices& services) { _bound = services; }

  void OnBeginDrag(engine::ui::PointerEventData& data) override;
  void OnDrag(engine::ui::PointerEventData& data) override;
  void OnEndDrag(engine::ui::PointerEventData& data) override;

  // A drag is under way while its on-screen drag item exists.
  bool IsDragging() const { return _dragItemCanvasGo.IsAlive(); }
  IPlaceableMonster* DraggingMonster() const;
  DragPoint* SnappedDragPoint() const { return _snappedDragPoint.Get(); }
  bool IsMergeHintShown() const { return _mergableFX.IsAlive(); }
  engine::GameObject* DragItem() const { return _dragItemCanvasGo.Get(); }

  // A card that goes away under the finger (the hand reshuffled, the house left) ends its
  // drag as a cancelled one, so no monster is left standing in the house.
  void OnDisable() override;

  void Serialize(engine::Archive& ar) {
    ar.Field("holdSFXId", _holdSFXId);
    ar.Field("placedFXId", _placedFXId);
    ar.Field("mergeFXId", _mergeFXId);
    ar.Field("mergeTextFXId", _mergeTextFXId);
    ar.Field("snapFXId", _snapFXId);
    ar.Field("mergableFXId", _mergableFXId);
  }

 private:
  // The services bound, else those of the scene's context while it holds them; the
  // context's are looked up anew each time, so a house that is going leaves no stale ones.
  const DeploymentServices* Services();
  IDragCard* Card() const;
  // The slot under the pointer, or null.
  DragPoint* SlotUnder(const engine::Vec2& screen) const;
  void Step(const engine::Vec2& screen);
  void Place(const DeploymentServices& services, IPlaceableMonster& monster, DragPoint& slot);
  void Cancel();
  void StopMergeHint();
  void EndDrag();

  int _holdSFXId = 0;
  int _placedFXId = 0;
  int _mergeFXId = 0;
  int _mergeTextFXId = 0;
  int _snapFXId = 0;
  int _mergableFXId = 0;

  DeploymentServices _bound;
  engine::Handle<engine::ui::Canvas> _canvas;
  LocatePlaceType _dragItemLocatePlaceType = LocatePlaceType::Floor;
  engine::LayerMask _dragPointLayer;
  engine::Vec3 _dragPositionOffset{0, 0, 0};
  engine::Handle<engine::GameObject> _dragItemCanvasGo;
  engine::Handle<engine::GameObject> _dragItemWorldGo;
  IPlaceableMonster* _draggingMonster = nullptr;  // valid while _dragItemWorldGo lives
  engine::Handle<DeploymentContext> _context;
  engine::Handle<engine::GameObject> _mergableFX;
  engine::Handle<DragPoint> _snappedDragPoint;
};

}  // namespace dusk
