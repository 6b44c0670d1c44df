#pragma once
// The panel between waves. Nothing is shown between waves beyond the coins flying into the
// chest, so it reports itself closed as soon as it is shown.
#include "engine/core/object.h"
#include "engine/rx/rx.h"
#include "stage/result/result_screen_interfaces.h"

namespace dusk {

class WaveClearUI final : public engine::Component, public IWaveClearUI {
 public:
  void Show(const WaveClearData& data) override {
    _lastShown = data;
    _onClosed.OnNext(engine::rx::Unit{});
  }
  engine::rx::Observable<engine::rx::Unit> OnClosed() const override {
    return _onClosed.AsObservable();
  }
  const WaveClearData& LastShown() const { return _lastShown; }

 private:
  engine::rx::Subject<engine::rx::Unit> _onClosed;
  WaveClearData _lastShown;
};

}  // namespace dusk
