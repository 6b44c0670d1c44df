#pragma once
// The player's card level of each monster kind, as the monster manager needs it.
namespace dusk {

class IMonsterLevelProvider {
 public:
  virtual ~IMonsterLevelProvider() = default;
  // 1 for a kind the player has not levelled.
  virtual int GetLevel(int monsterId) const = 0;
};

}  // namespace dusk
