#pragma once
// One card of the hand: a card face the player can pick up. While held it turns half
// transparent and lifts a little, so the house shows through where the card is dragged.
// Where the cards of a hand stand is its page's business (monster_card_page.h).
#include "cards/drag/drag_card.h"
#include "engine/core/handle.h"
#include "engine/core/object.h"
#include "engine/resources/archive.h"
#include "engine/rx/rx.h"
#include "engine/tween/tween.h"
#include "engine/ui/canvas.h"
#include "engine/ui/graphic.h"
#include "engine/ui/rect_transform.h"
#include "stage/ui/monster_card.h"

namespace dusk {

class MonsterPlayCard final : public engine::Component, public IDragCard {
 public:
  static constexpr float HOLD_DURATION = 0.35f;
  static constexpr float HELD_ALPHA = 0.5f;
  static constexpr float HELD_HEIGHT = 30;
  static constexpr float VANISH_DURATION = 0.5f;
  static constexpr float VANISH_HEIGHT = 100;

  // The deck card it shows; -1 for a card of the older deck's paged view before it is set.
  int CardId = -1;
  engine::rx::ReactiveProperty<bool> IsHeld{false};

  MonsterCard* Face() const { return _face.Get(); }
  int DeckCardId() const override { return CardId; }
  int MonsterId() const override;
  engine::ui::RectTransform* Rect() const override;
  float Alpha() const;
  bool ReceivesPointer() const;

  // Picked up by the player's finger, and let go.
  void Hold() override { SetHeld(true); }
  void Release() override { SetHeld(false); }
  // Opaque, and touchable when its face is open.
  void Reset();
  void DisappearImmediately();
  // A played card: deaf at once, it fades out while rising, then is destroyed.
  void Vanish();
  bool IsVanishing() const { return _vanishing; }

  // Glides to a place of its page (after `delay` seconds), or stands there at once.
  void MoveTo(const engine::Vec2& anchored, float duration, float delay);
  void PlaceAt(const engine::Vec2& anchored);
  bool IsMoving() const { return _move.IsActive(); }

  void Awake() override;
  void Serialize(engine::Archive& ar) {
    ar.Field("face", _face);
    ar.Field("canvasGroup", _canvasGroup);
    ar.Field("hitImage", _hitImage);
  }

 private:
  void SetHeld(bool held);
  void SetReceivesPointer(bool receives);
  engine::ui::RectTransform& EnsureRect();

  engine::Handle<MonsterCard> _face;
  engine::Handle<engine::ui::CanvasGroup> _canvasGroup;
  engine::Handle<engine::ui::Graphic> _hitImage;
  engine::Tween _fade;
  engine::Tween _move;
  bool _vanishing = false;
};

}  // namespace dusk
