/*
 * Keeps two views of the collection in step: the saved record in _deckData and one entry per known
 * monster kind for callers to read. Initialize must run first, because it loads the record and
 * builds the entries from it. After that, each operation that changes something updates the record
 * and the matching entry and writes the whole record through the saver. Operations on a kind
 * without an entry mostly stop with a warning through KnownEntry.
 */
#include "cards/collection/monster_card_system.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <map>

#include "cards/collection/deck_data_saver.h"
#include "cards/info/monster_info_provider.h"
#include "engine/core/log.h"

namespace dusk {

namespace {

using engine::Format;
using engine::Log;

constexpr const char* kTag = "[MonsterCardSystem]";

// Single precision throughout, so the figures match what the cards have always shown: the
// factor, the power function and the product are floats, and the result is truncated.
int PowerAt(int defaultPower, int level) {
  // Level 1 gives a factor of 1, so the default power is shown unchanged. A default power of 10 at
  // level 3 gives 10 x 1.44 = 14.4, shown as 14.
  const float factor = std::pow(MonsterCardSystem::POWER_PER_LEVEL, static_cast<float>(level - 1));
  const float power = static_cast<float>(defaultPower) * factor;
  // A hand-edited level or power must not turn into an undefined conversion.
  if (!(power < 2147483648.0f)) return INT_MAX;
  // The comparisons are negated so that NaN, for which every ordering test is false, is caught by
  // the first one and never reaches the cast.
  if (!(power > -2147483648.0f)) return INT_MIN;
  return static_cast<int>(power);
}

}  // namespace

MonsterCardSystem::MonsterCardSystem(const MonsterInfoProvider& monsterInfoProvider,
                                     IDeckDataSaver& deckDataSaver)
    : _monsterInfoProvider(monsterInfoProvider), _deckDataSaver(deckDataSaver) {}

void MonsterCardSystem::Initialize() {
  // Must come before the entries are built, since the unlock, level and power lookups below read
  // _deckData.
  _deckData = _deckDataSaver.Load();

  const std::vector<int> ids = _monsterInfoProvider.GetEveryMonsterId();
  if (ids.empty())
    Log::Error(
        Format("{0} No monster kind is known; the monster records must be loaded first.", kTag));
  std::vector<MonsterCardData> entries;
  entries.reserve(ids.size());
  for (int id : ids) {
    // The count starts at 0 and is tallied from the deck list in the next loop.
    entries.push_back({id, IsMonsterUnlocked(id), 0, GetLevel(id), GetPower(id),
                       _monsterInfoProvider.GetUnlockHouseId(id)});
  }

  // Grouped by kind, so ten cards of one unknown monster give one warning instead of ten.
  std::map<int, int> unknownCards;
  for (int id : _deckData.deckList) {
    auto it = std::find_if(entries.begin(), entries.end(),
                           [id](const MonsterCardData& e) { return e.monsterId == id; });
    if (it != entries.end()) {
      ++it->count;
    } else {
      ++unknownCards[id];
    }
  }
  for (const auto& [id, count] : unknownCards)
    Log::Warning(
        Format("{0} The saved collection holds {1} card(s) of monster {2}, which has "
               "no record; they stay in the save and are not counted.",
               kTag, count, id));

  // Callers hold on to the entries, so a second initialisation refills them where they are.
  const bool sameKinds = std::equal(entries.begin(), entries.end(), _everyMonsterCardData.begin(),
                                    _everyMonsterCardData.end(),
                                    [](const MonsterCardData& a, const MonsterCardData& b) {
                                      return a.monsterId == b.monsterId;
                                    });
  // The comparison covers length as well as ids, so the first call, with an empty list and some
  // kinds known, takes the other branch.
  if (sameKinds) {
    // Assigning element by element keeps the vector's storage, so pointers to the entries stay
    // valid and see the new values.
    std::copy(entries.begin(), entries.end(), _everyMonsterCardData.begin());
  } else {
    _everyMonsterCardData = std::move(entries);
  }
}

int MonsterCardSystem::GetLevel(int monsterId) const {
  auto it = _deckData.level.find(monsterId);
  return it != _deckData.level.end() ? it->second : 1;
}

int MonsterCardSystem::GetPower(int monsterId) const {
  // Uses the stored level, so a caller that changes the level must store it before asking for the
  // power.
  return PowerAt(_monsterInfoProvider.GetDefaultPower(monsterId), GetLevel(monsterId));
}

int MonsterCardSystem::GetPowerAtLevel(int monsterId, int level) const {
  return PowerAt(_monsterInfoProvider.GetDefaultPower(monsterId), level);
}

int MonsterCardSystem::GetCardCount(int monsterId) const {
  const MonsterCardData* entry = FindEntry(monsterId);
  return entry ? entry->count : 0;
}

int MonsterCardSystem::GetTotalCardCount() const {
  int total = 0;
  for (const MonsterCardData& entry : _everyMonsterCardData) total += entry.count;
  return total;
}

void MonsterCardSystem::AcquireCard(int monsterId, int amount) {
  if (amount <= 0) {
    if (amount < 0)
      Log::Warning(Format("{0} AcquireCard({1}, {2}): a negative amount is ignored.", kTag,
                          monsterId, amount));
    return;
  }
  MonsterCardData* entry = KnownEntry(monsterId, "AcquireCard");
  if (!entry) return;
  // New cards go to the end, which keeps the list in the order won; UseCard relies on that to
  // spend the oldest first. Two cards of 1201 added to [1101] give [1101, 1201, 1201].
  _deckData.deckList.insert(_deckData.deckList.end(), static_cast<size_t>(amount), monsterId);
  SaveDeckData();
  entry->count += amount;
}

void MonsterCardSystem::UseCard(int monsterId, int count) {
  if (count <= 0) {
    if (count < 0)
      Log::Warning(
          Format("{0} UseCard({1}, {2}): a negative count is ignored.", kTag, monsterId, count));
    return;
  }
  MonsterCardData* entry = KnownEntry(monsterId, "UseCard");
  if (!entry) return;
  // The oldest cards go first; the rest keep their order.
  std::vector<int>& cards = _deckData.deckList;
  // Compacts the list in one pass: cards that stay are copied down to the next kept position.
  // Spending 2 of kind 7 from [7, 5, 7, 7] skips the first and third cards, moves 5 and the last 7
  // to the front and cuts the list to [5, 7].
  int removed = 0;
  size_t kept = 0;
  for (size_t i = 0; i < cards.size(); ++i) {
    if (cards[i] == monsterId && removed < count) {
      ++removed;
    } else {
      cards[kept++] = cards[i];
    }
  }
  cards.resize(kept);
  if (removed < count)
    Log::Warning(Format("{0} UseCard({1}, {2}): only {3} card(s) owned; those are spent.", kTag,
                        monsterId, count, removed));
  // With none owned the list is unchanged, so there is nothing to write.
  if (removed == 0) return;
  entry->count -= removed;
  SaveDeckData();
}

void MonsterCardSystem::IncreaseLevel(int monsterId) {
  MonsterCardData* entry = KnownEntry(monsterId, "IncreaseLevel");
  if (!entry) return;
  const int level = GetLevel(monsterId);
  // Also refuses a saved level above the maximum, which reading the record does not reject.
  if (level >= LEVEL_MAX) {
    Log::Warning(Format("{0} Monster {1} is already at level {2}; it cannot be raised.", kTag,
                        monsterId, level));
    return;
  }
  // Stored before the power is worked out, because GetPower looks the level up here. It also
  // creates the record for a kind that was at the implied level 1.
  _deckData.level[monsterId] = level + 1;
  entry->level = level + 1;
  entry->power = GetPower(monsterId);
  SaveDeckData();
}

bool MonsterCardSystem::TryUnlockMonster(int houseId, int& unlockedMonsterId) {
  for (const MonsterInfo& info : _monsterInfoProvider.GetEveryMonsterInfo()) {
    // Kinds already unlocked are passed over, so a later call for the same house reaches its next
    // locked kind.
    if (info.unlockHouse != houseId || IsMonsterUnlocked(info.id)) continue;
    if (MonsterCardData* entry = FindEntry(info.id)) entry->isUnlocked = true;
    _deckData.unlockedIds.insert(info.id);
    SaveDeckData();
    // Only this path feeds the queue; UnlockMonster does not announce the kind as recently
    // unlocked.
    recentlyUnlocked.push(info.id);
    unlockedMonsterId = info.id;
    return true;
  }
  // Tells the caller that the house has no locked kind left to give.
  unlockedMonsterId = -1;
  return false;
}

bool MonsterCardSystem::IsMonsterUnlocked(int monsterId) const {
  return _deckData.unlockedIds.contains(monsterId);
}

void MonsterCardSystem::UnlockMonster(int monsterId) {
  MonsterCardData* entry = KnownEntry(monsterId, "UnlockMonster");
  if (!entry) return;
  entry->isUnlocked = true;
  // insert reports whether the id was new, so unlocking a kind twice writes the save once.
  if (_deckData.unlockedIds.insert(monsterId).second) SaveDeckData();
}

void MonsterCardSystem::LockMonster(int monsterId) {
  // Unlike unlocking, this does not need a record for the kind, so an id left in the save can
  // still be taken out.
  if (MonsterCardData* entry = FindEntry(monsterId)) entry->isUnlocked = false;
  if (_deckData.unlockedIds.erase(monsterId) > 0) SaveDeckData();
}

void MonsterCardSystem::UnlockEveryMonster() {
  // UnlockMonster changes entries in place and never resizes the list, so the loop may call it
  // while iterating. Each newly unlocked kind causes its own write.
  for (const MonsterCardData& entry : _everyMonsterCardData) {
    if (!IsMonsterUnlocked(entry.monsterId)) UnlockMonster(entry.monsterId);
  }
}

void MonsterCardSystem::ResetDeckData() {
  // The record has to be gone before Initialize loads again, or the old collection would come
  // straight back.
  _deckDataSaver.Reset();
  Initialize();
}

MonsterCardData* MonsterCardSystem::FindEntry(int monsterId) {
  for (MonsterCardData& entry : _everyMonsterCardData) {
    if (entry.monsterId == monsterId) return &entry;
  }
  return nullptr;
}

const MonsterCardData* MonsterCardSystem::FindEntry(int monsterId) const {
  // The other overload only searches, so casting const away modifies nothing, and the result is
  // const again for the caller.
  return const_cast<MonsterCardSystem*>(this)->FindEntry(monsterId);
}

MonsterCardData* MonsterCardSystem::KnownEntry(int monsterId, const char* operation) {
  MonsterCardData* entry = FindEntry(monsterId);
  if (!entry)
    Log::Warning(Format("{0} {1}: monster {2} has no record; nothing is changed.", kTag, operation,
                        monsterId));
  return entry;
}

void MonsterCardSystem::SaveDeckData() { _deckDataSaver.Save(_deckData); }

}  // namespace dusk
