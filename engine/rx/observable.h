#pragma once
// Cold streams and the operators the game composes them with.
//
// An Observable is a cheap value: it holds how to subscribe, and every Subscribe starts a
// fresh chain of operator stages. Each stage is at once the observer of the stage above it
// and the Disposable of the one below, so a chain costs one allocation per stage at
// subscription and none per value. Disposing the last stage ends the whole chain; a stage
// that has finished (First after its value, any stage after completion) ends itself. The
// source owns the chain: dropping the returned handle does not end a subscription.
//
// A custom source made with Observable(fn) delivers to the observer it is given and returns
// what ends its work; it should complete, fail, or keep the observer until disposed.
#include <cstdint>
#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <type_traits>
#include <utility>
#include <vector>

#include "engine/core/engine.h"
#include "engine/core/log.h"
#include "engine/rx/disposable.h"
#include "engine/rx/observer.h"
#include "engine/rx/scheduler.h"

namespace engine::rx {

template <class T>
class Observable;

namespace detail {

// The operators, shared by every kind of stream (Observable, Subject, ReactiveProperty).
// Self provides Subscribe(std::shared_ptr<Observer<T>>) and AsObservable().
template <class Self, class T>
class Operators {
 public:
  using ValueType = T;

  // Handlers: onNext takes the value (or nothing, for signals); onCompleted takes nothing;
  // onError takes the std::exception_ptr.
  template <OnNextHandler<T> N>
  Disposable Subscribe(N&& onNext) const {
    return self().Subscribe(MakeObserver<T>(std::forward<N>(onNext)));
  }
  template <OnNextHandler<T> N, class C>
  Disposable Subscribe(N&& onNext, C&& onCompleted) const {
    return self().Subscribe(
        MakeObserver<T>(std::forward<N>(onNext), NoErrorHandler{}, std::forward<C>(onCompleted)));
  }
  template <OnNextHandler<T> N, class E, class C>
  Disposable Subscribe(N&& onNext, E&& onError, C&& onCompleted) const {
    return self().Subscribe(MakeObserver<T>(std::forward<N>(onNext), std::forward<E>(onError),
                                            std::forward<C>(onCompleted)));
  }

  // The first value only; then completes and lets go of the source. A source that completes
  // without a value completes this too.
  Observable<T> First() const { return Take(1); }
  Observable<T> Take(int count) const;
  Observable<T> Skip(int count) const;
  template <class P>
  Observable<T> Where(P predicate) const;
  template <class F>
  Observable<std::decay_t<std::invoke_result_t<F&, const T&>>> Select(F selector) const;
  // Each value with the one before it, from the second value on.
  Observable<Pair<T>> Pairwise() const;
  Observable<Unit> AsUnitObservable() const;
  // Delivers every value (and the completion) `frames` frames later, from the frame loop.
  Observable<T> DelayFrame(int frames) const;
  // Delivers every value (and the completion) `seconds` later on the given clock. Errors are
  // not delayed.
  Observable<T> Delay(double seconds, TimeKind kind = TimeKind::Game) const;

 private:
  const Self& self() const { return static_cast<const Self&>(*this); }
};

// How a stage reaches what it subscribed to. Ownership runs downwards: a source owns its
// first stage, each stage the next. A link up to something that holds this stage is weak,
// so a source that lets go of its subscribers frees whole chains; any other subscription
// (a custom source's clean-up) is held, since nothing else would keep it.
class UpstreamLink {
 public:
  void Set(const Disposable& d) {
    const std::shared_ptr<DisposableBase>& impl = d.Impl();
    if (!impl) return;
    if (impl->HoldsObserver())
      _weak = impl;
    else
      _strong = impl;
  }
  void Dispose() {
    std::shared_ptr<DisposableBase> strong = std::move(_strong);
    std::shared_ptr<DisposableBase> weak = _weak.lock();
    _strong.reset();
    _weak.reset();
    if (strong) strong->Dispose();
    if (weak) weak->Dispose();
  }

 private:
  std::shared_ptr<DisposableBase> _strong;
  std::weak_ptr<DisposableBase> _weak;
};

// One stage of a subscribed chain: observes In from upstream, delivers Out downstream.
template <class In, class Out>
class Stage : public DisposableBase, public Observer<In> {
 public:
  explicit Stage(std::shared_ptr<Observer<Out>> down) : _down(std::move(down)) {}
  bool HoldsObserver() const override { return true; }

  void SetUpstream(const Disposable& upstream) {
    // A source may deliver everything while being subscribed to: by then this stage may
    // be finished and must not hold on to it.
    if (IsDisposed())
      upstream.Dispose();
    else
      _upstream.Set(upstream);
  }

  void OnError(std::exception_ptr error) override {
    if (IsDisposed()) return;
    KeepAlive keep = Keep();
    Dispose();
    _down->OnError(std::move(error));
  }
  void OnCompleted() override {
    if (IsDisposed()) return;
    KeepAlive keep = Keep();
    Dispose();
    _down->OnCompleted();
  }

 protected:
  void OnDispose() override {
    // Only the upward link is cut: the downstream observer may be running right now (a stage
    // that disposes itself from its own delivery), and goes when this stage goes.
    _upstream.Dispose();
  }

  // Ending a chain may free its upstream stages, and with them this one, while it is still
  // delivering; a stage about to end itself holds on to itself first.
  using KeepAlive = std::shared_ptr<DisposableBase>;
  KeepAlive Keep() { return weak_from_this().lock(); }

  std::shared_ptr<Observer<Out>> _down;
  UpstreamLink _upstream;
};

template <class In, class StageT, class Source>
Disposable Attach(const Source& source, std::shared_ptr<StageT> stage) {
  stage->SetUpstream(source.Subscribe(std::shared_ptr<Observer<In>>(stage)));
  return Disposable(std::move(stage));
}

template <class T>
class TakeStage final : public Stage<T, T> {
 public:
  TakeStage(std::shared_ptr<Observer<T>> down, int count)
      : Stage<T, T>(std::move(down)), _left(count) {}
  void OnNext(const T& value) override {
    if (this->IsDisposed() || _left <= 0) return;
    if (--_left > 0) {
      this->_down->OnNext(value);
      return;
    }
    // The last one: let go of the source before delivering, so nothing more can arrive.
    auto keep = this->Keep();
    this->Dispose();
    this->_down->OnNext(value);
    this->_down->OnCompleted();
  }

 private:
  int _left;
};

template <class T>
class SkipStage final : public Stage<T, T> {
 public:
  SkipStage(std::shared_ptr<Observer<T>> down, int count)
      : Stage<T, T>(std::move(down)), _left(count) {}
  void OnNext(const T& value) override {
    if (this->IsDisposed()) return;
    if (_left > 0) {
      --_left;
      return;
    }
    this->_down->OnNext(value);
  }

 private:
  int _left;
};

template <class T, class P>
class WhereStage final : public Stage<T, T> {
 public:
  WhereStage(std::shared_ptr<Observer<T>> down, P predicate)
      : Stage<T, T>(std::move(down)), _predicate(std::move(predicate)) {}
  void OnNext(const T& value) override {
    if (!this->IsDisposed() && _predicate(value)) this->_down->OnNext(value);
  }

 private:
  P _predicate;
};

template <class T, class R, class F>
class SelectStage final : public Stage<T, R> {
 public:
  SelectStage(std::shared_ptr<Observer<R>> down, F selector)
      : Stage<T, R>(std::move(down)), _selector(std::move(selector)) {}
  void OnNext(const T& value) override {
    if (!this->IsDisposed()) this->_down->OnNext(_selector(value));
  }

 private:
  F _selector;
};

template <class T>
class PairwiseStage final : public Stage<T, Pair<T>> {
 public:
  using Stage<T, Pair<T>>::Stage;
  void OnNext(const T& value) override {
    if (this->IsDisposed()) return;
    if (!_previous) {
      _previous.emplace(value);
      return;
    }
    Pair<T> pair{*_previous, value};
    *_previous = value;
    this->_down->OnNext(pair);
  }

 private:
  std::optional<T> _previous;
};

template <class T>
class MergeStage final : public Stage<T, T> {
 public:
  MergeStage(std::shared_ptr<Observer<T>> down, int sources)
      : Stage<T, T>(std::move(down)), _open(sources) {}
  void OnNext(const T& value) override {
    if (!this->IsDisposed()) this->_down->OnNext(value);
  }
  // Completes when every source has.
  void OnCompleted() override {
    if (this->IsDisposed() || --_open > 0) return;
    Stage<T, T>::OnCompleted();
  }
  void AddUpstream(const Disposable& d) {
    if (this->IsDisposed())
      d.Dispose();
    else
      _upstreams.emplace_back().Set(d);
  }

 protected:
  void OnDispose() override {
    std::vector<UpstreamLink> ups = std::move(_upstreams);
    _upstreams.clear();
    for (UpstreamLink& up : ups) up.Dispose();
  }

 private:
  int _open;
  std::vector<UpstreamLink> _upstreams;
};

enum class DelayMode { Frames, GameTime, RealTime };

// Values wait in a queue of their own; within one subscription the delay is fixed, so the
// queue is always in order of due time. The queue keeps its storage, so a steady stream
// of delayed values allocates nothing once warm.
template <class T>
class DelayStage final : public Stage<T, T>, public Scheduled {
 public:
  DelayStage(std::shared_ptr<Observer<T>> down, DelayMode mode, double amount)
      : Stage<T, T>(std::move(down)), _mode(mode), _amount(amount) {}

  void OnNext(const T& value) override {
    if (!this->IsDisposed()) Enqueue(value);
  }
  void OnCompleted() override {
    if (!this->IsDisposed()) Enqueue(std::nullopt);
  }

  bool Pump(const TimeState& time) override {
    const double now = Now(time);
    // Deliveries queued from inside this pass wait for the next one.
    const size_t limit = _queue.size();
    while (!this->IsDisposed() && _head < limit && now + kTolerance >= _queue[_head].due) {
      std::optional<T> value = std::move(_queue[_head].value);
      ++_head;
      if (value) {
        this->_down->OnNext(*value);
      } else {
        Stage<T, T>::OnCompleted();
      }
    }
    if (_head >= _queue.size()) {
      _queue.clear();
      _head = 0;
    }
    _scheduled = !this->IsDisposed() && !_queue.empty();
    return _scheduled;
  }

  void Unschedule() override {
    _scheduled = false;
    _queue.clear();
    _head = 0;
  }

 protected:
  void OnDispose() override {
    Stage<T, T>::OnDispose();
    _queue.clear();
    _head = 0;
  }

 private:
  // Frame times are sums of float steps; a whisker of slack keeps a 1 s delay from
  // slipping a frame.
  static constexpr double kTolerance = 1e-6;

  struct Item {
    double due;
    std::optional<T> value;  // none: the completion
  };

  double Now(const TimeState& time) const {
    switch (_mode) {
      case DelayMode::Frames:
        return static_cast<double>(time.frameCount);
      case DelayMode::GameTime:
        return time.time;
      default:
        return time.unscaledTime;
    }
  }

  void Enqueue(std::optional<T> value) {
    Engine* engine = Engine::Current();
    if (!engine) {
      Log::Error("rx: a delayed value was dropped because no engine is running to deliver it");
      return;
    }
    _queue.push_back(Item{Now(engine->Time()) + _amount, std::move(value)});
    if (!_scheduled) {
      _scheduled = true;
      std::shared_ptr<DisposableBase> self = this->shared_from_this();
      engine->Service<RxScheduler>().Schedule(
          std::shared_ptr<Scheduled>(self, static_cast<Scheduled*>(this)));
    }
  }

  DelayMode _mode;
  double _amount;
  std::vector<Item> _queue;
  size_t _head = 0;
  bool _scheduled = false;
};

}  // namespace detail

template <class T>
class Observable : public detail::Operators<Observable<T>, T> {
 public:
  using SubscribeFn = std::function<Disposable(const std::shared_ptr<Observer<T>>&)>;

  // A default stream never emits.
  Observable() = default;
  explicit Observable(SubscribeFn subscribe)
      : _subscribe(std::make_shared<const SubscribeFn>(std::move(subscribe))) {}

  using detail::Operators<Observable<T>, T>::Subscribe;
  Disposable Subscribe(std::shared_ptr<Observer<T>> observer) const {
    if (!observer || !_subscribe) return Disposable();
    return (*_subscribe)(observer);
  }
  const Observable& AsObservable() const { return *this; }

  // One value, then the completion, at subscription.
  static Observable Return(T value) {
    return Observable([value = std::move(value)](const std::shared_ptr<Observer<T>>& o) {
      o->OnNext(value);
      o->OnCompleted();
      return Disposable();
    });
  }
  static Observable Empty() {
    return Observable([](const std::shared_ptr<Observer<T>>& o) {
      o->OnCompleted();
      return Disposable();
    });
  }
  static Observable Never() { return Observable(); }

 private:
  std::shared_ptr<const SubscribeFn> _subscribe;
};

// ---------------------------------------------------------------- operator definitions

namespace detail {

template <class Self, class T>
Observable<T> Operators<Self, T>::Take(int count) const {
  Observable<T> source = self().AsObservable();
  return Observable<T>([source, count](const std::shared_ptr<Observer<T>>& down) {
    if (count <= 0) {
      down->OnCompleted();
      return Disposable();
    }
    return Attach<T>(source, std::make_shared<TakeStage<T>>(down, count));
  });
}

template <class Self, class T>
Observable<T> Operators<Self, T>::Skip(int count) const {
  Observable<T> source = self().AsObservable();
  return Observable<T>([source, count](const std::shared_ptr<Observer<T>>& down) {
    return Attach<T>(source, std::make_shared<SkipStage<T>>(down, count));
  });
}

template <class Self, class T>
template <class P>
Observable<T> Operators<Self, T>::Where(P predicate) const {
  Observable<T> source = self().AsObservable();
  return Observable<T>([source, predicate](const std::shared_ptr<Observer<T>>& down) {
    return Attach<T>(source, std::make_shared<WhereStage<T, P>>(down, predicate));
  });
}

template <class Self, class T>
template <class F>
Observable<std::decay_t<std::invoke_result_t<F&, const T&>>> Operators<Self, T>::Select(
    F selector) const {
  using R = std::decay_t<std::invoke_result_t<F&, const T&>>;
  Observable<T> source = self().AsObservable();
  return Observable<R>([source, selector](const std::shared_ptr<Observer<R>>& down) {
    return Attach<T>(source, std::make_shared<SelectStage<T, R, F>>(down, selector));
  });
}

template <class Self, class T>
Observable<Pair<T>> Operators<Self, T>::Pairwise() const {
  Observable<T> source = self().AsObservable();
  return Observable<Pair<T>>([source](const std::shared_ptr<Observer<Pair<T>>>& down) {
    return Attach<T>(source, std::make_shared<PairwiseStage<T>>(down));
  });
}

template <class Self, class T>
Observable<Unit> Operators<Self, T>::AsUnitObservable() const {
  return Select([](const T&) { return Unit{}; });
}

template <class Self, class T>
Observable<T> Operators<Self, T>::DelayFrame(int frames) const {
  Observable<T> source = self().AsObservable();
  const double amount = frames > 0 ? frames : 0;
  return Observable<T>([source, amount](const std::shared_ptr<Observer<T>>& down) {
    return Attach<T>(source, std::make_shared<DelayStage<T>>(down, DelayMode::Frames, amount));
  });
}

template <class Self, class T>
Observable<T> Operators<Self, T>::Delay(double seconds, TimeKind kind) const {
  Observable<T> source = self().AsObservable();
  const double amount = seconds > 0 ? seconds : 0;
  const DelayMode mode = kind == TimeKind::Game ? DelayMode::GameTime : DelayMode::RealTime;
  return Observable<T>([source, amount, mode](const std::shared_ptr<Observer<T>>& down) {
    return Attach<T>(source, std::make_shared<DelayStage<T>>(down, mode, amount));
  });
}

}  // namespace detail

// Every value of every source, as they come; completes when all sources have.
template <class T>
Observable<T> Merge(std::vector<Observable<T>> sources) {
  return Observable<T>([sources = std::move(sources)](const std::shared_ptr<Observer<T>>& down) {
    if (sources.empty()) {
      down->OnCompleted();
      return Disposable();
    }
    auto stage = std::make_shared<detail::MergeStage<T>>(down, static_cast<int>(sources.size()));
    for (const Observable<T>& s : sources) {
      if (stage->IsDisposed()) break;
      stage->AddUpstream(s.Subscribe(std::shared_ptr<Observer<T>>(stage)));
    }
    return Disposable(std::move(stage));
  });
}

template <class First, class... Rest>
auto Merge(const First& first, const Rest&... rest) -> Observable<typename First::ValueType> {
  using T = typename First::ValueType;
  return Merge(std::vector<Observable<T>>{first.AsObservable(), rest.AsObservable()...});
}

// One Unit after `seconds` on the given clock, then the completion.
inline Observable<Unit> Timer(double seconds, TimeKind kind = TimeKind::Game) {
  return Observable<Unit>::Return(Unit{}).Delay(seconds, kind);
}
// One Unit `frames` frames later, then the completion.
inline Observable<Unit> TimerFrame(int frames) {
  return Observable<Unit>::Return(Unit{}).DelayFrame(frames);
}

}  // namespace engine::rx
