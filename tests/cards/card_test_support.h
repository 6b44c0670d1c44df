#pragma once
// A small monster table and a card collection kept in memory, for the deck and draw tests.
#include <map>
#include <set>
#include <vector>

#include "cards/collection/deck_data_saver.h"
#include "cards/collection/monster_card_system.h"
#include "cards/info/monster_info_provider.h"

namespace dusk::testing {

inline MonsterInfo Kind(int id, LocatePlaceType place, int unlockHouse, int defaultPower = 100) {
  MonsterInfo info;
  info.id = id;
  info.locatePlaceType = place;
  info.unlockHouse = unlockHouse;
  info.defaultPower = defaultPower;
  return info;
}

// Three floor kinds and two wall kinds, in unlock order.
inline std::vector<MonsterInfo> FiveKinds() {
  return {Kind(1101, LocatePlaceType::Floor, 1), Kind(1201, LocatePlaceType::Floor, 2, 110),
          Kind(2101, LocatePlaceType::Wall, 3, 120), Kind(1301, LocatePlaceType::Floor, 4),
          Kind(2201, LocatePlaceType::Wall, 5)};
}

class MemoryDeckDataSaver final : public IDeckDataSaver {
 public:
  DeckData stored;
  void Save(const DeckData& data) override { stored = data; }
  DeckData Load() override { return stored; }
  void Reset() override { stored = DeckData(); }
};

// The monster table and a collection with the given kinds unlocked and levels set.
struct CardWorld {
  explicit CardWorld(std::set<int> unlocked, std::map<int, int> levels = {},
                     std::vector<MonsterInfo> kinds = FiveKinds()) {
    info.InitializeWith(std::move(kinds));
    saver.stored.unlockedIds = std::move(unlocked);
    saver.stored.level = std::move(levels);
    cards.Initialize();
  }
  MonsterInfoProvider info;
  MemoryDeckDataSaver saver;
  MonsterCardSystem cards{info, saver};
};

}  // namespace dusk::testing
