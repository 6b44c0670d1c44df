#pragma once
// Covers the screen while scenes are swapped. Show enables the full-screen canvas of its
// object (or below it) when the persistent scene gives it one; what the canvas draws is the
// screen's own business. Visibility is also published, for a screen that animates itself.
#include "engine/core/object.h"
#include "engine/rx/rx.h"
#include "flow/flow_interfaces.h"

namespace dusk {

class LoadingScreen final : public engine::Component, public ILoadingScreen {
 public:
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
