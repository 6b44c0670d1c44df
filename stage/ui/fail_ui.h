#pragma once
// The failure panel shown when the house has run out of lives. Its restart button closes it,
// and the house starts again from its first wave.
#include "engine/core/handle.h"
#include "engine/core/object.h"
#include "engine/resources/archive.h"
#include "engine/rx/rx.h"
#include "engine/ui/button.h"
#include "stage/ui/fail_controller.h"

namespace dusk {

class FailUI final : public engine::Component, public IFailController {
 public:
  // By the persistent scene's composition root: hides the panel and binds the button.
  void Initialize();

  // IFailController
  void Run() override;
  engine::rx::Observable<engine::rx::Unit> OnComplete() const override {
    return _onComplete.AsObservable();
  }

  // The restart button: closes an open panel; does nothing on a closed one.
  void Close();

  bool IsOpen() const { return _isOpen; }
  engine::ui::Button* RestartButton() const { return _restartButton.Get(); }

  void Serialize(engine::Archive& ar) {
    ar.Field("panel", _panel);
    ar.Field("restartButton", _restartButton);
  }

 private:
  engine::GameObject& Panel() { return _panel.Get() ? *_panel.Get() : gameObject(); }

  engine::Handle<engine::GameObject> _panel;
  engine::Handle<engine::ui::Button> _restartButton;
  engine::rx::Subject<engine::rx::Unit> _onComplete;
  bool _isOpen = false;
  bool _initialized = false;
};

}  // namespace dusk
