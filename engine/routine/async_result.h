#pragma once
// The outcome of an operation that finishes later (a scene load, an advertisement, a coin
// flight): pending until Complete(value) or Fail(message), then fixed for good. Copies share
// one outcome, so the producer keeps one copy and hands the others out.
//
//   AsyncResult<RewardedAdResult> r = ads.Show(placement);
//   r.OnCompleted([](const AsyncResult<RewardedAdResult>& done) { ... });
//   RewardedAdResult v = co_await r;   // inside a routine
//
// Awaiting gives the value. Awaiting a result that fails ends the awaiting routine with an
// error in the log (and fails the result of RunAsync around it), the way an uncaught error
// would: a failure is never read as a value. Routines that handle failure themselves await
// WaitForCompletion(r) and then look at r.Failed().
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <type_traits>
#include <utility>
#include <vector>

#include "engine/core/log.h"
#include "engine/routine/routine.h"

namespace engine {

namespace detail {
void WarnCompletedTwice(const std::string& attempt);
void WarnValueUnavailable(bool done);
}  // namespace detail

template <class T>
class AsyncResult;
template <class T>
struct AsyncResultAwaiter;

namespace detail {

// Shared by AsyncResult<T> and AsyncResult<void>; V is the stored value (a tag for void).
template <class T, class V>
class AsyncResultBase {
 public:
  using Callback = std::function<void(const AsyncResult<T>&)>;

  bool IsDone() const { return _state->done; }
  bool Succeeded() const { return _state->done && !_state->failed; }
  bool Failed() const { return _state->failed; }
  // The failure message; empty unless Failed().
  const std::string& Error() const { return _state->error; }

  void Fail(std::string message) {
    if (_state->done) {
      WarnCompletedTwice("Fail(" + message + ")");
      return;
    }
    _state->failed = true;
    _state->error = std::move(message);
    Settle();
  }

  // Called once when the result completes or fails; at once if it already has. The callback
  // takes the result, or nothing.
  template <class F>
  void OnCompleted(F&& fn) {
    Callback cb;
    if constexpr (std::is_invocable_v<F&, const AsyncResult<T>&>)
      cb = std::forward<F>(fn);
    else
      cb = [f = std::forward<F>(fn)](const AsyncResult<T>&) mutable { f(); };
    if (_state->done) {
      cb(Self());
      return;
    }
    _state->callbacks.push_back(std::move(cb));
  }

  // Two results are equal when they share one outcome.
  bool operator==(const AsyncResultBase& other) const { return _state == other._state; }

 protected:
  struct State {
    bool done = false;
    bool failed = false;
    std::string error;
    std::optional<V> value;
    std::vector<Callback> callbacks;
  };

  AsyncResultBase() : _state(std::make_shared<State>()) {}

  const AsyncResult<T>& Self() const { return static_cast<const AsyncResult<T>&>(*this); }

  void Settle() {
    _state->done = true;
    // Keep the outcome alive while callbacks run: one of them may drop the last other copy.
    std::shared_ptr<State> keep = _state;
    std::vector<Callback> callbacks = std::move(keep->callbacks);
    keep->callbacks.clear();
    AsyncResult<T> self = Self();
    for (auto& cb : callbacks) cb(self);
  }

  std::shared_ptr<State> _state;
};

struct VoidValue {};

// Suspends until the result is done. Success goes on; failure ends the task unless the
// awaiter is told to accept it.
template <class R>
struct ResultWait {
  R result;
  bool acceptFailure;

  bool await_ready() const noexcept { return false; }
  bool await_suspend(Routine::Handle h) {
    RoutineTask& t = Suspending(h);
    if (result.IsDone()) {
      if (result.Failed() && !acceptFailure) {
        FailRoutine(t, result.Error());
        return true;
      }
      return t.stopRequested;
    }
    t.wait = RoutineWait::kResult;
    t.resultReady = false;
    std::weak_ptr<RoutineTask> weak = t.weak_from_this();
    const uint32_t serial = t.waitSerial;
    const bool accept = acceptFailure;
    result.OnCompleted([weak, serial, accept](const R& done) {
      std::shared_ptr<RoutineTask> task = weak.lock();
      if (!task || task->finished || task->waitSerial != serial) return;
      if (done.Failed() && !accept) FailRoutine(*task, done.Error());
      WakeRoutine(task, serial);
    });
    return true;
  }
};

}  // namespace detail

template <class T>
class AsyncResult : public detail::AsyncResultBase<T, T> {
  using Base = detail::AsyncResultBase<T, T>;

 public:
  // A new pending result.
  AsyncResult() = default;

  static AsyncResult FromValue(T value) {
    AsyncResult r;
    r.Complete(std::move(value));
    return r;
  }
  static AsyncResult FromError(std::string message) {
    AsyncResult r;
    r.Fail(std::move(message));
    return r;
  }

  void Complete(T value) {
    if (this->_state->done) {
      detail::WarnCompletedTwice("Complete");
      return;
    }
    this->_state->value.emplace(std::move(value));
    this->Settle();
  }

  // Null unless the result succeeded.
  const T* TryValue() const { return this->Succeeded() ? &*this->_state->value : nullptr; }
  // Only meaningful after success; otherwise logs an error and gives a default value.
  const T& Value() const {
    if (const T* v = TryValue()) return *v;
    detail::WarnValueUnavailable(this->IsDone());
    static_assert(std::is_default_constructible_v<T>,
                  "Value() needs a default for failed results; use TryValue()");
    static const T fallback{};
    return fallback;
  }

  AsyncResultAwaiter<T> operator co_await() const;
};

template <>
class AsyncResult<void> : public detail::AsyncResultBase<void, detail::VoidValue> {
  using Base = detail::AsyncResultBase<void, detail::VoidValue>;

 public:
  AsyncResult() = default;

  static AsyncResult Completed() {
    AsyncResult r;
    r.Complete();
    return r;
  }
  static AsyncResult FromError(std::string message) {
    AsyncResult r;
    r.Fail(std::move(message));
    return r;
  }

  void Complete() {
    if (_state->done) {
      detail::WarnCompletedTwice("Complete");
      return;
    }
    _state->value.emplace();
    Settle();
  }

  AsyncResultAwaiter<void> operator co_await() const;
};

template <class T>
struct AsyncResultAwaiter : detail::ResultWait<AsyncResult<T>> {
  T await_resume() const { return *this->result.TryValue(); }
};
template <>
struct AsyncResultAwaiter<void> : detail::ResultWait<AsyncResult<void>> {
  void await_resume() const noexcept {}
};

template <class T>
AsyncResultAwaiter<T> AsyncResult<T>::operator co_await() const {
  return AsyncResultAwaiter<T>{{*this, false}};
}
inline AsyncResultAwaiter<void> AsyncResult<void>::operator co_await() const {
  return AsyncResultAwaiter<void>{{*this, false}};
}

// Waits until the result is done, successful or not, and gives nothing: the routine then
// looks at the result itself.
template <class T>
struct WaitForCompletion : detail::ResultWait<AsyncResult<T>> {
  explicit WaitForCompletion(AsyncResult<T> r)
      : detail::ResultWait<AsyncResult<T>>{std::move(r), true} {}
  void await_resume() const noexcept {}
};

}  // namespace engine
