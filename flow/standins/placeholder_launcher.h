#pragma once
// Stands in for the launcher until the launch work (play day, privacy consent, the service
// layer, remote configuration) exists: it has nothing to wait for, so it completes on the
// frame after Launch.
#include <cstdint>

#include "engine/core/object.h"
#include "engine/rx/rx.h"
#include "flow/flow_interfaces.h"

namespace dusk {

class PlaceholderLauncher final : public engine::Component, public ILauncher {
 public:
  void Launch() override;
  engine::rx::Observable<engine::rx::Unit> OnComplete() const override {
    return _onComplete.AsObservable();
  }
  bool IsCompleted() const { return _completed; }

  void Update() override;

 private:
  engine::rx::Subject<engine::rx::Unit> _onComplete;
  int64_t _launchFrame = -1;  // -1: not launched
  bool _completed = false;
};

}  // namespace dusk
