#pragma once
// Coins as the player sees them: every visitor killed bursts into coins that scatter on the
// road, and at the end of a wave they all fly into the chest. The coins are a presentation
// only: what a wave is worth is counted by the wave manager, not from the coins shown, so a
// reset that sweeps them away costs the player nothing.
#include <memory>
#include <string>
#include <vector>

#include "engine/core/handle.h"
#include "engine/core/math.h"
#include "engine/resources/template_ref.h"
#include "engine/routine/routine_runner.h"
#include "engine/rx/rx.h"
#include "stage/coin/coin_cleaner.h"
#include "stage/coin/coin_interfaces.h"

namespace engine {
class GameObject;
}

namespace dusk {

class CoinBoxObject;
class CoinDrop;
class Visitor;

class CoinDropManager final : public ICoinCollector, public ICoinCleaner {
 public:
  static constexpr const char* COIN_TEMPLATE = "CoinDrop";
  static constexpr int POOL_SIZE = 30;
  // One coin shown stands for this many coins of reward.
  static constexpr int COIN_VALUE = 10;
  static constexpr int KILL_FX_ID = 3;
  static constexpr float KILL_FX_HEIGHT = 0.5f;
  static constexpr int BOSS_COIN_MIN = 20;
  static constexpr int BOSS_BURSTS = 3;
  static constexpr float BOSS_POWER_STEP = 0.5f;
  static constexpr float BOSS_BURST_INTERVAL = 0.3f;
  static constexpr float COLLECT_FLIGHT_TIME = 0.5f;
  static constexpr float COLLECT_STAGGER_TOTAL = 0.35f;
  static constexpr float COLLECT_OPEN_WAIT = 0.3f;
  static constexpr float COLLECT_LANDED_MARGIN = 0.2f;
  static constexpr float COLLECT_CLOSE_WAIT = 0.5f;

  // The chest must be in the house scene; the coins are made there too. `coinTemplate`
  // names the coin's template resource.
  explicit CoinDropManager(CoinBoxObject& chest, std::string coinTemplate = COIN_TEMPLATE);
  ~CoinDropManager() override;
  CoinDropManager(const CoinDropManager&) = delete;
  CoinDropManager& operator=(const CoinDropManager&) = delete;

  // Makes the pool of coins and starts listening for kills. Once; a second call is ignored.
  void Initialize();
  // The house scene ends: the coins are swept away and nothing is listened to any more.
  void Dispose();

  // Developer cut-scene skipping: coins are swept into the chest without a flight.
  void SetCutSceneSkipping(bool skip) { _skipCutScenes = skip; }

  // A kill as the VisitorKilled event reports it.
  void OnVisitorKilled(const Visitor& visitor);
  // The same from its parts: coins for `reward` at `position`, in the boss's bursts or not.
  void DropCoinsForKill(int reward, bool isBoss, const engine::Vec3& position);
  void DropCoin(const engine::Vec3& position, float power);

  // ICoinCollector
  void CollectEveryCoin(int coinFrom, int coinTo) override;
  engine::rx::Observable<engine::rx::Unit> OnEveryCoinCollected() const override {
    return _onEveryCoinCollected.AsObservable();
  }
  // ICoinCleaner
  void CleanCoins() override;

  // The coins lying in the house, in the order they were dropped.
  const std::vector<engine::Handle<CoinDrop>>& Drops() const { return _drops; }
  // Coins waiting in the pool, and coins made in all.
  size_t PooledCount() const { return _pool.size(); }
  size_t CreatedCount() const { return _created; }
  bool IsCollecting() const { return _collecting.IsRunning(); }

 private:
  engine::Routine BossBurst(engine::Vec3 position, int count);
  engine::Routine Collect();
  CoinDrop* TakeFromPool();
  CoinDrop* CreateCoin();
  void ReturnToPool(CoinDrop& coin);
  void EmitCollected();
  // Whether a boss burst is still dropping coins; forgets those that are over.
  bool BurstsRunning();

  engine::Handle<CoinBoxObject> _chest;
  std::string _coinTemplate;
  engine::Handle<engine::GameObject> _poolRoot;
  std::vector<engine::Handle<CoinDrop>> _pool;
  std::vector<engine::Handle<CoinDrop>> _drops;
  size_t _created = 0;
  bool _initialized = false;
  bool _templateMissing = false;
  bool _skipCutScenes = false;
  engine::rx::Subject<engine::rx::Unit> _onEveryCoinCollected;
  engine::rx::CompositeDisposable _subscriptions;
  std::vector<engine::RoutineHandle> _bursts;
  engine::RoutineHandle _collecting;
  // Lets the chest's timers, which may outlive this service, find out that it has gone.
  std::shared_ptr<bool> _alive = std::make_shared<bool>(true);
};

}  // namespace dusk
