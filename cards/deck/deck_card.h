#pragma once
// One card dealt in a house. The deck owns its cards for the whole house and never moves
// them, so the hand view and the draw may hold on to them and tell two cards of one kind
// apart by address.

namespace dusk {

struct DeckCard {
  // Unique in the house, from 0 upward in the order the cards were made.
  int cardId = -1;
  int monsterId = 0;
  // The kind's card level and power when the card was made, kept up with level-ups.
  int monsterLevel = 1;
  int power = 0;

  bool IsValid() const { return cardId >= 0; }
};

}  // namespace dusk
