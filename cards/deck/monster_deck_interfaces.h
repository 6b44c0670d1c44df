#pragma once
// The in-house deck as the house phases drive it: composed once per house, given each
// wave's allowance of playable cards, gathered back on a retry.
#include <vector>

#include "engine/rx/rx.h"

namespace dusk {

class IMonsterDeck {
 public:
  virtual ~IMonsterDeck() = default;
  // Emits when a played card leaves no playable card: the deployment is over.
  virtual engine::rx::Observable<engine::rx::Unit> OnEveryCardPlayed() const = 0;
  // Composes the house's deck and deals the first hand; an empty override means the
  // player's own collection.
  virtual void InitializeDeck(const std::vector<int>& overrideDeck) = 0;
  // The running total of cards that may have been played in the house by the end of this
  // wave's deployment.
  virtual void SetMaxPlayableCount(int count) = 0;
  // Gathers every card back and deals a new hand (a replayed wave).
  virtual void ResetCards() = 0;
};

// The authored starting decks of particular houses.
class IDeckOverrider {
 public:
  virtual ~IDeckOverrider() = default;
  // The deck the house starts with, or empty when it has none of its own.
  virtual std::vector<int> GetDeckOverride(int houseId) const = 0;
};

}  // namespace dusk
