#pragma once
// Plain records and enumerations that many areas of the game pass between them.
#include <cstdint>

namespace dusk {

// How a house ended.
enum class HouseEndType : int32_t { Clear = 0, Retry = 1, Cancel = 2 };

// Where a monster kind may be placed.
enum class LocatePlaceType : int32_t { Floor = 0, Wall = 1 };

// The game has one currency.
enum class CurrencyType : int32_t { Coin = 0 };

// The house and wave to play.
struct StageData {
  int house = 1;                 // house id, from 1
  int wave = 1;                  // from 1
  bool isFrontierHouse = false;  // the furthest house reached
  bool operator==(const StageData&) const = default;
};

// The house and wave being played, as the house scene knows them.
struct HouseWaveData {
  int house = 0;
  int wave = 0;       // 1-based
  int waveMax = 0;    // waves of this house scene
  int bossWave = -1;  // 1-based number of the first boss wave; -1 when the house has none
  bool isBossWave = false;
  bool isBonusStage = false;
  bool isFrontierHouse = false;
  bool operator==(const HouseWaveData&) const = default;
};

// What the world map is opened with after a house.
struct OpenWorldMapParameter {
  int frontierHouseId = 0;
  int houseId = 0;          // the house just played
  bool isProgress = false;  // walk from the house before the frontier to the frontier
  bool operator==(const OpenWorldMapParameter&) const = default;
};

}  // namespace dusk
