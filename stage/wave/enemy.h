#pragma once
// How the wave manager sees a visitor.
#include <cstddef>
#include <span>

#include "engine/core/math.h"
#include "engine/rx/rx.h"

namespace engine {
class Component;
}

namespace dusk {

class IEnemy {
 public:
  // Every enemy joins the list of live enemies for its lifetime, so the exit can look at the
  // few visitors there are rather than search the whole house every physics step.
  IEnemy();
  virtual ~IEnemy();
  IEnemy(const IEnemy&) = delete;
  IEnemy& operator=(const IEnemy&) = delete;

  // Every enemy alive in the process, in no particular order. Main thread only.
  static std::span<IEnemy* const> Live();
  // The component this enemy is (null for one that is not a component, or not yet
  // attached to an object). Found once, after construction.
  engine::Component* AsComponent() const;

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

 private:
  size_t _liveSlot = 0;
  mutable engine::Component* _component = nullptr;
  mutable bool _componentLooked = false;
};

}  // namespace dusk
