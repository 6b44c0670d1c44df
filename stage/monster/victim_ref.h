#pragma once
// A victim held beyond the current call. Victims are scene components that may be destroyed
// at any step; a raw pointer kept across steps could name a freed visitor, or a new one made
// at the same address. A VictimRef keeps the victim's life token with it, so "does it still
// exist" has a true answer and two refs are equal only when they name the same live object.
#include <memory>

#include "engine/core/handle.h"
#include "engine/core/object.h"
#include "stage/monster/attack_types.h"

namespace dusk {

class VictimRef {
 public:
  VictimRef() = default;
  // A victim that is no scene component (a test double made by hand) counts as existing for
  // as long as the caller keeps it.
  explicit VictimRef(IVictim* victim)
      : _victim(victim), _component(victim ? dynamic_cast<engine::Component*>(victim) : nullptr) {
    if (_component) _token = _component->GetHandle().Token();
  }

  bool Exists() const { return _victim && (!_component || (_token && _token->alive)); }
  // Null once the victim is gone.
  IVictim* Get() const { return Exists() ? _victim : nullptr; }
  IVictim* operator->() const { return Get(); }
  explicit operator bool() const { return Exists(); }
  // Exists and may be attacked now.
  bool IsTargetable() const {
    IVictim* v = Get();
    return v && v->IsTargetable();
  }
  // The pointer it was made from, alive or not: for identity only.
  IVictim* Raw() const { return _victim; }
  const std::shared_ptr<const engine::LifeToken>& Token() const { return _token; }

  bool operator==(const VictimRef& other) const {
    return _victim == other._victim && _token == other._token;
  }
  // The same object as `victim` names now (false once this one is gone).
  bool Is(const IVictim* victim) const { return victim && _victim == victim && Exists(); }

 private:
  IVictim* _victim = nullptr;
  engine::Component* _component = nullptr;
  std::shared_ptr<const engine::LifeToken> _token;
};

}  // namespace dusk
