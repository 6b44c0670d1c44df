#pragma once
// The in-house deck as the house phases, the drag of a card, the removal of a monster and the
// tutorials drive it: composed once per house, given each wave's allowance of playable cards,
// given cards back when a placed monster is removed, gathered back on a retry.
#include <vector>

#include "engine/rx/rx.h"

namespace dusk {

class IMonsterDeck {
 public:
  virtual ~IMonsterDeck() = default;
  // Emits when a played card leaves no playable card, or leaves nothing in the hand to play:
  // the deployment is over. A stream asked for while the wave's allowance is already spent,
  // or nothing is left to play, emits at once, so a deployment can never wait for a card
  // that cannot come.
  virtual engine::rx::Observable<engine::rx::Unit> OnEveryCardPlayed() const = 0;
  // Composes the house's deck and deals the first hand; an empty override means the
  // player's own collection.
  virtual void InitializeDeck(const std::vector<int>& overrideDeck) = 0;
  // Adds `count` new cards of a kind to the draw pile.
  virtual void AcquireCard(int monsterId, int count) = 0;
  // Moves up to `count` played cards of a kind back to the draw pile (a removed monster).
  virtual void ReturnToDeck(int monsterId, int count) = 0;
  // Plays a card of the hand.
  virtual void UseCard(int cardId) = 0;
  // Gathers every card back and deals a new hand (a replayed wave).
  virtual void ResetCards() = 0;
  // The running total of cards that may have been played in the house by the end of this
  // wave's deployment.
  virtual void SetMaxPlayableCount(int count) = 0;
  // Tells the hand view of the allowance after `count` cards were given back.
  virtual void AddPlayableCardCount(int count) = 0;
  // Whether the hand holds a card.
  virtual bool IsCardLeft() const = 0;
};

// The authored starting decks of particular houses.
class IDeckOverrider {
 public:
  virtual ~IDeckOverrider() = default;
  // The deck the house starts with, or empty when it has none of its own.
  virtual std::vector<int> GetDeckOverride(int houseId) const = 0;
};

}  // namespace dusk
