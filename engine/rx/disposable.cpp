#include "engine/rx/disposable.h"

#include <algorithm>
#include <utility>

#include "engine/core/object.h"

namespace engine::rx {

DisposableBase::~DisposableBase() {
  if (_hook) _hook();
}

void DisposableBase::Dispose() {
  if (_disposed) return;
  _disposed = true;
  // Ending a subscription may drop the last reference to it (a stream letting go of its
  // record); it must live until its hook has run.
  std::shared_ptr<DisposableBase> keep = weak_from_this().lock();
  OnDispose();
  if (_hook) {
    std::function<void()> hook = std::move(_hook);
    _hook = nullptr;
    hook();
  }
}

void DisposableBase::AddDisposeHook(std::function<void()> hook) {
  if (!hook) return;
  if (_disposed) {
    hook();
    return;
  }
  if (!_hook) {
    _hook = std::move(hook);
    return;
  }
  _hook = [first = std::move(_hook), second = std::move(hook)] {
    first();
    second();
  };
}

namespace {

class ActionDisposable final : public DisposableBase {
 public:
  explicit ActionDisposable(std::function<void()> fn) : _fn(std::move(fn)) {}

 protected:
  void OnDispose() override {
    std::function<void()> fn = std::move(_fn);
    _fn = nullptr;
    if (fn) fn();
  }

 private:
  std::function<void()> _fn;
};

}  // namespace

Disposable Disposable::Create(std::function<void()> fn) {
  return Disposable(std::make_shared<ActionDisposable>(std::move(fn)));
}

// ---------------------------------------------------------------- CompositeDisposable

void CompositeDisposable::Add(Disposable d) {
  if (d.IsDisposed()) return;
  if (_disposed) {
    d.Dispose();
    return;
  }
  if (_items.size() >= _pruneAt) {
    std::erase_if(_items, [](const Disposable& x) { return x.IsDisposed(); });
    _pruneAt = std::max<size_t>(16, _items.size() * 2);
  }
  _items.push_back(std::move(d));
}

void CompositeDisposable::Clear() {
  // Disposal may add to or clear this list again; work on a detached copy.
  std::vector<Disposable> items = std::move(_items);
  _items.clear();
  for (const Disposable& d : items) d.Dispose();
}

void CompositeDisposable::Dispose() {
  if (_disposed) return;
  _disposed = true;
  Clear();
}

size_t CompositeDisposable::Count() const {
  size_t n = 0;
  for (const Disposable& d : _items)
    if (!d.IsDisposed()) ++n;
  return n;
}

// ---------------------------------------------------------------- AddTo

Disposable AddTo(Disposable d, CompositeDisposable& list) {
  list.Add(d);
  return d;
}

namespace {

// Objects and components both offer OnDestroyed/RemoveCallback and a weak handle.
template <class Owner>
Disposable TieToLife(Disposable d, Owner& owner) {
  if (d.IsDisposed()) return d;
  if (owner.IsDestroyed()) {
    d.Dispose();
    return d;
  }
  // The owner's callback must not keep the subscription alive: when the stream has let go
  // of it, there is nothing left to end.
  std::weak_ptr<DisposableBase> weak = d.Impl();
  int id = owner.OnDestroyed([weak] {
    if (std::shared_ptr<DisposableBase> impl = weak.lock()) impl->Dispose();
  });
  d.Impl()->AddDisposeHook([handle = owner.GetHandle(), id] {
    if (auto* live = handle.Get()) live->RemoveCallback(id);
  });
  return d;
}

}  // namespace

Disposable AddTo(Disposable d, GameObject& obj) { return TieToLife(std::move(d), obj); }

// Tied to the component itself: it may be destroyed long before its object.
Disposable AddTo(Disposable d, Component& c) { return TieToLife(std::move(d), c); }

}  // namespace engine::rx
