#pragma once
// A card of the hand as its drag sees it: which deck card and kind it is, where it stands on
// screen, and the held look it takes while the finger carries its monster over the house.
namespace engine::ui {
class RectTransform;
}

namespace dusk {

class IDragCard {
 public:
  virtual ~IDragCard() = default;
  // The deck's identifier of the card, played when its monster is placed.
  virtual int DeckCardId() const = 0;
  virtual int MonsterId() const = 0;
  virtual engine::ui::RectTransform* Rect() const = 0;
  virtual void Hold() = 0;
  virtual void Release() = 0;
};

}  // namespace dusk
