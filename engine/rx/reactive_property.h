#pragma once
// A value that tells of its changes. A subscriber hears the current value at once, then
// every change to a different value (or every set, through SetValueAndForceNotify).
#include <memory>
#include <utility>

#include "engine/rx/observable.h"
#include "engine/rx/subject.h"

namespace engine::rx {

namespace detail {

template <class T>
struct PropertyState {
  explicit PropertyState(T initial) : value(std::move(initial)) {}
  T value;
  SubjectCore<T> core;

  Disposable Subscribe(std::shared_ptr<Observer<T>> observer) {
    // A copy: the subscriber may set the property while it hears the current value.
    T current = value;
    return core.Subscribe(std::move(observer), &current);
  }
};

}  // namespace detail

template <class T>
class ReadOnlyReactiveProperty;

template <class T>
class ReactiveProperty : public detail::Operators<ReactiveProperty<T>, T> {
 public:
  ReactiveProperty() : ReactiveProperty(T{}) {}
  explicit ReactiveProperty(T initial)
      : _state(std::make_shared<detail::PropertyState<T>>(std::move(initial))) {}
  ~ReactiveProperty() {
    detail::PropertyState<T>* state = _state.get();
    state->core.Release();
    if (state->core.IsDelivering()) state->core.KeepAliveUntilDelivered(std::move(_state));
  }
  ReactiveProperty(const ReactiveProperty&) = delete;
  ReactiveProperty& operator=(const ReactiveProperty&) = delete;

  const T& Value() const { return _state->value; }
  void SetValue(T value) {
    if (_state->value == value) return;
    _state->value = value;
    _state->core.OnNext(value);
  }
  void SetValueAndForceNotify(T value) {
    _state->value = value;
    _state->core.OnNext(value);
  }
  // Completes every subscriber; the value stays readable.
  void Dispose() { _state->core.OnCompleted(); }

  using detail::Operators<ReactiveProperty<T>, T>::Subscribe;
  Disposable Subscribe(std::shared_ptr<Observer<T>> observer) const {
    return _state->Subscribe(std::move(observer));
  }
  Observable<T> AsObservable() const {
    return Observable<T>(
        [state = _state](const std::shared_ptr<Observer<T>>& o) { return state->Subscribe(o); });
  }
  ReadOnlyReactiveProperty<T> AsReadOnly() const;

  bool HasObservers() const { return _state->core.ObserverCount() > 0; }
  size_t ObserverCount() const { return _state->core.ObserverCount(); }

 private:
  friend class ReadOnlyReactiveProperty<T>;
  std::shared_ptr<detail::PropertyState<T>> _state;
};

// A view of a ReactiveProperty for those who may watch but not set it. Copies are cheap and
// stay valid after the property is gone (they keep its last value).
template <class T>
class ReadOnlyReactiveProperty : public detail::Operators<ReadOnlyReactiveProperty<T>, T> {
 public:
  // A property of its own that never changes.
  ReadOnlyReactiveProperty() : ReadOnlyReactiveProperty(T{}) {}
  explicit ReadOnlyReactiveProperty(T value)
      : _state(std::make_shared<detail::PropertyState<T>>(std::move(value))) {}
  ReadOnlyReactiveProperty(const ReactiveProperty<T>& source) : _state(source._state) {}

  const T& Value() const { return _state->value; }

  using detail::Operators<ReadOnlyReactiveProperty<T>, T>::Subscribe;
  Disposable Subscribe(std::shared_ptr<Observer<T>> observer) const {
    return _state->Subscribe(std::move(observer));
  }
  Observable<T> AsObservable() const {
    return Observable<T>(
        [state = _state](const std::shared_ptr<Observer<T>>& o) { return state->Subscribe(o); });
  }

 private:
  std::shared_ptr<detail::PropertyState<T>> _state;
};

template <class T>
ReadOnlyReactiveProperty<T> ReactiveProperty<T>::AsReadOnly() const {
  return ReadOnlyReactiveProperty<T>(*this);
}

}  // namespace engine::rx
