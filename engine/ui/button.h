#pragma once
// A pressable element. It clicks when the left button or a finger goes down and comes up on
// it without dragging; while it is held its target graphic shows the pressed tint, and while
// it is not interactable (its own flag, or a canvas group above it) the disabled tint, and it
// does not click. Its graphic still stops pointers then, as a greyed button covers what is
// behind it.
#include "engine/core/handle.h"
#include "engine/core/math.h"
#include "engine/resources/archive.h"
#include "engine/rx/subject.h"
#include "engine/ui/graphic.h"
#include "engine/ui/pointer_events.h"

namespace engine::ui {

class Button final : public UiComponent,
                     public IPointerDownHandler,
                     public IPointerUpHandler,
                     public IPointerClickHandler {
 public:
  bool interactable = true;
  Color normalColor{1, 1, 1, 1};
  Color pressedColor{0.78f, 0.78f, 0.78f, 1};
  Color disabledColor{0.78f, 0.78f, 0.78f, 0.5f};
  // Null: the graphic on the button's own object.
  Handle<Graphic> targetGraphic;

  rx::Observable<rx::Unit> OnClick() const { return _clicked.AsObservable(); }
  void SetInteractable(bool value) { interactable = value; }
  // Its own flag and every canvas group above it (up to one that ignores its parents).
  bool IsInteractable() const;
  bool IsPressed() const { return _pressedBy != kNotPressed; }
  // Clicks as a tap would, if interactable: for the built-in player and for tools.
  bool Click();
  Graphic* TargetGraphic() const;

  void OnPointerDown(PointerEventData& data) override;
  void OnPointerUp(PointerEventData& data) override;
  void OnPointerClick(PointerEventData& data) override;

  void LateUpdate() override;
  void OnDisable() override;
  void Serialize(Archive& ar);

 private:
  static constexpr int kNotPressed = -100;
  rx::Subject<rx::Unit> _clicked;
  int _pressedBy = kNotPressed;
};

}  // namespace engine::ui
