#pragma once
// Every monster kind's record, loaded once from the content and asked by monster id from the
// card collection, the draw provider, the monsters, the card faces, the world map and the
// analytics. Lookups of an id without a record answer with fixed defaults rather than fail,
// because a kind can be switched off in the content while saved games still name it.
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "cards/info/monster_info.h"
#include "framework/shared_types.h"

namespace dusk {

class MonsterInfoProvider {
 public:
  // The one content file that holds every record.
  static constexpr std::string_view RESOURCE_PATH = "MonsterInfo";
  // Before the card collection (10), which reads the records while it initialises.
  static constexpr int INITIALIZATION_ORDER = -5;

  static constexpr LocatePlaceType DEFAULT_PLACE_TYPE = LocatePlaceType::Floor;
  static constexpr int DEFAULT_POWER = 100;
  static constexpr int DEFAULT_UNLOCK_HOUSE = 0;

  MonsterInfoProvider() = default;
  MonsterInfoProvider(const MonsterInfoProvider&) = delete;
  MonsterInfoProvider& operator=(const MonsterInfoProvider&) = delete;

  // Loads RESOURCE_PATH. Callers keep references into the list, so it is filled once: a
  // second call is refused with a warning.
  void Initialize();
  // The same from another resource (tests, content checks).
  void Initialize(std::string_view resourcePath);
  // The same from records already read (fixtures of other areas' tests).
  void InitializeWith(std::vector<MonsterInfo> records);
  bool IsInitialized() const { return _isInitialized; }

  // Records switched off are left out; the rest are ordered by unlock house, smallest first,
  // and records sharing an unlock house keep their order in the content.
  const std::vector<MonsterInfo>& GetEveryMonsterInfo() const { return _monsterInfoList; }
  // Each id once, at its first place in that order.
  std::vector<int> GetEveryMonsterId() const;
  // The first record with that id; null when there is none.
  const MonsterInfo* FindMonsterInfo(int monsterId) const;

  LocatePlaceType GetMonsterPlaceType(int monsterId) const;
  // Nothing (not an empty name) when the id has no record.
  std::optional<std::string> GetMonsterEventName(int monsterId) const;
  int GetDefaultPower(int monsterId) const;
  int GetUnlockHouseId(int monsterId) const;
  // The first record unlocked by that house; null when the house brings none.
  const MonsterInfo* GetUnlockMonster(int houseId) const;

  // Reads the records of a content text: a JSON list of record objects. A record that cannot
  // be read is reported (error level, naming `fileName`, line and column) and left out, so one
  // bad record never costs the others; unknown fields are warned about. Every reported line
  // also goes to `problems` when given.
  static std::vector<MonsterInfo> ReadRecords(std::string_view text, std::string_view fileName,
                                              std::vector<std::string>* problems = nullptr);

 private:
  void Fill(std::vector<MonsterInfo> records);

  std::vector<MonsterInfo> _monsterInfoList;
  bool _isInitialized = false;
};

}  // namespace dusk
