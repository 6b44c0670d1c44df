/*
 * Two small helpers for the deck interface: one shrinks its object once at start on screens that
 * are wide for their height, the other passes button presses to a bound callback.
 */
#include "stage/ui/deck_ui_parts.h"

#include "engine/core/engine.h"
#include "engine/core/log.h"
#include "engine/ui/canvas.h"
#include "engine/ui/rect_transform.h"
#include "engine/ui/ui_system.h"

namespace dusk {

// Never enlarges: a height-to-width ratio at three quarters of the reference gives 0.75, and one
// at or above it gives 1. An empty size also gives 1.
float MonsterDeckUIParentSizeModifier::ScaleFor(float width, float height) {
  if (width <= 0 || height <= 0) return 1;
  const float aspect = height / width;
  return aspect < REFERENCE_ASPECT ? aspect / REFERENCE_ASPECT : 1;
}

void MonsterDeckUIParentSizeModifier::Start() {
  engine::Vec2 size = engine::ui::UiSystem::Of(gameObject().GetEngine()).ScreenSize();
  // The canvas's own rectangle when it has been laid out: a camera canvas may cover only
  // part of the screen.
  if (const engine::ui::RectTransform* rect = engine::ui::FindRectTransform(gameObject()))
    if (const engine::ui::Canvas* canvas = rect->GetCanvas())
      if (const engine::ui::RectTransform* c = engine::ui::FindRectTransform(canvas->gameObject());
          c && c->IsResolved() && c->Size().x > 0)
        size = c->Size();
  const float scale = ScaleFor(size.x, size.y);
  if (scale == 1) return;
  const engine::Vec3 s = transform().LocalScale();
  // Multiplies the authored scale, so running this twice would shrink the object twice.
  transform().SetLocalScale({s.x * scale, s.y * scale, s.z});
}

void ShuffleButton::Awake() {
  if (!_button)
    if (engine::ui::Button* own = gameObject().GetComponent<engine::ui::Button>())
      _button = own->HandleAs<engine::ui::Button>();
}

void ShuffleButton::Bind(std::function<void()> shuffle) {
  _shuffle = std::move(shuffle);
  // Binding again only swaps the callback; a second subscription would shuffle twice per press.
  if (_subscribed) return;
  engine::ui::Button* button = _button.Get();
  // Covers a Bind that comes before Awake has found the button.
  if (!button) button = gameObject().GetComponent<engine::ui::Button>();
  if (!button) {
    engine::Log::Warning(
        engine::Format("[ShuffleButton] {0} has no button to press.", gameObject().Name()));
    return;
  }
  _subscribed = true;
  engine::rx::AddTo(button->OnClick().Subscribe([this] {
    if (_shuffle) _shuffle();
  }),
                    *this);
}

}  // namespace dusk
