#pragma once
// Deliveries that wait for later frames or for time to pass. One scheduler per engine runs
// them from the frame loop (the Update systems), so delayed values arrive at the same point
// of a frame as routines and tweens, and a replayed run delivers them on the same frames.
#include <cstdint>
#include <memory>
#include <vector>

#include "engine/core/engine.h"

namespace engine::rx {

// Which clock a delay counts on: game time follows the time scale, real time does not.
enum class TimeKind { Game, Real };

// Something with deliveries pending. It stays with the scheduler while Pump says so.
class Scheduled {
 public:
  virtual ~Scheduled() = default;
  // Delivers what is due; returns whether anything is still pending.
  virtual bool Pump(const TimeState& time) = 0;
  // The scheduler is going away with its engine: whatever is pending can never be due.
  virtual void Unschedule() = 0;
};

class RxScheduler final : public EngineService {
 public:
  explicit RxScheduler(Engine& engine);
  ~RxScheduler() override;

  // Items come in when they get their first pending delivery and leave when they have none.
  void Schedule(std::shared_ptr<Scheduled> item);
  size_t PendingCount() const;

 private:
  void Run();

  Engine& _engine;
  int _system = 0;
  std::vector<std::shared_ptr<Scheduled>> _items;
  bool _holey = false;
};

}  // namespace engine::rx
