#pragma once
// The panel of the card hand, as the stage screen switches it between phases. The hand
// itself is built with the deck; the stage screen only shows, hides or drops it.
namespace dusk {

class IDeckUIViewControl {
 public:
  virtual ~IDeckUIViewControl() = default;
  // Slides the hand in; nothing while it already shows.
  virtual void Show() = 0;
  // Slides the hand out and then switches it off.
  virtual void Hide() = 0;
  // Switches the hand off at once (an introduction covers the screen).
  virtual void Deactivate() = 0;
};

}  // namespace dusk
