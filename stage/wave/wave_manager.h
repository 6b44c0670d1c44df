#pragma once
// The waves of a house. Each wave is authored as an inactive template below the manager;
// every attempt plays a fresh copy of it, so a reset or a failure never inherits the dead,
// the escaped or the moved visitors of the attempt before. The manager counts kills and
// arrivals at the exit and tells the phases when a visitor got out and when the wave is over.
#include <string>
#include <vector>

#include "engine/core/handle.h"
#include "engine/core/object.h"
#include "engine/resources/archive.h"
#include "engine/routine/routine_runner.h"
#include "engine/rx/rx.h"
#include "stage/wave/enemy.h"
#include "stage/wave/exit_trigger.h"
#include "stage/wave/wave.h"
#include "stage/wave/wave_interfaces.h"

namespace dusk {

class WaveManager final : public engine::Component,
                          public IWaveManager,
                          public IWaveClearCoinProvider,
                          public IHouseCasualtyProvider {
 public:
  struct WaveData {
    engine::Handle<Wave> wave;  // the template: an inactive child object
    // The running total of cards the player may have played by the end of this wave's
    // deployment.
    int monsterCountMax = 0;
    bool isBossWave = false;  // found at initialisation: the template holds a boss

    void Serialize(engine::Archive& ar) {
      ar.Field("wave", wave);
      ar.Field("monsterCountMax", monsterCountMax);
    }
  };

  // The house scene's composition root calls this before it initialises any other service.
  // Without an exit the visitors get no exit point and nobody can arrive (reported).
  void Initialize(ExitTrigger* exitTrigger);

  // IWaveManager
  engine::rx::Observable<engine::rx::Unit> OnWaveAllFinished() const override {
    return _onWaveAllFinished.AsObservable();
  }
  engine::rx::Observable<engine::rx::Unit> OnEnemyReachEnd() const override {
    return _onEnemyReachEnd.AsObservable();
  }
  int GetWaveMax() const override { return static_cast<int>(_waveData.size()); }
  int GetBossWave() const override;
  void LoadWave(int wave) override;
  int GetMonsterCount(int wave) const override;
  void StartWave() override;
  bool IsBossWave(int wave) const override;

  // IWaveClearCoinProvider: houses up to 4 pay the whole wave, killed or not; later houses
  // pay only what was killed. The wave argument is not needed: the loaded wave is meant.
  int GetWaveClearCoin(int stage, int wave) const override;
  // IHouseCasualtyProvider
  int GetCasualty() const override { return _totalKillCount; }

  // A wave copy has been made and its visitors prepared.
  engine::rx::Observable<engine::rx::Unit> OnNewWaveLoaded() const {
    return _onNewWaveLoaded.AsObservable();
  }
  engine::rx::ReadOnlyReactiveProperty<KillCountData> CurrentKillCountData() const {
    return _killCountData.AsReadOnly();
  }

  // Adds visitors to the running wave (copies made by a multiplier gate). They count from
  // now on: the totals are recounted at once, so the wave cannot be declared over while the
  // added visitors still run.
  void AppendEnemies(const std::vector<IEnemy*>& enemies);

  // What is loaded, for the stage screens and tests.
  int CurrentWaveIndex() const { return _currentWaveIndex; }
  Wave* CurrentWave() const { return _currentWave.Get(); }
  // The visitors of the current attempt that still exist, added ones included.
  std::vector<IEnemy*> CurrentEnemies() const;
  int ArrivedEnemyCount() const { return _arrivedEnemyCount; }
  int CoinGenerated() const { return _coinGenerated; }
  bool IsInfiniteWave() const { return _infiniteWave; }
  const std::vector<WaveData>& Waves() const { return _waveData; }

  void OnDestroy() override;

  void Serialize(engine::Archive& ar) {
    ar.Field("waveData", _waveData);
    ar.Field("infiniteWave", _infiniteWave);
    ar.Field("interval", _interval);
  }

 private:
  struct Entry {
    engine::Handle<IEnemy> enemy;
    bool arrived = false;
  };

  const WaveData* EntryOf(int wave, const char* asker) const;
  void ThrowAwayCurrentWave();
  // Copies a wave template next to it; null (after reporting) when that fails.
  Wave* MakeCopy(const WaveData& data);
  void Subscribe(IEnemy& enemy);
  void Recount();
  void HandleKill(IEnemy* enemy);
  void HandleArrival(IEnemy* enemy);
  void FinishIfOver();
  Entry* Find(const IEnemy* enemy);
  engine::Routine InfiniteRoutine();
  void SpawnInfiniteCopy();

  // Authored
  std::vector<WaveData> _waveData;
  bool _infiniteWave = false;
  float _interval = 5;

  // Streams
  engine::rx::Subject<engine::rx::Unit> _onWaveAllFinished;
  engine::rx::Subject<engine::rx::Unit> _onEnemyReachEnd;
  engine::rx::Subject<engine::rx::Unit> _onNewWaveLoaded;
  engine::rx::ReactiveProperty<KillCountData> _killCountData;

  // The loaded attempt
  engine::Handle<ExitTrigger> _exitTrigger;
  int _currentWaveIndex = -1;
  engine::Handle<Wave> _currentWave;
  std::vector<engine::Handle<engine::GameObject>> _extraCopies;  // infinite mode
  std::vector<Entry> _currentEnemies;
  int _arrivedEnemyCount = 0;
  int _coinGenerated = 0;
  bool _waveOver = false;
  engine::rx::CompositeDisposable _waveSubscriptions;
  engine::RoutineHandle _infiniteRoutine;

  int _totalKillCount = 0;
};

}  // namespace dusk
