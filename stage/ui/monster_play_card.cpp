/*
 * Plays a hand card's held, vanishing and gliding looks through two tween slots: _fade carries
 * alpha together with height, _move carries the glide to a place. Awake fills in whatever
 * references were left unset, and a reference still missing only drops its own part of the effect.
 * A new animation first kills the one in its slot, so that an old tween doesn't go on writing
 * beside it. Vanish ends both slots and finishes by destroying the game object.
 */
#include "stage/ui/monster_play_card.h"

#include "engine/core/engine.h"
#include "engine/tween/tweens.h"

namespace dusk {

void MonsterPlayCard::Awake() {
  // A card assembled without its references still works from what it carries itself.
  if (!_face)
    if (MonsterCard* face = gameObject().GetComponentInChildren<MonsterCard>(true))
      _face = face->HandleAs<MonsterCard>();
  if (!_canvasGroup)
    if (auto* group = gameObject().GetComponent<engine::ui::CanvasGroup>())
      _canvasGroup = group->HandleAs<engine::ui::CanvasGroup>();
  if (!_hitImage)
    if (auto* graphic = gameObject().GetComponent<engine::ui::Graphic>())
      _hitImage = graphic->HandleAs<engine::ui::Graphic>();
}

int MonsterPlayCard::MonsterId() const {
  const MonsterCard* face = _face.Get();
  return face ? face->MonsterId() : 0;
}

engine::ui::RectTransform* MonsterPlayCard::Rect() const {
  return engine::ui::FindRectTransform(gameObject());
}

// Adds the transform when the card has none, so the tweens and placements below can rely on a
// reference.
engine::ui::RectTransform& MonsterPlayCard::EnsureRect() {
  if (engine::ui::RectTransform* rect = Rect()) return *rect;
  return gameObject().AddComponent<engine::ui::RectTransform>();
}

// A card without a canvas group counts as fully opaque.
float MonsterPlayCard::Alpha() const {
  const engine::ui::CanvasGroup* group = _canvasGroup.Get();
  return group ? group->alpha : 1.0f;
}

bool MonsterPlayCard::ReceivesPointer() const {
  const engine::ui::Graphic* hit = _hitImage.Get();
  return hit && hit->raycastTarget;
}

void MonsterPlayCard::SetReceivesPointer(bool receives) {
  if (engine::ui::Graphic* hit = _hitImage.Get()) hit->raycastTarget = receives;
}

// A repeated hold or release returns early and doesn't restart the tween. Holding takes alpha to
// 0.5 and y to 30 within 0.35 s; releasing takes them to 1 and 0, so the resting place is taken to
// be at height 0.
void MonsterPlayCard::SetHeld(bool held) {
  if (IsHeld.Value() == held) return;
  IsHeld.SetValue(held);
  _fade.Kill();
  engine::ui::RectTransform& rect = EnsureRect();
  engine::Handle<engine::ui::RectTransform> r = rect.HandleAs<engine::ui::RectTransform>();
  engine::Sequence both = engine::Tweens::NewSequence();
  // Without a group an empty interval takes the fade's place, so the height tween still has a step
  // to join.
  if (engine::ui::CanvasGroup* group = _canvasGroup.Get())
    both.Append(engine::Tweens::To(&group->alpha, held ? HELD_ALPHA : 1.0f, HOLD_DURATION));
  else
    both.AppendInterval(0);
  // Height goes through a handle, so a transform that is gone reads as 0 and its writes are
  // dropped.
  both.Join(engine::Tweens::To([r] { return r.Get() ? r->anchoredPosition.y : 0.0f; },
                               [r](float y) {
                                 if (engine::ui::RectTransform* t = r.Get()) t->anchoredPosition.y = y;
                               },
                               held ? HELD_HEIGHT : 0.0f, HOLD_DURATION)
                .SetEase(held ? engine::Ease::OutBack : engine::Ease::InBack));
  both.SetLink(gameObject());
  _fade = both;
}

void MonsterPlayCard::Reset() {
  _fade.Kill();
  if (engine::ui::CanvasGroup* group = _canvasGroup.Get()) group->alpha = 1;
  // Touch follows the face: a missing or closed one leaves the card deaf.
  const MonsterCard* face = _face.Get();
  SetReceivesPointer(face && face->IsOpen());
}

void MonsterPlayCard::DisappearImmediately() {
  _fade.Kill();
  if (engine::ui::CanvasGroup* group = _canvasGroup.Get()) group->alpha = 0;
  SetReceivesPointer(false);
}

// One-way: _vanishing is not cleared again, so a second call can't restart the fade.
void MonsterPlayCard::Vanish() {
  if (_vanishing) return;
  _vanishing = true;
  SetReceivesPointer(false);
  _fade.Kill();
  // The glide writes the same anchored position as the rise below, so it has to end first.
  _move.Kill();
  engine::ui::RectTransform& rect = EnsureRect();
  engine::Handle<engine::ui::RectTransform> r = rect.HandleAs<engine::ui::RectTransform>();
  engine::Sequence both = engine::Tweens::NewSequence();
  if (engine::ui::CanvasGroup* group = _canvasGroup.Get())
    both.Append(engine::Tweens::To(&group->alpha, 0.0f, VANISH_DURATION));
  else
    both.AppendInterval(0);
  both.Join(engine::Tweens::To([r] { return r.Get() ? r->anchoredPosition.y : 0.0f; },
                               [r](float y) {
                                 if (engine::ui::RectTransform* t = r.Get()) t->anchoredPosition.y = y;
                               },
                               VANISH_HEIGHT, VANISH_DURATION));
  // Once gone from sight it has no more use: the hand has already let go of it.
  engine::Handle<engine::GameObject> self = gameObject().GetHandle();
  both.OnComplete([self] {
    if (engine::GameObject* obj = self.Get()) engine::Destroy(*obj);
  });
  both.SetLink(gameObject());
  _fade = both;
}

void MonsterPlayCard::MoveTo(const engine::Vec2& anchored, float duration, float delay) {
  _move.Kill();
  engine::ui::RectTransform& rect = EnsureRect();
  _move = engine::Tweens::To(&rect.anchoredPosition, anchored, duration)
              .SetDelay(delay)
              .SetEase(engine::Ease::OutBack)
              .SetLink(gameObject());
}

// The glide is killed first, or its next step would overwrite the place set here.
void MonsterPlayCard::PlaceAt(const engine::Vec2& anchored) {
  _move.Kill();
  EnsureRect().anchoredPosition = anchored;
}

}  // namespace dusk
