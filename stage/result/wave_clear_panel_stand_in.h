#pragma once
// The wave-clear panel for a house played without the persistent screens (headless runs,
// scene tests): it shows nothing and reports itself closed one frame after it was shown, so
// the coins still fly into the chest and the next wave still waits for them.
#include "engine/rx/rx.h"
#include "stage/result/result_screen_interfaces.h"

namespace dusk {

class WaveClearPanelStandIn final : public IWaveClearUI {
 public:
  void Show(const WaveClearData& data) override;
  engine::rx::Observable<engine::rx::Unit> OnClosed() const override {
    return _closed.AsObservable();
  }

 private:
  engine::rx::Subject<engine::rx::Unit> _closed;
  engine::rx::CompositeDisposable _pending;
};

}  // namespace dusk
