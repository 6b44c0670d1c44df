/*
 * Pointer events and direct calls both end in Click, which checks the state again before it emits
 * through _clicked. A press only records its pointer id in _pressedBy. LateUpdate turns that id
 * and the interactable state into a tint, so the pointer handlers never touch the graphic.
 */
#include "engine/ui/button.h"

#include "engine/ui/canvas.h"

namespace engine::ui {

bool Button::IsInteractable() const {
  if (!interactable) return false;
  for (const Transform* t = &transform(); t; t = t->Parent()) {
    const CanvasGroup* g = t->gameObject().GetComponent<CanvasGroup>();
    // A disabled group is skipped entirely, so its ignoreParentGroups does not end the walk
    // either.
    if (!g || !g->Enabled()) continue;
    if (!g->interactable) return false;
    if (g->ignoreParentGroups) break;
  }
  return true;
}

Graphic* Button::TargetGraphic() const {
  if (Graphic* g = targetGraphic.Get()) return g;
  return gameObject().GetComponent<Graphic>();
}

bool Button::Click() {
  if (!IsActiveAndEnabled() || !IsInteractable()) return false;
  _clicked.OnNext();
  return true;
}

void Button::OnPointerDown(PointerEventData& data) {
  if (data.button != PointerButton::Left || !IsInteractable()) return;
  _pressedBy = data.pointerId;
}

void Button::OnPointerUp(PointerEventData& data) {
  // With two fingers down the later press owns the button, so lifting the first leaves it pressed.
  if (data.pointerId == _pressedBy) _pressedBy = kNotPressed;
}

void Button::OnPointerClick(PointerEventData& data) {
  if (data.button != PointerButton::Left) return;
  Click();
}

void Button::LateUpdate() {
  Graphic* g = TargetGraphic();
  if (!g) return;
  if (!IsInteractable()) {
    g->SetTint(disabledColor);
  } else {
    g->SetTint(IsPressed() ? pressedColor : normalColor);
  }
}

void Button::OnDisable() {
  // Without this, a press cut short by disabling would still read as pressed afterwards.
  _pressedBy = kNotPressed;
  // A switched-off button no longer speaks through its graphic.
  if (Graphic* g = TargetGraphic()) g->SetTint({1, 1, 1, 1});
}

void Button::Serialize(Archive& ar) {
  ar.Field("interactable", interactable);
  ar.Field("normalColor", normalColor);
  ar.Field("pressedColor", pressedColor);
  ar.Field("disabledColor", disabledColor);
  ar.Field("targetGraphic", targetGraphic);
}

}  // namespace engine::ui
