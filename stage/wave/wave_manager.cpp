#include "stage/wave/wave_manager.h"

#include <algorithm>

#include "engine/core/engine.h"
#include "engine/core/log.h"
#include "engine/resources/template.h"
#include "stage/wave/exit_trigger.h"
#include "stage/wave/wave.h"

namespace dusk {

namespace {
// Houses up to this one are learning houses: their waves pay in full, escaped visitors too.
constexpr int kLastFullRewardHouse = 4;
}  // namespace

void WaveManager::Initialize(ExitTrigger* exitTrigger) {
  _exitTrigger = exitTrigger ? exitTrigger->HandleAs<ExitTrigger>() : engine::Handle<ExitTrigger>();
  if (!exitTrigger)
    engine::Log::Error(engine::Format(
        "[WaveManager] \"{0}\" has no exit: its visitors have nowhere to run to and none can "
        "get out",
        gameObject().Name()));

  for (size_t i = 0; i < _waveData.size(); ++i) {
    WaveData& data = _waveData[i];
    data.isBossWave = false;
    Wave* wave = data.wave.Get();
    if (!wave) {
      engine::Log::Error(engine::Format("[WaveManager] \"{0}\": wave {1} has no template",
                                        gameObject().Name(), i + 1));
      continue;
    }
    for (IEnemy* enemy : wave->Enemies()) data.isBossWave = data.isBossWave || enemy->IsBoss();
    // A template is never played itself, wherever it was authored.
    wave->gameObject().SetActive(false);
  }
  for (Wave* wave : gameObject().GetComponentsInChildren<Wave>(/*includeInactive=*/true))
    wave->gameObject().SetActive(false);
  _totalKillCount = 0;
}

int WaveManager::GetBossWave() const {
  for (size_t i = 0; i < _waveData.size(); ++i)
    if (_waveData[i].isBossWave) return static_cast<int>(i) + 1;
  return -1;
}

const WaveManager::WaveData* WaveManager::EntryOf(int wave, const char* asker) const {
  if (wave >= 1 && wave <= GetWaveMax()) return &_waveData[static_cast<size_t>(wave - 1)];
  engine::Log::Warning(engine::Format("[WaveManager] {0}({1}): \"{2}\" has waves 1 to {3}", asker,
                                      wave, gameObject().Name(), GetWaveMax()));
  return nullptr;
}

int WaveManager::GetMonsterCount(int wave) const {
  const WaveData* data = EntryOf(wave, "GetMonsterCount");
  return data ? data->monsterCountMax : 0;
}

bool WaveManager::IsBossWave(int wave) const {
  const WaveData* data = EntryOf(wave, "IsBossWave");
  return data && data->isBossWave;
}

void WaveManager::ThrowAwayCurrentWave() {
  _infiniteRoutine.Stop();
  _infiniteRoutine = {};
  _waveSubscriptions.Clear();
  for (const Entry& entry : _currentEnemies)
    if (IEnemy* enemy = entry.enemy.Get()) enemy->Remove();
  _currentEnemies.clear();
  // Destroying a wave also removes whatever of its visitors is left.
  if (Wave* wave = _currentWave.Get()) engine::Destroy(wave->gameObject());
  _currentWave = {};
  for (const engine::Handle<engine::GameObject>& copy : _extraCopies)
    if (engine::GameObject* obj = copy.Get()) engine::Destroy(*obj);
  _extraCopies.clear();
}

Wave* WaveManager::MakeCopy(const WaveData& data) {
  Wave* original = data.wave.Get();
  if (!original) return nullptr;
  engine::GameObject& source = original->gameObject();
  // Next to its template, so the copy stands where the level author placed the wave.
  engine::GameObject* copy = engine::Instantiate(source, source.transform().Parent());
  if (!copy) return nullptr;
  Wave* wave = copy->GetComponent<Wave>();
  if (!wave) {
    engine::Log::Error(
        engine::Format("[WaveManager] The copy of \"{0}\" lost its wave", source.Name()));
    engine::Destroy(*copy);
    return nullptr;
  }
  wave->Enable();
  return wave;
}

void WaveManager::LoadWave(int wave) {
  const WaveData* data = EntryOf(wave, "LoadWave");
  if (!data) return;
  if (!data->wave) {
    engine::Log::Error(engine::Format("[WaveManager] Wave {0} of \"{1}\" has no template", wave,
                                      gameObject().Name()));
    return;
  }
  ThrowAwayCurrentWave();
  _currentWaveIndex = wave - 1;
  Wave* copy = MakeCopy(*data);
  if (!copy) return;
  _currentWave = copy->HandleAs<Wave>();
  for (const engine::Handle<IEnemy>& h : copy->EnemyHandles())
    if (IEnemy* enemy = h.Get()) {
      _currentEnemies.push_back(Entry{h});
      Subscribe(*enemy);
    }
  if (ExitTrigger* exit = _exitTrigger.Get()) {
    const engine::Vec3 exitPoint = exit->BottomPoint();
    for (IEnemy* enemy : copy->Enemies()) enemy->SetExitPoint(exitPoint);
  }
  Recount();
  _arrivedEnemyCount = 0;
  _coinGenerated = 0;
  _waveOver = false;
  if (ExitTrigger* exit = _exitTrigger.Get())
    _waveSubscriptions.Add(
        exit->OnEnemyArrived().Subscribe([this](IEnemy* e) { HandleArrival(e); }));
  if (_currentEnemies.empty())
    engine::Log::Warning(engine::Format("[WaveManager] Wave {0} of \"{1}\" has no visitors", wave,
                                        gameObject().Name()));
  _onNewWaveLoaded.OnNext();
}

void WaveManager::StartWave() {
  Wave* wave = _currentWave.Get();
  if (!wave) {
    engine::Log::Warning("[WaveManager] StartWave with no wave loaded");
    return;
  }
  for (IEnemy* enemy : wave->Enemies()) enemy->StartRunning();
  if (_infiniteWave) {
    if (!(_interval > 0)) {
      // A copy every frame would fill the house within seconds.
      engine::Log::Warning(engine::Format(
          "[WaveManager] \"{0}\": infinite mode needs an interval above 0 (it is {1}); no "
          "copies will come",
          gameObject().Name(), _interval));
    } else if (!_infiniteRoutine.IsRunning()) {
      _infiniteRoutine = engine::StartRoutine(*this, InfiniteRoutine());
    }
    return;
  }
  // A wave without visitors is over as soon as it starts, or the house would wait forever.
  if (_currentEnemies.empty()) FinishIfOver();
}

void WaveManager::AppendEnemies(const std::vector<IEnemy*>& enemies) {
  bool added = false;
  for (IEnemy* enemy : enemies) {
    engine::Handle<IEnemy> h = EnemyHandle(enemy);
    if (!h || Find(enemy)) continue;
    _currentEnemies.push_back(Entry{h});
    Subscribe(*enemy);
    added = true;
  }
  // At once: an arrival compared against the old total could end the wave while the added
  // visitors still run.
  if (added) Recount();
}

std::vector<IEnemy*> WaveManager::CurrentEnemies() const {
  std::vector<IEnemy*> out;
  out.reserve(_currentEnemies.size());
  for (const Entry& entry : _currentEnemies)
    if (IEnemy* enemy = entry.enemy.Get()) out.push_back(enemy);
  return out;
}

void WaveManager::Subscribe(IEnemy& enemy) {
  _waveSubscriptions.Add(enemy.OnKilled().Subscribe([this](IEnemy* e) { HandleKill(e); }));
}

WaveManager::Entry* WaveManager::Find(const IEnemy* enemy) {
  for (Entry& entry : _currentEnemies)
    if (entry.enemy.IsAlive() && entry.enemy.Get() == enemy) return &entry;
  return nullptr;
}

void WaveManager::Recount() {
  KillCountData data{0, static_cast<int>(_currentEnemies.size())};
  for (const Entry& entry : _currentEnemies) {
    // A visitor whose object is gone can neither die nor get out any more; unless it got
    // out first, it counts with the dead so the wave can still end.
    IEnemy* enemy = entry.enemy.Get();
    if (!entry.arrived && (!enemy || !enemy->IsAlive())) ++data.killCount;
  }
  _killCountData.SetValue(data);
}

void WaveManager::HandleKill(IEnemy* enemy) {
  if (!enemy) return;
  _coinGenerated += enemy->CoinReward();
  Recount();
  FinishIfOver();
}

void WaveManager::HandleArrival(IEnemy* enemy) {
  Entry* entry = Find(enemy);
  if (!entry) {
    // A visitor of an attempt already thrown away, or one the wave never knew: it must not
    // cost a life in this one.
    engine::Log::Warning(
        "[WaveManager] A visitor that is not in the current wave reached the "
        "exit; ignored");
    return;
  }
  if (entry->arrived || !enemy->IsAlive()) return;
  entry->arrived = true;
  _arrivedEnemyCount += enemy->EnemyCount();
  Recount();
  engine::Handle<engine::Component> self = GetHandle();
  _onEnemyReachEnd.OnNext();
  // The phase may have left the scene or loaded the wave again in the meantime.
  if (!self) return;
  FinishIfOver();
}

void WaveManager::FinishIfOver() {
  if (_infiniteWave || _waveOver || !_currentWave) return;
  const KillCountData& data = _killCountData.Value();
  if (data.killCount + _arrivedEnemyCount < data.totalEnemyCount) return;
  // Once per attempt, so that the house's casualties never take the same kills twice.
  _waveOver = true;
  _totalKillCount += data.killCount;
  _onWaveAllFinished.OnNext();
}

int WaveManager::GetWaveClearCoin(int stage, int /*wave*/) const {
  if (stage > kLastFullRewardHouse) return _coinGenerated;
  int coins = 0;
  for (const Entry& entry : _currentEnemies)
    if (IEnemy* enemy = entry.enemy.Get()) coins += enemy->CoinReward();
  return coins;
}

engine::Routine WaveManager::InfiniteRoutine() {
  for (;;) {
    co_await engine::WaitForSeconds(_interval);
    SpawnInfiniteCopy();
  }
}

void WaveManager::SpawnInfiniteCopy() {
  if (_currentWaveIndex < 0 || _currentWaveIndex >= GetWaveMax()) return;
  Wave* copy = MakeCopy(_waveData[static_cast<size_t>(_currentWaveIndex)]);
  if (!copy) return;
  _extraCopies.push_back(copy->gameObject().GetHandle());
  std::vector<IEnemy*> enemies = copy->Enemies();
  if (ExitTrigger* exit = _exitTrigger.Get()) {
    const engine::Vec3 exitPoint = exit->BottomPoint();
    for (IEnemy* enemy : enemies) enemy->SetExitPoint(exitPoint);
  }
  // The copies belong to the wave: their kills count and pay like the first ones'.
  AppendEnemies(enemies);
  for (IEnemy* enemy : enemies) enemy->StartRunning();
}

void WaveManager::OnDestroy() {
  // The visitors may outlive the manager by a moment; none of them may call back into it.
  _waveSubscriptions.Dispose();
  _infiniteRoutine.Stop();
}

}  // namespace dusk
