#pragma once
// The built-in player: it plays the game through the same pointer events a person's finger
// makes, queued on the input layer and routed by the interface to whatever is on screen at
// that point. It looks at the screens only to find where to tap, as a person looks before
// tapping; a button that is hidden, covered or not interactable is not pressed, and it waits.
//
// What it does: on the house-clear screen it takes the payout (the single button, or the
// decline button once it shows, since it watches no advertisements) and then chooses next
// once the chest has opened; on the failure panel it presses restart. Monster cards are
// played by the deployment strategy (deployment_strategy.h) once the house has a drag.
#include <optional>
#include <string>

#include "engine/core/handle.h"
#include "engine/core/math.h"
#include "engine/core/object.h"
#include "engine/ui/button.h"

namespace dusk {

class FailUI;
class HouseClearUI;

class BuiltInPlayer final : public engine::Component {
 public:
  // The finger it taps with (touch pointers count from 0).
  static constexpr int FINGER = 0;

  struct Screens {
    HouseClearUI* houseClear = nullptr;
    FailUI* fail = nullptr;
  };

  // Null screens are simply never played.
  void Setup(const Screens& screens);

  // Taps made so far, and what the last one pressed (the button's object name).
  int Taps() const { return _taps; }
  const std::string& LastPressed() const { return _lastPressed; }

  void Update() override;

 private:
  // Queues the press of a button at its on-screen centre; false when it cannot be pressed
  // now (hidden, covered by something else, not interactable).
  bool Tap(engine::ui::Button* button);
  void PlayHouseClear(HouseClearUI& screen);

  engine::Handle<HouseClearUI> _houseClear;
  engine::Handle<FailUI> _fail;
  // A finger that went down and comes up on the next frame.
  std::optional<engine::Vec2> _fingerDownAt;
  // Per opening of the house-clear screen: whether the payout was taken.
  bool _clearScreenSeen = false;
  bool _payoutTaken = false;
  int _taps = 0;
  std::string _lastPressed;
};

}  // namespace dusk
