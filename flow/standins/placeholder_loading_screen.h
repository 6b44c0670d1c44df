#pragma once
// Stands in for the loading screen until there is a screen to cover: it only keeps and logs
// whether it would be shown.
#include "engine/core/object.h"
#include "flow/flow_interfaces.h"

namespace dusk {

class PlaceholderLoadingScreen final : public engine::Component, public ILoadingScreen {
 public:
  void Show() override;
  void Hide() override;
  bool IsShown() const { return _shown; }

 private:
  bool _shown = false;
};

}  // namespace dusk
