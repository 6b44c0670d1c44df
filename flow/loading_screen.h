#pragma once
// Covers the screen while scenes are swapped. Show enables the full-screen canvas of its
// object (or below it); BuildCover gives it a plain one when the persistent scene authored
// none. Visibility is also published, for a screen that animates itself.
#include "engine/core/object.h"
#include "engine/rx/rx.h"
#include "engine/ui/canvas.h"
#include "flow/flow_interfaces.h"

namespace dusk {

class LoadingScreen final : public engine::Component, public ILoadingScreen {
 public:
  // Drawn above every other canvas: nothing of a scene being swapped may show through.
  static constexpr int COVER_SORTING_ORDER = 1000;

  // A full-screen dark canvas with "Loading" in its middle, hidden until Show. Does nothing
  // when the screen has a canvas already.
  void BuildCover();
  // The canvas that Show and Hide switch; null without one.
  engine::ui::Canvas* Cover() const;

  // Showing while shown, or hiding while hidden, changes nothing and publishes nothing.
  void Show() override;
  void Hide() override;
  bool IsShown() const { return _shown; }
  engine::rx::Observable<bool> OnShownChanged() const { return _onShownChanged.AsObservable(); }

 private:
  void Set(bool shown);

  engine::rx::Subject<bool> _onShownChanged;
  bool _shown = false;
};

}  // namespace dusk
