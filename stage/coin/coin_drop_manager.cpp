#include "stage/coin/coin_drop_manager.h"

#include <algorithm>

#include "engine/core/engine.h"
#include "engine/core/format.h"
#include "engine/core/log.h"
#include "engine/core/scene.h"
#include "engine/resources/template.h"
#include "framework/event_bus.h"
#include "framework/game_events.h"
#include "stage/coin/coin_box_object.h"
#include "stage/coin/coin_drop.h"
#include "stage/visitor/visitor.h"

namespace dusk {

CoinDropManager::CoinDropManager(CoinBoxObject& chest, std::string coinTemplate)
    : _chest(chest.HandleAs<CoinBoxObject>()), _coinTemplate(std::move(coinTemplate)) {}

CoinDropManager::~CoinDropManager() { Dispose(); }

void CoinDropManager::Initialize() {
  if (_initialized) return;
  _initialized = true;
  CoinBoxObject* chest = _chest.Get();
  if (!chest) {
    engine::Log::Error("[CoinDropManager] The chest is gone; no coin can be shown.");
    return;
  }
  engine::GameObject& root = chest->gameObject().GetScene().CreateObject("CoinDrops");
  _poolRoot = root.GetHandle();
  for (int i = 0; i < POOL_SIZE; ++i) {
    CoinDrop* coin = CreateCoin();
    if (!coin) break;
    _pool.push_back(coin->HandleAs<CoinDrop>());
  }
  _subscriptions.Add(
      EventBus::GetSubject<VisitorKilled>().Subscribe([this](const VisitorKilled& e) {
        if (e.visitor) OnVisitorKilled(*e.visitor);
      }));
}

void CoinDropManager::Dispose() {
  _subscriptions.Clear();
  for (engine::RoutineHandle& burst : _bursts) burst.Stop();
  _bursts.clear();
  _collecting.Stop();
  CleanCoins();
  *_alive = false;
  _alive = std::make_shared<bool>(true);
}

CoinDrop* CoinDropManager::CreateCoin() {
  if (_templateMissing) return nullptr;
  engine::GameObject* root = _poolRoot.Get();
  if (!root) return nullptr;
  std::shared_ptr<const engine::Template> t = engine::Templates::Load(_coinTemplate);
  engine::GameObject* obj = t ? engine::Instantiate(*t, &root->transform()) : nullptr;
  CoinDrop* coin = obj ? obj->GetComponent<CoinDrop>() : nullptr;
  if (!coin) {
    _templateMissing = true;
    if (obj) engine::Destroy(*obj);
    engine::Log::Error(engine::Format(
        "[CoinDropManager] The coin template \"{0}\" is missing or has no CoinDrop; kills show "
        "their burst without coins.",
        _coinTemplate));
    return nullptr;
  }
  obj->SetActive(false);
  ++_created;
  return coin;
}

CoinDrop* CoinDropManager::TakeFromPool() {
  while (!_pool.empty()) {
    engine::Handle<CoinDrop> h = _pool.back();
    _pool.pop_back();
    if (CoinDrop* coin = h.Get()) return coin;
  }
  // Any number of coins may lie in the house at once (a boss burst alone is 18 or more): the
  // pool grows rather than dropping coins.
  return CreateCoin();
}

void CoinDropManager::ReturnToPool(CoinDrop& coin) {
  coin.ResetForPool();
  coin.gameObject().SetActive(false);
  engine::Handle<CoinDrop> h = coin.HandleAs<CoinDrop>();
  if (std::find(_pool.begin(), _pool.end(), h) == _pool.end()) _pool.push_back(h);
}

void CoinDropManager::OnVisitorKilled(const Visitor& visitor) {
  DropCoinsForKill(visitor.CoinReward(), visitor.IsBoss(), visitor.transform().Position());
}

void CoinDropManager::DropCoinsForKill(int reward, bool isBoss, const engine::Vec3& position) {
  const int count = std::max(0, reward / COIN_VALUE);
  if (isBoss) {
    CoinBoxObject* chest = _chest.Get();
    if (!chest || !chest->gameObject().ActiveInHierarchy()) {
      engine::Log::Warning("[CoinDropManager] No active chest to run the boss's burst on.");
      return;
    }
    BurstsRunning();  // forgets the bursts that are over
    _bursts.push_back(engine::StartRoutine(chest->gameObject(), BossBurst(position, count)));
    return;
  }
  for (int i = 0; i < count; ++i) DropCoin(position, 1.0f);
  PlayFX::Play(KILL_FX_ID, position + engine::Vec3(0, KILL_FX_HEIGHT, 0), nullptr, true);
}

engine::Routine CoinDropManager::BossBurst(engine::Vec3 position, int count) {
  const int perBurst = std::max(count, BOSS_COIN_MIN) / BOSS_BURSTS;
  for (int i = 0; i < BOSS_BURSTS; ++i) {
    const float power = static_cast<float>(i + 1) * BOSS_POWER_STEP;
    for (int c = 0; c < perBurst; ++c) DropCoin(position, power);
    PlayFX::Play(KILL_FX_ID, position + engine::Vec3(0, KILL_FX_HEIGHT, 0), nullptr, true);
    co_await engine::WaitForSeconds(BOSS_BURST_INTERVAL);
  }
}

void CoinDropManager::DropCoin(const engine::Vec3& position, float power) {
  CoinDrop* coin = TakeFromPool();
  if (!coin) return;
  coin->ResetForPool();
  coin->transform().SetPosition(position);
  coin->gameObject().SetActive(true);
  coin->SpreadToRandomPosition(power);
  _drops.push_back(coin->HandleAs<CoinDrop>());
}

bool CoinDropManager::BurstsRunning() {
  std::erase_if(_bursts, [](const engine::RoutineHandle& h) { return !h.IsRunning(); });
  return !_bursts.empty();
}

void CoinDropManager::CleanCoins() {
  // A boss burst still under way would scatter its last coins onto the swept floor.
  for (engine::RoutineHandle& burst : _bursts) burst.Stop();
  _bursts.clear();
  for (const engine::Handle<CoinDrop>& h : _drops)
    if (CoinDrop* coin = h.Get()) ReturnToPool(*coin);
  _drops.clear();
}

void CoinDropManager::EmitCollected() { _onEveryCoinCollected.OnNext(); }

void CoinDropManager::CollectEveryCoin(int /*coinFrom*/, int /*coinTo*/) {
  std::erase_if(_drops, [](const engine::Handle<CoinDrop>& h) { return !h.IsAlive(); });
  CoinBoxObject* chest = _chest.Get();
  const bool canFly = chest && chest->gameObject().ActiveInHierarchy();
  // A boss is often the last visitor of its wave: its later bursts still count as coins
  // lying in the house.
  if (_skipCutScenes || (_drops.empty() && !BurstsRunning()) || !canFly) {
    CleanCoins();
    EmitCollected();
    return;
  }
  // A second call while coins are still flying in lets the first flight finish and report.
  if (_collecting.IsRunning()) return;
  _collecting = engine::StartRoutine(chest->gameObject(), Collect());
}

engine::Routine CoinDropManager::Collect() {
  CoinBoxObject* chest = _chest.Get();
  chest->OpenChest();
  co_await engine::WaitForSeconds(COLLECT_OPEN_WAIT);
  // The lid stays open for a boss's last bursts, so its coins fly in with the rest instead
  // of being left on the floor for the next wave.
  while (BurstsRunning()) co_await engine::NextFrame();

  std::weak_ptr<bool> alive = _alive;
  auto returnToPool = [this, alive](CoinDrop& coin) {
    std::shared_ptr<bool> a = alive.lock();
    if (a && *a) ReturnToPool(coin);
  };
  // Coins dropped during the wait (a last kill) fly with the rest.
  std::vector<engine::Handle<CoinDrop>> flying = std::move(_drops);
  _drops.clear();
  // The stagger spreads the whole flight over the same 0.35 s however many coins there are.
  const float delay =
      flying.empty() ? 0.0f : COLLECT_STAGGER_TOTAL / static_cast<float>(flying.size());
  int absorbed = 0;
  for (const engine::Handle<CoinDrop>& h : flying) {
    if (CoinDrop* coin = h.Get())
      chest->AbsorbCoinDrop(*coin, COLLECT_FLIGHT_TIME + delay * static_cast<float>(absorbed),
                            returnToPool);
    ++absorbed;
  }
  co_await engine::WaitForSeconds(COLLECT_FLIGHT_TIME + delay * static_cast<float>(absorbed) +
                                  COLLECT_LANDED_MARGIN);
  // The chest owns this routine, so it is still there whenever the routine goes on.
  chest->CloseChest();
  co_await engine::WaitForSeconds(COLLECT_CLOSE_WAIT);
  EmitCollected();
}

}  // namespace dusk
