#pragma once
// The player's persistent card collection: for every monster kind, whether it is unlocked,
// how many spare cards of it the player owns (won in the gacha, spent on level-ups), its card
// level and the power that level gives. Every change is saved at once.
#include <queue>
#include <vector>

#include "cards/collection/deck_data.h"
#include "cards/monster_unlocker.h"

namespace dusk {

class IDeckDataSaver;
class MonsterInfoProvider;

// One kind's live state, rebuilt at every initialisation and then updated in place.
struct MonsterCardData {
  int monsterId = 0;
  bool isUnlocked = false;
  int count = 0;     // spare cards owned
  int level = 1;     // card level, 1 to LEVEL_MAX
  int power = 0;     // shown strength at that level
  int unlockAt = 0;  // the house that unlocks the kind

  bool operator==(const MonsterCardData&) const = default;
};

class MonsterCardSystem final : public IMonsterUnlocker {
 public:
  // After the monster records (-5), whose kinds it lists.
  static constexpr int INITIALIZATION_ORDER = 10;
  // The highest card level; levelling stops there.
  static constexpr int LEVEL_MAX = 6;
  static constexpr float POWER_PER_LEVEL = 1.2f;

  // Both must outlive the system.
  MonsterCardSystem(const MonsterInfoProvider& monsterInfoProvider, IDeckDataSaver& deckDataSaver);
  MonsterCardSystem(const MonsterCardSystem&) = delete;
  MonsterCardSystem& operator=(const MonsterCardSystem&) = delete;

  // Loads the saved collection and builds one entry per kind, in the records' order. A saved
  // card of a kind that no longer has a record is left in the save but not counted.
  void Initialize();

  // The stored level, or 1.
  int GetLevel(int monsterId) const;
  // int(defaultPower x 1.2^(level - 1)), in single precision like the shown figures.
  int GetPower(int monsterId) const;
  // The power the kind has at `level`, whatever level is stored (a level-up being told).
  int GetPowerAtLevel(int monsterId, int level) const;
  int GetCardCount(int monsterId) const;
  int GetTotalCardCount() const;
  // One entry per kind. The list keeps its entries (and their addresses) for the system's
  // life, even across ResetDeckData, so callers may hold on to them.
  const std::vector<MonsterCardData>& GetDeck() const { return _everyMonsterCardData; }

  void AcquireCard(int monsterId, int amount);
  // Spends the oldest `count` cards of the kind. Asking for more than are owned spends what
  // there is, with a warning, so the count never goes below zero.
  void UseCard(int monsterId, int count);
  // Refused, with a warning, at LEVEL_MAX.
  void IncreaseLevel(int monsterId);

  // IMonsterUnlocker: the first kind by unlock house that `houseId` brings and that is still
  // locked. At most one per call, so a house that brings two kinds gives one per start.
  bool TryUnlockMonster(int houseId, int& unlockedMonsterId) override;
  bool IsMonsterUnlocked(int monsterId) const;

  // For the developer tools.
  void UnlockMonster(int monsterId);
  void LockMonster(int monsterId);
  void UnlockEveryMonster();
  // Forgets the saved collection and starts again from a first start.
  void ResetDeckData();

  // Kinds unlocked since the draw provider last looked, oldest first; it takes them out. Not
  // saved: a kind unlocked just before the game ends is not offered to a later first hand.
  std::queue<int> recentlyUnlocked;

 private:
  MonsterCardData* FindEntry(int monsterId);
  const MonsterCardData* FindEntry(int monsterId) const;
  // Null, after a warning naming `operation`, when the kind has no record: changing the save
  // for a kind the game does not know would only store cards that are never counted.
  MonsterCardData* KnownEntry(int monsterId, const char* operation);
  void SaveDeckData();

  const MonsterInfoProvider& _monsterInfoProvider;
  IDeckDataSaver& _deckDataSaver;
  DeckData _deckData;
  std::vector<MonsterCardData> _everyMonsterCardData;
};

}  // namespace dusk
