/*
 * Keeps one shown flag and ignores calls that would not change it, so the log gets one line per
 * real change.
 */
#include "flow/standins/placeholder_loading_screen.h"

#include "engine/core/log.h"

namespace dusk {

void PlaceholderLoadingScreen::Show() {
  if (_shown) return;
  _shown = true;
  engine::Log::Debug("[LoadingScreen] Shown (placeholder: nothing is drawn)");
}

void PlaceholderLoadingScreen::Hide() {
  if (!_shown) return;
  _shown = false;
  engine::Log::Debug("[LoadingScreen] Hidden (placeholder: nothing is drawn)");
}

}  // namespace dusk
