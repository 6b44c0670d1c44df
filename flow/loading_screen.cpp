#include "flow/loading_screen.h"

#include "engine/core/log.h"
#include "engine/ui/canvas.h"

namespace dusk {

void LoadingScreen::Show() { Set(true); }

void LoadingScreen::Hide() { Set(false); }

void LoadingScreen::Set(bool shown) {
  if (_shown == shown) return;
  _shown = shown;
  if (engine::ui::Canvas* canvas = gameObject().GetComponentInChildren<engine::ui::Canvas>(true))
    canvas->SetEnabled(shown);
  engine::Log::Debug(shown ? "[LoadingScreen] Shown" : "[LoadingScreen] Hidden");
  _onShownChanged.OnNext(shown);
}

}  // namespace dusk
