#pragma once
// A stand-in visitor until real visitors exist: it waits where it was placed, runs in a
// straight line to its exit point once the wave starts, and dies only through Kill().
#include "engine/core/object.h"
#include "engine/resources/archive.h"
#include "engine/rx/rx.h"
#include "stage/wave/enemy.h"

namespace dusk {

class VisitorPlaceholder final : public engine::Component, public IEnemy {
 public:
  // IEnemy
  engine::rx::Observable<IEnemy*> OnKilled() const override { return _onKilled.AsObservable(); }
  bool IsAlive() const override { return _alive; }
  bool IsBoss() const override { return _isBoss; }
  int CoinReward() const override { return _coinReward; }
  int EnemyCount() const override { return _enemyCount < 1 ? 1 : _enemyCount; }
  void Initialize() override;
  void StartRunning() override;
  void SetExitPoint(const engine::Vec3& point) override;
  void SetArrived() override;
  void Remove() override;

  // The test hook that stands in for a monster's killing blow. False when the visitor is
  // already dead or has left through the exit.
  bool Kill();

  bool IsRunning() const { return _running; }
  bool HasArrived() const { return _arrived; }
  float Speed() const { return _speed; }

  void Awake() override;
  void FixedUpdate() override;

  void Serialize(engine::Archive& ar) {
    ar.Field("isBoss", _isBoss);
    ar.Field("coinReward", _coinReward);
    ar.Field("enemyCount", _enemyCount);
    ar.Field("speed", _speed);
  }

 private:
  engine::rx::Subject<IEnemy*> _onKilled;
  bool _isBoss = false;
  int _coinReward = 1;
  int _enemyCount = 1;
  float _speed = 2;

  bool _alive = true;
  bool _running = false;
  bool _arrived = false;
  bool _hasExitPoint = false;
  engine::Vec3 _exitPoint{0, 0, 0};
};

}  // namespace dusk
