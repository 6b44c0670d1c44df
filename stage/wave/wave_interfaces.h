#pragma once
// The wave manager as the phases, the house controller and the result screens see it.
#include "engine/rx/rx.h"

namespace dusk {

struct KillCountData {
  int killCount = 0;        // visitors of the current wave that are dead
  int totalEnemyCount = 0;  // visitors of the current wave
  bool operator==(const KillCountData&) const = default;
};

class IWaveManager {
 public:
  virtual ~IWaveManager() = default;
  virtual engine::rx::Observable<engine::rx::Unit> OnWaveAllFinished() const = 0;
  virtual engine::rx::Observable<engine::rx::Unit> OnEnemyReachEnd() const = 0;
  virtual int GetWaveMax() const = 0;
  // 1-based number of the first boss wave, or -1.
  virtual int GetBossWave() const = 0;
  virtual void LoadWave(int wave) = 0;
  // The running total of cards the player may have played by the end of this wave's
  // deployment.
  virtual int GetMonsterCount(int wave) const = 0;
  virtual void StartWave() = 0;
  virtual bool IsBossWave(int wave) const = 0;
};

class IWaveClearCoinProvider {
 public:
  virtual ~IWaveClearCoinProvider() = default;
  virtual int GetWaveClearCoin(int stage, int wave) const = 0;
};

class IHouseCasualtyProvider {
 public:
  virtual ~IHouseCasualtyProvider() = default;
  // Visitors killed in this house scene over all finished waves.
  virtual int GetCasualty() const = 0;
};

}  // namespace dusk
