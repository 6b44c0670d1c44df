#pragma once
// What a card face shows of a monster kind: its name and portrait from the monster records,
// and the card pictures authored for the interface.
#include <string>
#include <vector>

#include "engine/core/handle.h"
#include "engine/core/object.h"
#include "engine/resources/archive.h"
#include "framework/shared_types.h"

namespace dusk {

class MonsterInfoProvider;

struct MonsterCardUIData {
  std::string name;
  std::string portrait;  // picture resource path
  LocatePlaceType locatePlaceType = LocatePlaceType::Floor;
  std::string card;        // picture of the card
  std::string cardLocked;  // picture of the locked card

  void Serialize(engine::Archive& ar);
  bool operator==(const MonsterCardUIData&) const = default;
};

class IMonsterCardUIDataProvider {
 public:
  virtual ~IMonsterCardUIDataProvider() = default;
  virtual MonsterCardUIData GetUIData(int monsterId) const = 0;
};

// The scene's card display data: the authored card pictures per kind, the rest read from the
// monster records.
class MonsterCardUIDataProvider final : public engine::Component,
                                        public IMonsterCardUIDataProvider {
 public:
  struct Data {
    int id = 0;
    MonsterCardUIData monsterCardUIData;
    void Serialize(engine::Archive& ar) {
      ar.Field("id", id);
      ar.Field("monsterCardUIData", monsterCardUIData);
    }
  };

  // The records must outlive the provider. Without them the authored entries are used as
  // they stand.
  void Initialize(const MonsterInfoProvider* monsterInfoProvider) {
    _monsterInfoProvider = monsterInfoProvider;
  }

  // With an authored entry: name, portrait and place from the kind's record (the first
  // record when the kind has none), pictures from the entry. Without one: the record's data
  // and no pictures. With neither: the first authored entry as it stands.
  MonsterCardUIData GetUIData(int monsterId) const override;

  const std::vector<Data>& Entries() const { return _data; }
  void Serialize(engine::Archive& ar) { ar.Field("data", _data); }

 private:
  const MonsterInfoProvider* _monsterInfoProvider = nullptr;
  std::vector<Data> _data;
};

}  // namespace dusk
