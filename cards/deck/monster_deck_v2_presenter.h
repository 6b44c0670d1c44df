#pragma once
// What the deck tells the hand's view. The view only shows; it never reads the deck back.
#include <vector>

#include "cards/deck/deck_card.h"

namespace dusk {

class IMonsterDeckV2Presenter {
 public:
  virtual ~IMonsterDeckV2Presenter() = default;
  // The first hand, in the order dealt.
  virtual void InitializeHand(const std::vector<DeckCard*>& hand) = 0;
  // Every hand card went back to the draw pile.
  virtual void ClearHand() = 0;
  virtual void DrawCard(const DeckCard& card) = 0;
  // The card left the hand by being played.
  virtual void UseCard(int cardId) = 0;
  virtual void SetHandCount(int count) = 0;
  // A hand card's level and power changed.
  virtual void UpdateCardLevel(const DeckCard& card) = 0;
  // Cards that may still be played in this wave.
  virtual void SetMonsterLeftCount(int count) = 0;
};

}  // namespace dusk
