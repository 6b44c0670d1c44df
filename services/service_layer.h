#pragma once
// The advertisement and analytics service layer as the rest of the game waits on it: whether
// it has initialised, the notification when it does, and the remote configuration's
// on-demand reads.
#include <string_view>

#include "engine/rx/rx.h"

namespace dusk {

class IServiceLayer {
 public:
  virtual ~IServiceLayer() = default;
  virtual bool IsInitialized() const = 0;
  // Emits once, when the layer has initialised.
  virtual engine::rx::Observable<engine::rx::Unit> OnOrcaSdkInitialized() const = 0;
  // The remote configuration's integer under `key`; 0 when it has none.
  virtual int GetIntValue(std::string_view key) const = 0;
};

}  // namespace dusk
