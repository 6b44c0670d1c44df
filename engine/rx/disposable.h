#pragma once
// Subscriptions and the lists that end them together.
//
// A Disposable is a shared handle: copies name the same subscription, Dispose() through any
// of them ends it once, and dropping every handle does NOT end it. That last point is what
// lets game code subscribe for a first emission and forget the handle; anything that must
// stop when its owner goes is tied to the owner with AddTo.
#include <cstddef>
#include <functional>
#include <memory>
#include <vector>

namespace engine {
class Component;
class GameObject;
}  // namespace engine

namespace engine::rx {

// What a Disposable ends. Subclasses do their own clean-up in OnDispose.
class DisposableBase : public std::enable_shared_from_this<DisposableBase> {
 public:
  DisposableBase() = default;
  // A subscription freed without being disposed (its stream let go of it) still lets its
  // owners know, so they hold no callbacks for it.
  virtual ~DisposableBase();
  DisposableBase(const DisposableBase&) = delete;
  DisposableBase& operator=(const DisposableBase&) = delete;

  void Dispose();
  bool IsDisposed() const { return _disposed; }
  // Whether this holds the observer it was subscribed with (a stream's own subscription
  // record, an operator stage). Those who subscribed must then link to it weakly, or the
  // two would keep each other alive forever.
  virtual bool HoldsObserver() const { return false; }

  // Runs once when this is disposed, whoever disposes it (an owner, the stream completing,
  // an operator that has what it wanted), or when it is freed undisposed. Runs at once when
  // already disposed.
  void AddDisposeHook(std::function<void()> hook);

 protected:
  virtual void OnDispose() {}

 private:
  bool _disposed = false;
  std::function<void()> _hook;
};

class Disposable {
 public:
  // An empty handle counts as already disposed.
  Disposable() = default;
  explicit Disposable(std::shared_ptr<DisposableBase> impl) : _impl(std::move(impl)) {}

  // A disposable that runs `fn` once on disposal.
  static Disposable Create(std::function<void()> fn);

  void Dispose() const {
    if (_impl) _impl->Dispose();
  }
  bool IsDisposed() const { return !_impl || _impl->IsDisposed(); }
  const std::shared_ptr<DisposableBase>& Impl() const { return _impl; }

 private:
  std::shared_ptr<DisposableBase> _impl;
};

// A list of subscriptions that end together: services keep one and clear it when they stop.
// Destroying the list disposes what it holds.
class CompositeDisposable {
 public:
  CompositeDisposable() = default;
  ~CompositeDisposable() { Dispose(); }
  CompositeDisposable(const CompositeDisposable&) = delete;
  CompositeDisposable& operator=(const CompositeDisposable&) = delete;

  // Once the list itself is disposed, anything added is disposed at once.
  void Add(Disposable d);
  // Disposes everything held; the list stays usable.
  void Clear();
  // Disposes everything held and everything added later.
  void Dispose();
  bool IsDisposed() const { return _disposed; }
  // Subscriptions held that have not ended yet.
  size_t Count() const;

 private:
  std::vector<Disposable> _items;
  // Subscriptions that end on their own (first emissions) are dropped from the list now and
  // then, so a long-lived service does not collect dead entries forever.
  size_t _pruneAt = 16;
  bool _disposed = false;
};

Disposable AddTo(Disposable d, CompositeDisposable& list);
// Disposed when the object is destroyed, including when its scene is unloaded. Disposing
// first removes the object's callback, so short subscriptions leave nothing behind.
Disposable AddTo(Disposable d, GameObject& obj);
// Tied to the component's object: the engine tells of object destruction only.
Disposable AddTo(Disposable d, Component& c);

}  // namespace engine::rx
