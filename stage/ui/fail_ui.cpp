/*
 * Opens and closes the failure panel; the open flag lets one opening emit at most once, however
 * often the button is pressed.
 */
#include "stage/ui/fail_ui.h"

#include "engine/core/log.h"

namespace dusk {

void FailUI::Initialize() {
  Panel().SetActive(false);
  if (_initialized) return;
  _initialized = true;
  if (engine::ui::Button* restart = _restartButton.Get()) {
    engine::rx::AddTo(restart->OnClick().Subscribe([this] { Close(); }), *this);
  } else {
    engine::Log::Error(
        engine::Format("[FailUI] {0} has no restart button: the failed house could not go on.",
                       gameObject().Name()));
  }
}

void FailUI::Run() {
  _isOpen = true;
  Panel().SetActive(true);
}

void FailUI::Close() {
  if (!_isOpen) return;
  _isOpen = false;
  // Closed before the emission, so a subscriber that calls Run at once gets its panel left open.
  Panel().SetActive(false);
  _onComplete.OnNext(engine::rx::Unit{});
}

}  // namespace dusk
