#pragma once
// Hot streams. A Subject delivers each value to its current subscribers, in the order in
// which they subscribed, before OnNext returns. Delivery is reentrant: a subscriber may
// subscribe, dispose (itself or others) or emit again on the same subject while being
// called. One who subscribes during a delivery is first called on the next value; one
// disposed during a delivery is not called again, not even later in that same delivery.
// OnNext allocates nothing.
#include <cstddef>
#include <exception>
#include <memory>
#include <type_traits>
#include <utility>
#include <vector>

#include "engine/rx/disposable.h"
#include "engine/rx/observable.h"
#include "engine/rx/observer.h"

namespace engine::rx {

namespace detail {

template <class T>
class SubjectCore {
 public:
  class Node final : public DisposableBase {
   public:
    Node(SubjectCore* core, std::shared_ptr<Observer<T>> observer)
        : _core(core), _observer(std::move(observer)) {}
    bool HoldsObserver() const override { return true; }

   protected:
    void OnDispose() override {
      if (_core) _core->Remove(*this);
    }

   private:
    friend class SubjectCore;
    SubjectCore* _core;
    std::shared_ptr<Observer<T>> _observer;
  };

  SubjectCore() = default;
  SubjectCore(const SubjectCore&) = delete;
  SubjectCore& operator=(const SubjectCore&) = delete;
  ~SubjectCore() {
    std::vector<Entry> entries = std::move(_entries);
    _entries.clear();
    for (Entry& e : entries) e.node->_core = nullptr;
    // Handles may outlive the stream; what the observers hold must not.
    for (Entry& e : entries) e.node->_observer.reset();
  }

  // `initial`, when given, is delivered to this observer alone right after it is added.
  Disposable Subscribe(std::shared_ptr<Observer<T>> observer, const T* initial = nullptr) {
    if (!observer) return Disposable();
    if (_finished) {
      if (_error)
        observer->OnError(_error);
      else
        observer->OnCompleted();
      return Disposable();
    }
    Observer<T>* raw = observer.get();
    auto node = std::make_shared<Node>(this, std::move(observer));
    _entries.push_back(Entry{raw, node});
    if (initial) {
      Delivery delivery(*this);
      raw->OnNext(*initial);
    }
    return Disposable(std::move(node));
  }

  void OnNext(const T& value) {
    if (_finished) return;
    Delivery delivery(*this);
    // Subscribers added during this delivery lie beyond n; the list never shrinks while a
    // delivery runs, so indices stay valid even when it grows and moves.
    const size_t n = _entries.size();
    for (size_t i = 0; i < n; ++i)
      if (Observer<T>* o = _entries[i].observer) o->OnNext(value);
  }

  void OnError(std::exception_ptr error) {
    if (_finished) return;
    _finished = true;
    _error = error;
    Delivery delivery(*this);
    const size_t n = _entries.size();
    for (size_t i = 0; i < n; ++i)
      if (Observer<T>* o = _entries[i].observer) o->OnError(error);
    DisposeAll();
  }

  void OnCompleted() {
    if (_finished) return;
    _finished = true;
    Delivery delivery(*this);
    const size_t n = _entries.size();
    for (size_t i = 0; i < n; ++i)
      if (Observer<T>* o = _entries[i].observer) o->OnCompleted();
    DisposeAll();
  }

  // The owner is going: subscribers are let go without being told.
  void Release() {
    if (_finished) return;
    _finished = true;
    Delivery delivery(*this);
    DisposeAll();
  }

  bool IsDelivering() const { return _depth > 0; }
  bool IsFinished() const { return _finished; }
  // An owner destroyed by one of its own subscribers hands its reference over, so the
  // stream outlives the delivery that is still walking it.
  void KeepAliveUntilDelivered(std::shared_ptr<void> owner) { _keepAlive = std::move(owner); }

  size_t ObserverCount() const {
    size_t n = 0;
    for (const Entry& e : _entries)
      if (e.observer) ++n;
    return n;
  }

 private:
  struct Entry {
    Observer<T>* observer;  // null once disposed; kept in the list until no delivery runs
    std::shared_ptr<Node> node;
  };

  class Delivery {
   public:
    explicit Delivery(SubjectCore& core) : _core(core) { ++_core._depth; }
    ~Delivery() { _core.EndDelivery(); }
    Delivery(const Delivery&) = delete;
    Delivery& operator=(const Delivery&) = delete;

   private:
    SubjectCore& _core;
  };

  void Remove(Node& node) {
    for (size_t i = 0; i < _entries.size(); ++i) {
      if (_entries[i].node.get() != &node) continue;
      _entries[i].observer = nullptr;
      if (_depth > 0) {
        // The observer may be the one running now; it goes when the delivery ends.
        _holey = true;
        return;
      }
      std::shared_ptr<Node> keep = std::move(_entries[i].node);
      _entries.erase(_entries.begin() + static_cast<std::ptrdiff_t>(i));
      // Released last: what it holds may reach back into this stream.
      std::shared_ptr<Observer<T>> observer = std::move(keep->_observer);
      return;
    }
  }

  void DisposeAll() {
    for (size_t i = 0; i < _entries.size(); ++i) {
      std::shared_ptr<Node> node = _entries[i].node;
      node->Dispose();
    }
  }

  void EndDelivery() {
    // Compaction runs with the depth still counted, so whatever the released observers do
    // to this stream is deferred in turn rather than done under our feet.
    if (_depth == 1)
      while (_holey) Compact();
    if (--_depth == 0 && _keepAlive) {
      std::shared_ptr<void> keep = std::move(_keepAlive);
      // `keep` may be the last reference to this stream: nothing may follow.
    }
  }

  void Compact() {
    _holey = false;
    std::vector<std::shared_ptr<Node>> dead;
    size_t w = 0;
    for (size_t r = 0; r < _entries.size(); ++r) {
      if (_entries[r].observer) {
        if (w != r) _entries[w] = std::move(_entries[r]);
        ++w;
      } else {
        dead.push_back(std::move(_entries[r].node));
      }
    }
    _entries.erase(_entries.begin() + static_cast<std::ptrdiff_t>(w), _entries.end());
    for (auto& node : dead) {
      std::shared_ptr<Observer<T>> observer = std::move(node->_observer);
    }
  }

  std::vector<Entry> _entries;
  int _depth = 0;
  bool _holey = false;
  bool _finished = false;
  std::exception_ptr _error;
  std::shared_ptr<void> _keepAlive;
};

}  // namespace detail

template <class T>
class Subject : public detail::Operators<Subject<T>, T> {
 public:
  Subject() : _core(std::make_shared<detail::SubjectCore<T>>()) {}
  ~Subject() {
    detail::SubjectCore<T>* core = _core.get();
    core->Release();
    if (core->IsDelivering()) core->KeepAliveUntilDelivered(std::move(_core));
  }
  Subject(const Subject&) = delete;
  Subject& operator=(const Subject&) = delete;

  void OnNext(const T& value) { _core->OnNext(value); }
  void OnNext() requires std::is_same_v<T, Unit> { _core->OnNext(Unit{}); }
  void OnError(std::exception_ptr error) { _core->OnError(std::move(error)); }
  void OnCompleted() { _core->OnCompleted(); }

  using detail::Operators<Subject<T>, T>::Subscribe;
  Disposable Subscribe(std::shared_ptr<Observer<T>> observer) const {
    return _core->Subscribe(std::move(observer));
  }
  // A view that can be subscribed to but not emitted on; it stays valid after the subject
  // is gone (and then only completes).
  Observable<T> AsObservable() const {
    return Observable<T>(
        [core = _core](const std::shared_ptr<Observer<T>>& o) { return core->Subscribe(o); });
  }

  bool HasObservers() const { return _core->ObserverCount() > 0; }
  size_t ObserverCount() const { return _core->ObserverCount(); }
  bool IsCompleted() const { return _core->IsFinished(); }

 private:
  std::shared_ptr<detail::SubjectCore<T>> _core;
};

}  // namespace engine::rx
