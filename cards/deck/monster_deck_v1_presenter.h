#pragma once
// What the older deck tells its paged view: one card state per entry of the player's
// collection, and the cards that may still be played.
#include <vector>

namespace dusk {

struct MonsterCardStateData {
  // The entry's position in the collection.
  int CardId = 0;
  int MonsterId = 0;
  // Spare cards of the kind that may still be played.
  int CardCount = 0;
  int UsedCount = 0;

  bool IsOpen() const { return CardCount > 0; }
};

// The paged hand view of the older deck.
class IMonsterDeckV1Presenter {
 public:
  virtual ~IMonsterDeckV1Presenter() = default;
  virtual void SetCardStates(const std::vector<MonsterCardStateData>& states) = 0;
  virtual void UpdateCardState(const MonsterCardStateData& state) = 0;
  virtual void SetMonsterLeftCount(int count) = 0;
};

}  // namespace dusk
