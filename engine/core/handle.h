#pragma once
// Weak handles. A handle never keeps its object alive; it can always be asked whether the
// object still exists. Objects and components hand them out; destruction flips the shared
// life token, so every copy learns of it at once.
#include <memory>

namespace engine {

struct LifeToken {
  bool alive = true;
};

template <class T>
class Handle {
 public:
  Handle() = default;
  Handle(std::nullptr_t) {}
  Handle(T* ptr, std::shared_ptr<const LifeToken> token) : _ptr(ptr), _token(std::move(token)) {}

  template <class U, class = std::enable_if_t<std::is_convertible_v<U*, T*>>>
  Handle(const Handle<U>& other) : _ptr(other.RawUnchecked()), _token(other.Token()) {}

  bool IsAlive() const { return _ptr && _token && _token->alive; }
  explicit operator bool() const { return IsAlive(); }
  T* Get() const { return IsAlive() ? _ptr : nullptr; }
  T* operator->() const { return Get(); }
  T& operator*() const { return *Get(); }
  void Reset() {
    _ptr = nullptr;
    _token.reset();
  }

  // Two handles are equal when they name the same object, alive or not.
  bool operator==(const Handle& o) const { return _ptr == o._ptr; }
  bool operator==(std::nullptr_t) const { return !IsAlive(); }

  T* RawUnchecked() const { return _ptr; }
  const std::shared_ptr<const LifeToken>& Token() const { return _token; }

  template <class U>
  Handle<U> Cast() const {
    return Handle<U>(dynamic_cast<U*>(Get()), _token);
  }

 private:
  T* _ptr = nullptr;
  std::shared_ptr<const LifeToken> _token;
};

}  // namespace engine
