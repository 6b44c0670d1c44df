#pragma once
// Routines: C++20 coroutines that wait on game time, real time, frames, physics steps,
// conditions, other routines and asynchronous results.
//
//   Routine CoinBox::FlyCoins() {
//     co_await WaitForSeconds(0.3f);
//     while (_flying > 0) co_await NextFrame();
//     co_await OpenLid();                      // nested: resumes when OpenLid has finished
//     int coins = co_await _wallet.Deposit();  // AsyncResult<int>
//   }
//   StartRoutine(*this, FlyCoins());
//
// A Routine does nothing until it is started (RoutineRunner, StartRoutine) or awaited by
// another routine. Its first run happens inside StartRoutine, up to its first wait.
//
// Lifetime rule: a routine's parameters are copied into its frame, but a lambda's captures
// are not. Write routines as member functions or free functions taking what they need as
// parameters; never start a capturing lambda coroutine whose lambda object dies first.
#include <coroutine>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <utility>

#include "engine/core/handle.h"
#include "engine/core/time.h"

namespace engine {

class Component;
class GameObject;
class RoutineRunner;
class Routine;

// How a routine ended, for RunAsync and other end callbacks.
enum class RoutineEnd { Finished, Stopped, Failed };
using RoutineEndCallback = std::function<void(RoutineEnd, const std::string& reason)>;

namespace detail {

enum class RoutineWait : uint8_t {
  kNone,         // running, or resumed without waiting
  kFrames,       // until frameCount reaches target
  kSeconds,      // scaled game time
  kRealSeconds,  // unscaled time
  kFixedSteps,   // until the physics step with index target
  kUntil,        // until predicate() is true
  kWhile,        // while predicate() is true
  kResult,       // until an AsyncResult completes
};

// One started routine together with the routines it awaits. Owned by the runner; the
// awaitables only write down what the innermost frame waits for.
struct RoutineTask : std::enable_shared_from_this<RoutineTask> {
  RoutineRunner* runner = nullptr;
  const TimeState* time = nullptr;
  std::coroutine_handle<> root;     // owned
  std::coroutine_handle<> current;  // innermost suspended frame, resumed next

  RoutineWait wait = RoutineWait::kNone;
  int64_t startFrame = 0;
  int64_t target = 0;
  double targetTime = 0;
  std::function<bool()> predicate;
  uint32_t waitSerial = 0;  // tells a stale result callback from the current wait
  bool resultReady = false;

  bool running = false;  // inside resume(); stopping is deferred until it suspends
  bool stopRequested = false;
  bool finished = false;
  std::string failure;  // non-empty: the routine ends with this error at its next wait

  // Owner, if any. The object's callbacks stop the task; a component has no such hook, so
  // its life token is checked before every resume.
  GameObject* object = nullptr;
  Handle<GameObject> objectHandle;
  Handle<Component> component;
  bool ownedByComponent = false;
  int destroyCallback = 0;
  int deactivateCallback = 0;
  int componentDestroyCallback = 0;
  RoutineEndCallback onEnd;
};

// Index of the physics step a wait registered now counts from: inside a step, the step
// being run; outside, the last one completed (fixedStepCount is raised at a step's end).
inline int64_t CurrentFixedStep(const TimeState& t) {
  return t.inFixedStep ? t.fixedStepCount + 1 : t.fixedStepCount;
}

// Resumes the task at the runner's next frame step (used by AsyncResult).
void WakeRoutine(const std::shared_ptr<RoutineTask>& task, uint32_t serial);
// Ends the task with an error at its current wait (used by AsyncResult on failure).
void FailRoutine(RoutineTask& task, std::string message);

}  // namespace detail

class Routine {
 public:
  struct promise_type;
  using Handle = std::coroutine_handle<promise_type>;

  struct FinalAwaiter {
    bool await_ready() const noexcept { return false; }
    std::coroutine_handle<> await_suspend(Handle h) noexcept;
    void await_resume() const noexcept {}
  };

  struct promise_type {
    detail::RoutineTask* task = nullptr;
    std::coroutine_handle<> continuation;  // the routine awaiting this one, if any

    Routine get_return_object() noexcept { return Routine(Handle::from_promise(*this)); }
    std::suspend_always initial_suspend() const noexcept { return {}; }
    FinalAwaiter final_suspend() const noexcept { return {}; }
    void return_void() const noexcept {}
    void unhandled_exception();
  };

  Routine() = default;
  Routine(Routine&& other) noexcept : _handle(std::exchange(other._handle, {})) {}
  Routine& operator=(Routine&& other) noexcept {
    if (this != &other) {
      Reset();
      _handle = std::exchange(other._handle, {});
    }
    return *this;
  }
  Routine(const Routine&) = delete;
  Routine& operator=(const Routine&) = delete;
  ~Routine() { Reset(); }

  explicit operator bool() const { return static_cast<bool>(_handle); }
  // Awaiting a routine runs it at once, inside the awaiting one, which resumes when it ends.
  struct Awaiter;
  Awaiter operator co_await() && noexcept;

  // Hands the frame over to a runner, which owns it from then on.
  Handle Release() { return std::exchange(_handle, {}); }

 private:
  friend struct Awaiter;
  explicit Routine(Handle h) : _handle(h) {}
  void Reset() {
    if (_handle) std::exchange(_handle, {}).destroy();
  }
  Handle _handle;
};

struct Routine::Awaiter {
  Routine child;
  bool await_ready() const noexcept { return !child._handle; }
  std::coroutine_handle<> await_suspend(Handle parent) noexcept;
  void await_resume() const noexcept {}
};

inline Routine::Awaiter Routine::operator co_await() && noexcept {
  return Awaiter{std::move(*this)};
}

// ---------------------------------------------------------------- waits
// Every wait suspends its routine until the runner resumes it. A routine that was stopped
// while it ran (it deactivated its own object, say) never continues past its next wait,
// even one that would be over at once.

namespace detail {
// Common part: records the innermost frame and when the wait began.
inline RoutineTask& Suspending(Routine::Handle h) {
  RoutineTask& t = *h.promise().task;
  t.current = h;
  t.startFrame = t.time->frameCount;
  ++t.waitSerial;
  return t;
}
}  // namespace detail

// Scaled game time: stops while the time scale is 0 and runs faster with the speed buff.
// Resumes in the first frame after the current one at which the time has passed.
struct WaitForSeconds {
  explicit WaitForSeconds(float s) : seconds(s) {}
  float seconds;
  bool await_ready() const noexcept { return false; }
  void await_suspend(Routine::Handle h) const noexcept {
    detail::RoutineTask& t = detail::Suspending(h);
    t.wait = detail::RoutineWait::kSeconds;
    t.targetTime = t.time->time + static_cast<double>(seconds);
  }
  void await_resume() const noexcept {}
};

// Unscaled time, for timers that must not follow the time scale (menus, ad pacing).
struct WaitForSecondsRealtime {
  explicit WaitForSecondsRealtime(float s) : seconds(s) {}
  float seconds;
  bool await_ready() const noexcept { return false; }
  void await_suspend(Routine::Handle h) const noexcept {
    detail::RoutineTask& t = detail::Suspending(h);
    t.wait = detail::RoutineWait::kRealSeconds;
    t.targetTime = t.time->unscaledTime + static_cast<double>(seconds);
  }
  void await_resume() const noexcept {}
};

// Resumes n frames later, after that frame's Update. n <= 0 goes on at once.
struct WaitFrames {
  explicit WaitFrames(int64_t n) : frames(n) {}
  int64_t frames;
  bool await_ready() const noexcept { return false; }
  bool await_suspend(Routine::Handle h) const noexcept {
    detail::RoutineTask& t = detail::Suspending(h);
    if (frames <= 0 && !t.stopRequested) return false;
    t.wait = detail::RoutineWait::kFrames;
    t.target = t.startFrame + frames;
    return true;
  }
  void await_resume() const noexcept {}
};

inline WaitFrames NextFrame() { return WaitFrames(1); }

// Resumes inside the n-th physics step from now, after the components' FixedUpdate, so
// movement written as a routine follows physics time. n <= 0 goes on at once.
struct WaitFixedSteps {
  explicit WaitFixedSteps(int64_t n) : steps(n) {}
  int64_t steps;
  bool await_ready() const noexcept { return false; }
  bool await_suspend(Routine::Handle h) const noexcept {
    detail::RoutineTask& t = detail::Suspending(h);
    if (steps <= 0 && !t.stopRequested) return false;
    t.wait = detail::RoutineWait::kFixedSteps;
    t.target = detail::CurrentFixedStep(*t.time) + steps;
    return true;
  }
  void await_resume() const noexcept {}
};

// Checked once now and then once per frame after Update. A condition that already holds
// does not wait at all.
struct WaitUntil {
  explicit WaitUntil(std::function<bool()> p) : predicate(std::move(p)) {}
  std::function<bool()> predicate;
  bool await_ready() const noexcept { return false; }
  bool await_suspend(Routine::Handle h) {
    detail::RoutineTask& t = detail::Suspending(h);
    if ((!predicate || predicate()) && !t.stopRequested) return false;
    t.wait = detail::RoutineWait::kUntil;
    t.predicate = std::move(predicate);
    return true;
  }
  void await_resume() const noexcept {}
};

struct WaitWhile {
  explicit WaitWhile(std::function<bool()> p) : predicate(std::move(p)) {}
  std::function<bool()> predicate;
  bool await_ready() const noexcept { return false; }
  bool await_suspend(Routine::Handle h) {
    detail::RoutineTask& t = detail::Suspending(h);
    if ((!predicate || !predicate()) && !t.stopRequested) return false;
    t.wait = detail::RoutineWait::kWhile;
    t.predicate = std::move(predicate);
    return true;
  }
  void await_resume() const noexcept {}
};

// ---------------------------------------------------------------- inline definitions

inline std::coroutine_handle<> Routine::FinalAwaiter::await_suspend(Handle h) noexcept {
  promise_type& p = h.promise();
  detail::RoutineTask* t = p.task;
  // A failure or a stop ends the whole task: the awaiting routines do not go on either.
  if (p.continuation && t && t->failure.empty() && !t->stopRequested) {
    t->current = p.continuation;
    return p.continuation;
  }
  return std::noop_coroutine();
}

inline std::coroutine_handle<> Routine::Awaiter::await_suspend(Handle parent) noexcept {
  detail::RoutineTask* t = parent.promise().task;
  t->current = parent;
  if (t->stopRequested) return std::noop_coroutine();
  promise_type& cp = child._handle.promise();
  cp.task = t;
  cp.continuation = parent;
  t->current = child._handle;
  return child._handle;
}

}  // namespace engine
