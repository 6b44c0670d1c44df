#pragma once
// Which card of the draw pile the deck deals next. The deck moves the cards; the provider
// only names one.
#include <vector>

#include "cards/deck/deck_card.h"

namespace dusk {

class ICardDrawProvider {
 public:
  virtual ~ICardDrawProvider() = default;
  // Up to three distinct cards of `deck` (never more than it holds), in the order to deal.
  virtual std::vector<DeckCard*> GetFirstHand(const std::vector<DeckCard*>& deck) = 0;
  // One card of `deck`, which is not empty. `order` is the card's number in the house's
  // dealing: the first hand is 1 to 3, the first draw after it 4.
  virtual DeckCard* GetCardToDraw(const std::vector<DeckCard*>& deck,
                                  const std::vector<DeckCard*>& hand, int order) = 0;
  // Set while the deck refills a hand after a reset or a shuffle.
  virtual void SetIgnorePriority(bool ignore) = 0;
  // Whether the card could be played now: a free slot of its place type is open, or a placed
  // monster of its kind can still merge. A provider that cannot tell says yes.
  virtual bool CanPlayNow(const DeckCard& card) const {
    (void)card;
    return true;
  }
};

}  // namespace dusk
