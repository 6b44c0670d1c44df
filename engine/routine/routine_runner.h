#pragma once
// The engine service that owns and resumes routines. Frame waits (seconds, real seconds,
// frames, conditions, results) are resumed once per frame after the components' Update;
// physics-step waits inside each physics step, after the components' FixedUpdate.
//
// A routine started on an object belongs to it: it stops, its frame destroyed and no more
// of its code run, when the object is destroyed or deactivated (also through a parent). A
// routine started on a component stops as well when that component is destroyed alone.
// Disabling a component does not stop its routines; deactivating its object does.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "engine/core/engine.h"
#include "engine/routine/async_result.h"
#include "engine/routine/routine.h"

namespace engine {

// A weak reference to a started routine. Default-constructed or outlived handles report
// not running and ignore Stop.
class RoutineHandle {
 public:
  RoutineHandle() = default;
  bool IsRunning() const;
  // Stops the routine now; when it is the one running, it stops at its next wait.
  void Stop();

 private:
  friend class RoutineRunner;
  explicit RoutineHandle(std::weak_ptr<detail::RoutineTask> task) : _task(std::move(task)) {}
  std::weak_ptr<detail::RoutineTask> _task;
};

class RoutineRunner final : public EngineService {
 public:
  explicit RoutineRunner(Engine& engine);
  ~RoutineRunner() override;
  RoutineRunner(const RoutineRunner&) = delete;
  RoutineRunner& operator=(const RoutineRunner&) = delete;

  // Each runs the routine at once up to its first wait. A routine for an inactive object is
  // not started: it is dropped with a warning, and onEnd hears Failed.
  RoutineHandle Start(Routine routine, RoutineEndCallback onEnd = {});
  RoutineHandle Start(GameObject& owner, Routine routine, RoutineEndCallback onEnd = {});
  RoutineHandle Start(Component& owner, Routine routine, RoutineEndCallback onEnd = {});

  // Every routine of the object, its own and its components'.
  void StopAll(GameObject& owner);
  void StopAll(Component& owner);
  // Engine-level routines and all others alike; for scene teardown in tools and tests.
  void StopEverything();

  // Routines started and not yet ended.
  size_t RunningCount() const;

  // The engine systems call these; public so tests can step a runner by hand.
  void UpdateStep();
  void FixedStep();

 private:
  friend void detail::WakeRoutine(const std::shared_ptr<detail::RoutineTask>&, uint32_t);
  friend class RoutineHandle;

  RoutineHandle Launch(std::shared_ptr<detail::RoutineTask> task, Routine routine);
  std::shared_ptr<detail::RoutineTask> NewTask(RoutineEndCallback onEnd);
  void Bind(detail::RoutineTask& task, GameObject& owner);
  void Resume(const std::shared_ptr<detail::RoutineTask>& task);
  void Stop(detail::RoutineTask& task);
  void Finish(detail::RoutineTask& task, RoutineEnd how, std::string reason);
  bool OwnerGone(const detail::RoutineTask& task) const;
  bool DueInFrame(detail::RoutineTask& task) const;
  void DrainReady();
  void Compact();

  Engine& _engine;
  int _updateSystem = 0;
  int _fixedSystem = 0;
  std::vector<std::shared_ptr<detail::RoutineTask>> _tasks;
  std::vector<std::shared_ptr<detail::RoutineTask>> _ready;  // results completed
  bool _stepping = false;
};

// ---------------------------------------------------------------- game-code shorthands
// These read as the game expects, e.g. StartRoutine(*this, FlyCoins()) in a component.

RoutineHandle StartRoutine(GameObject& owner, Routine routine);
RoutineHandle StartRoutine(Component& owner, Routine routine);
// An engine-level routine with no owner: it runs until it ends, is stopped, or the engine
// goes.
RoutineHandle StartRoutine(Routine routine);
void StopAllRoutines(GameObject& owner);
void StopAllRoutines(Component& owner);

// Runs a routine and reports its end as a result: done when it finishes, failed when it is
// stopped, fails, or cannot start.
AsyncResult<void> RunAsync(Routine routine);
AsyncResult<void> RunAsync(GameObject& owner, Routine routine);
AsyncResult<void> RunAsync(Component& owner, Routine routine);

namespace detail {
// Fails the result when its routine ends without completing it.
template <class T>
RoutineEndCallback FailUnlessDone(AsyncResult<T> result) {
  return [result](RoutineEnd how, const std::string& reason) mutable {
    if (result.IsDone()) return;
    result.Fail(how == RoutineEnd::Finished ? "The routine finished without giving a result"
                                            : reason);
  };
}
}  // namespace detail

// A routine that produces a value: body(result) builds the routine, which completes the
// result it is handed. The result fails when the routine ends without completing it.
//   AsyncResult<int> coins = RunAsync<int>(*this, [this](AsyncResult<int> out) {
//     return CountCoins(out);
//   });
template <class T, class Body>
AsyncResult<T> RunAsync(Body&& body) {
  AsyncResult<T> result;
  Routine routine = std::forward<Body>(body)(result);
  Engine::Get().Service<RoutineRunner>().Start(std::move(routine), detail::FailUnlessDone(result));
  return result;
}
template <class T, class Body>
AsyncResult<T> RunAsync(Component& owner, Body&& body) {
  AsyncResult<T> result;
  Routine routine = std::forward<Body>(body)(result);
  owner.gameObject().GetEngine().Service<RoutineRunner>().Start(owner, std::move(routine),
                                                                detail::FailUnlessDone(result));
  return result;
}
template <class T, class Body>
AsyncResult<T> RunAsync(GameObject& owner, Body&& body) {
  AsyncResult<T> result;
  Routine routine = std::forward<Body>(body)(result);
  owner.GetEngine().Service<RoutineRunner>().Start(owner, std::move(routine),
                                                   detail::FailUnlessDone(result));
  return result;
}

}  // namespace engine
