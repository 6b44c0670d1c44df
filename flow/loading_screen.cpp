/*
 * Keeps one shown flag and applies it to whichever canvas is found at that moment. Show and Hide
 * both go through Set, which switches the canvas and then publishes the change. Without a canvas,
 * the flag and the publication still work.
 */
#include "flow/loading_screen.h"

#include "engine/core/log.h"
#include "engine/ui/graphic.h"
#include "engine/ui/rect_transform.h"
#include "engine/ui/text.h"

namespace dusk {

void LoadingScreen::BuildCover() {
  if (Cover()) return;
  engine::GameObject& root = gameObject().GetScene().CreateObject("LoadingCover", &transform());
  // Built hidden, so the frame it is built in never flashes it.
  auto& canvas = root.AddComponent<engine::ui::Canvas>();
  // Follows the flag, so a cover built after Show is visible at once. Another Show would not
  // enable it, because Set returns early when nothing changes.
  canvas.SetEnabled(_shown);
  canvas.sortingOrder = COVER_SORTING_ORDER;
  canvas.scaleMode = engine::ui::ScaleMode::ScaleWithScreenSize;
  canvas.referenceResolution = {1080, 1920};
  engine::GameObject& back = gameObject().GetScene().CreateObject("Background", &root.transform());
  back.AddComponent<engine::ui::RectTransform>().StretchToParent();
  auto& image = back.AddComponent<engine::ui::Image>();
  image.color = engine::Color(0.05f, 0.04f, 0.08f, 1);
  // Swallows taps, so nothing under the cover can be pressed while a scene is swapped.
  image.raycastTarget = true;
  engine::GameObject& label = gameObject().GetScene().CreateObject("Label", &root.transform());
  auto& rect = label.AddComponent<engine::ui::RectTransform>();
  rect.sizeDelta = {800, 120};
  auto& text = label.AddComponent<engine::ui::Text>();
  text.text = "Loading";
  text.fontSize = 64;
}

engine::ui::Canvas* LoadingScreen::Cover() const {
  return gameObject().GetComponentInChildren<engine::ui::Canvas>(true);
}

void LoadingScreen::Show() { Set(true); }

void LoadingScreen::Hide() { Set(false); }

void LoadingScreen::Set(bool shown) {
  if (_shown == shown) return;
  // Stored before publishing, so a listener that asks IsShown gets the new state.
  _shown = shown;
  if (engine::ui::Canvas* canvas = Cover()) canvas->SetEnabled(shown);
  engine::Log::Debug(shown ? "[LoadingScreen] Shown" : "[LoadingScreen] Hidden");
  _onShownChanged.OnNext(shown);
}

}  // namespace dusk
