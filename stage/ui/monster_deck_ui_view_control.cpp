/*
 * Slides the hand's panel between its hidden, lowered and resting heights, fading it when it shows
 * or hides. The public moves go through MoveTo, which keeps one height tween and one fade tween
 * and replaces whatever is running. Show also starts a short routine that settles the scroller,
 * and Hide and Deactivate stop it.
 */
#include "stage/ui/monster_deck_ui_view_control.h"

#include "engine/routine/routine.h"
#include "engine/tween/tweens.h"
#include "engine/ui/rect_transform.h"
#include "framework/game_events.h"

namespace dusk {

float MonsterDeckUIViewControl::Height() const {
  const engine::ui::RectTransform* rect = engine::ui::FindRectTransform(gameObject());
  return rect ? rect->anchoredPosition.y : transform().LocalPosition().y;
}

float MonsterDeckUIViewControl::Alpha() const {
  const engine::ui::CanvasGroup* group = _canvasGroup.Get();
  return group ? group->alpha : 1.0f;
}

// When fade is false the alpha argument is ignored and the panel keeps its opacity.
void MonsterDeckUIViewControl::MoveTo(float height, float alpha, bool fade, bool deactivateAfter) {
  // Every new move replaces the one under way.
  _move.Kill();
  _fade.Kill();
  engine::ui::RectTransform* rect = engine::ui::FindRectTransform(gameObject());
  if (!rect) rect = &gameObject().AddComponent<engine::ui::RectTransform>();
  // The tween callbacks run in later frames, so they look the rect up through a handle instead of
  // keeping the pointer.
  engine::Handle<engine::ui::RectTransform> handle = rect->HandleAs<engine::ui::RectTransform>();
  _move = engine::Tweens::To([handle] { return handle.Get() ? handle->anchoredPosition.y : 0.0f; },
                             [handle](float y) {
                               if (engine::ui::RectTransform* r = handle.Get())
                                 r->anchoredPosition.y = y;
                             },
                             height, MOVE_DURATION)
              .SetLink(gameObject());
  if (fade)
    if (engine::ui::CanvasGroup* group = _canvasGroup.Get())
      _fade = engine::Tweens::To(&group->alpha, alpha, MOVE_DURATION).SetLink(gameObject());
  if (deactivateAfter)
    _move.OnComplete([self = HandleAs<MonsterDeckUIViewControl>()] {
      if (MonsterDeckUIViewControl* me = self.Get()) me->gameObject().SetActive(false);
    });
}

void MonsterDeckUIViewControl::Show() {
  if (_isShowing) return;
  _isShowing = true;
  gameObject().SetActive(true);
  if (engine::ui::CanvasGroup* group = _canvasGroup.Get()) group->alpha = 0;
  // Starts from the hidden height whatever the panel's last position, so the entrance looks the
  // same each time.
  if (engine::ui::RectTransform* rect = engine::ui::FindRectTransform(gameObject()))
    rect->anchoredPosition.y = HIDDEN_HEIGHT;
  MoveTo(_restHeight, 1, true, false);
  if (engine::ui::SnapScroller* scroller = _snapScroller.Get()) {
    // The hand slides in from its second page to its first, so the player sees it scrolls.
    scroller->GoToPage(1, false);
    _settle.Stop();
    _settle = engine::StartRoutine(*this, SettleScroller());
  }
  if (_showSfxId != 0) PlaySFX::Play(_showSfxId, transform().Position());
}

engine::Routine MonsterDeckUIViewControl::SettleScroller() {
  // The pause separates the jump to the second page from the glide back. The scroller is looked up
  // after it, as it may have gone meanwhile.
  co_await engine::WaitFrames(SCROLLER_SETTLE_FRAMES);
  if (engine::ui::SnapScroller* scroller = _snapScroller.Get()) scroller->GoToPage(0, true);
}

// The object stays active until the slide ends, whereas Deactivate switches it off at once.
void MonsterDeckUIViewControl::Hide() {
  _isShowing = false;
  _settle.Stop();
  MoveTo(HIDDEN_HEIGHT, 0, true, true);
}

void MonsterDeckUIViewControl::Deactivate() {
  _isShowing = false;
  _move.Kill();
  _fade.Kill();
  _settle.Stop();
  gameObject().SetActive(false);
}

// Reads the height once, before the first lowering or restoring. Reading it again later could take
// a lowered or half-way height for the resting one.
void MonsterDeckUIViewControl::TakeRestHeight() {
  if (_restHeightTaken) return;
  _restHeightTaken = true;
  _restHeight = Height();
}

void MonsterDeckUIViewControl::MoveDown() {
  TakeRestHeight();
  MoveTo(MOVED_DOWN_HEIGHT, 1, false, false);
}

void MonsterDeckUIViewControl::RestorePosition() {
  TakeRestHeight();
  MoveTo(_restHeight, 1, false, false);
}

}  // namespace dusk
