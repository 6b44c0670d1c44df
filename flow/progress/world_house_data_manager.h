#pragma once
// How the houses of the catalogue group into worlds, and the endless world after the last
// one, which holds every house beyond the catalogue.
#include <cstdint>
#include <limits>
#include <vector>

#include "flow/progress/house_meta_data_provider.h"

namespace dusk {

struct WorldData {
  static constexpr int INFINITE_HOUSE_ID_TO = std::numeric_limits<int32_t>::max();

  int worldId = 0;
  int houseIdFrom = 0;  // first house of the world
  int houseIdTo = 0;    // last house of the world
  bool IsInfiniteWorld() const { return houseIdTo == INFINITE_HOUSE_ID_TO; }
  bool Contains(int houseId) const { return houseIdFrom <= houseId && houseId <= houseIdTo; }
  bool operator==(const WorldData&) const = default;
};

struct WorldHouseId {
  int originalHouseId = 0;
  int worldId = 0;
  int houseIdInWorld = 0;  // from 1
  bool operator==(const WorldHouseId&) const = default;
};

class WorldHouseDataManager {
 public:
  // `catalogue` must outlive this object and be initialised before Initialize.
  explicit WorldHouseDataManager(const HouseMetaDataProvider& catalogue) : _catalogue(catalogue) {}

  // One world per world id of the catalogue, in the order the ids first appear, spanning its
  // smallest to its largest house; then the endless world.
  void Initialize();

  // The first world that holds the house; the world of house 1 for a house that none holds.
  const WorldData& GetWorldDataByHouseId(int houseId) const;
  int GetWorld(int houseId) const { return GetWorldDataByHouseId(houseId).worldId; }
  // The first world with the id; world 1 for an unknown id.
  const WorldData& GetWorldDataByWorldId(int worldId) const;
  WorldHouseId ConvertHouseId(int houseId) const;
  // The endless world last.
  const std::vector<WorldData>& GetEveryWorldData() const { return _worlds; }

 private:
  const HouseMetaDataProvider& _catalogue;
  // Never empty once initialised: the endless world is always there.
  std::vector<WorldData> _worlds;
};

}  // namespace dusk
