#pragma once
// How the wave manager sees a visitor.
#include "engine/core/math.h"
#include "engine/rx/rx.h"

namespace dusk {

class IEnemy {
 public:
  virtual ~IEnemy() = default;
  // Emits the visitor itself once, when it dies.
  virtual engine::rx::Observable<IEnemy*> OnKilled() const = 0;
  virtual bool IsAlive() const = 0;
  virtual bool IsBoss() const = 0;
  // Coins paid for killing this visitor.
  virtual int CoinReward() const = 0;
  // How many visitors this one stands for when it reaches the exit: itself plus those it
  // would still split into. At least 1.
  virtual int EnemyCount() const = 0;
  // Prepares the visitor when its wave copy is enabled.
  virtual void Initialize() = 0;
  virtual void StartRunning() = 0;
  virtual void SetExitPoint(const engine::Vec3& point) = 0;
  // The visitor has entered the exit volume.
  virtual void SetArrived() = 0;
  // Takes the visitor out of the scene if it is still there.
  virtual void Remove() = 0;
};

}  // namespace dusk
