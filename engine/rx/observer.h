#pragma once
// What a stream delivers to: an observer receives values, then at most one of an error or
// the completion, after which it hears nothing more.
#include <exception>
#include <functional>
#include <memory>
#include <type_traits>
#include <utility>

namespace engine::rx {

// The value of streams that only signal that something happened.
struct Unit {
  bool operator==(const Unit&) const = default;
};

// A value with the one before it, as Pairwise delivers them.
template <class T>
struct Pair {
  T previous;
  T current;
  bool operator==(const Pair&) const = default;
};

namespace detail {
// An error nobody handles is logged rather than lost.
void ReportUnhandledError(const std::exception_ptr& error);
}  // namespace detail

template <class T>
class Observer {
 public:
  virtual ~Observer() = default;
  virtual void OnNext(const T& value) = 0;
  virtual void OnError(std::exception_ptr error) { detail::ReportUnhandledError(error); }
  virtual void OnCompleted() {}
};

namespace detail {

struct NoCompletion {
  void operator()() const {}
};
struct NoErrorHandler {};

// Signal streams are mostly watched with handlers that take no argument.
template <class T, class F>
inline void InvokeOnNext(F& f, const T& value) {
  if constexpr (std::is_invocable_v<F&, const T&>)
    f(value);
  else
    f();
}

template <class T, class N, class E, class C>
class LambdaObserver final : public Observer<T> {
 public:
  LambdaObserver(N n, E e, C c)
      : _next(std::move(n)), _error(std::move(e)), _completed(std::move(c)) {}
  void OnNext(const T& value) override { InvokeOnNext<T>(_next, value); }
  void OnError(std::exception_ptr error) override {
    if constexpr (std::is_same_v<E, NoErrorHandler>)
      ReportUnhandledError(error);
    else
      _error(std::move(error));
  }
  void OnCompleted() override { _completed(); }

 private:
  N _next;
  [[no_unique_address]] E _error;
  [[no_unique_address]] C _completed;
};

// A value handler for streams of T: takes the value, or nothing at all.
template <class F, class T>
concept OnNextHandler = std::is_invocable_v < std::decay_t<F>
&, const T& > || std::is_invocable_v<std::decay_t<F>&>;

}  // namespace detail

template <class T, class N, class E = detail::NoErrorHandler, class C = detail::NoCompletion>
std::shared_ptr<Observer<T>> MakeObserver(N&& onNext, E&& onError = {}, C&& onCompleted = {}) {
  using Impl = detail::LambdaObserver<T, std::decay_t<N>, std::decay_t<E>, std::decay_t<C>>;
  return std::make_shared<Impl>(std::forward<N>(onNext), std::forward<E>(onError),
                                std::forward<C>(onCompleted));
}

}  // namespace engine::rx
