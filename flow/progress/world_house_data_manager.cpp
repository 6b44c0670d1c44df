#include "flow/progress/world_house_data_manager.h"

#include <algorithm>
#include <cstdint>

#include "engine/core/format.h"
#include "engine/core/log.h"

namespace dusk {

namespace {

// What a lookup gives before Initialize: the whole game as one endless world.
const WorldData kUninitialized{1, 1, WorldData::INFINITE_HOUSE_ID_TO};

}  // namespace

void WorldHouseDataManager::Initialize() {
  _worlds.clear();
  int largestWorld = 0;
  int largestHouse = 0;
  for (const HouseMetaData& house : _catalogue.GetEveryHouseMetaDatas()) {
    largestWorld = std::max(largestWorld, house.world);
    largestHouse = std::max(largestHouse, house.houseId);
    auto world = std::find_if(_worlds.begin(), _worlds.end(),
                              [&](const WorldData& w) { return w.worldId == house.world; });
    if (world == _worlds.end()) {
      _worlds.push_back(WorldData{house.world, house.houseId, house.houseId});
    } else {
      world->houseIdFrom = std::min(world->houseIdFrom, house.houseId);
      world->houseIdTo = std::max(world->houseIdTo, house.houseId);
    }
  }
  // Overlapping worlds still load (the first in the list wins a lookup), but a house would then
  // be shown in a world it does not belong to.
  for (size_t i = 0; i < _worlds.size(); ++i)
    for (size_t j = i + 1; j < _worlds.size(); ++j)
      if (_worlds[i].houseIdFrom <= _worlds[j].houseIdTo &&
          _worlds[j].houseIdFrom <= _worlds[i].houseIdTo)
        engine::Log::Warning(engine::Format(
            "[World] Worlds {0} (houses {1} to {2}) and {3} (houses {4} to {5}) overlap",
            _worlds[i].worldId, _worlds[i].houseIdFrom, _worlds[i].houseIdTo, _worlds[j].worldId,
            _worlds[j].houseIdFrom, _worlds[j].houseIdTo));
  // The catalogue keeps ids below the largest int, so both of these fit.
  _worlds.push_back(WorldData{largestWorld + 1, largestHouse + 1, WorldData::INFINITE_HOUSE_ID_TO});
}

const WorldData& WorldHouseDataManager::GetWorldDataByHouseId(int houseId) const {
  if (_worlds.empty()) return kUninitialized;
  for (const WorldData& world : _worlds)
    if (world.Contains(houseId)) return world;
  for (const WorldData& world : _worlds)
    if (world.Contains(1)) return world;
  // Only a catalogue that starts after house 1 gets here; its first world is the nearest.
  return _worlds.front();
}

const WorldData& WorldHouseDataManager::GetWorldDataByWorldId(int worldId) const {
  if (_worlds.empty()) return kUninitialized;
  for (const WorldData& world : _worlds)
    if (world.worldId == worldId) return world;
  for (const WorldData& world : _worlds)
    if (world.worldId == 1) return world;
  return _worlds.front();
}

WorldHouseId WorldHouseDataManager::ConvertHouseId(int houseId) const {
  const WorldData& world = GetWorldDataByHouseId(houseId);
  // A house no world holds is placed in the fallback world, possibly far before its start.
  const int64_t inWorld = int64_t{houseId} - world.houseIdFrom + 1;
  return WorldHouseId{houseId, world.worldId,
                      static_cast<int>(std::max<int64_t>(inWorld, INT32_MIN))};
}

}  // namespace dusk
