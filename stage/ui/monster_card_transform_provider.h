#pragma once
// Where the card of a monster kind stands in the hand, for a finger that points at it.
namespace engine::ui {
class RectTransform;
}

namespace dusk {

class IMonsterCardTransformProvider {
 public:
  virtual ~IMonsterCardTransformProvider() = default;
  // The first hand card of the kind that still has cards, else the first card of the hand;
  // null for an empty hand.
  virtual engine::ui::RectTransform* GetMonsterCardTransform(int monsterId) = 0;
};

}  // namespace dusk
