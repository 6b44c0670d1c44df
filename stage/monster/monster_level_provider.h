#pragma once
// The player's card level of each monster kind, as the monster manager needs it.
namespace dusk {

class MonsterCardSystem;

class IMonsterLevelProvider {
 public:
  virtual ~IMonsterLevelProvider() = default;
  // 1 for a kind the player has not levelled.
  virtual int GetLevel(int monsterId) const = 0;
};

// The card collection keeps the levels; this hands them to the house's monster manager.
class CardSystemLevels final : public IMonsterLevelProvider {
 public:
  // Must outlive this.
  explicit CardSystemLevels(const MonsterCardSystem& cards) : _cards(cards) {}
  int GetLevel(int monsterId) const override;

 private:
  const MonsterCardSystem& _cards;
};

}  // namespace dusk
