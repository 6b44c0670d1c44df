#include "stage/visitor/visitor_hp.h"

#include <algorithm>
#include <limits>

#include "engine/resources/archive.h"

namespace dusk {

void VisitorHP::Serialize(engine::Archive& ar) {
  ar.Field("hpMax", hpMax);
  ar.Field("isBoss", isBoss);
}

void VisitorHP::Initialize() { _currentHP.SetValue(hpMax); }

bool VisitorHP::TakeDamage(const AttackData& attackData) {
  int damage = attackData.damage;
  if (isBoss) {
    if (!_invincibleAgainstGuid.insert(attackData.guid).second) return false;
    damage = 1;
  }
  // Wide arithmetic: an absurd authored damage must not wrap a dying visitor back to life.
  const int64_t left = static_cast<int64_t>(_currentHP.Value()) - damage;
  _currentHP.SetValue(static_cast<int>(std::clamp<int64_t>(
      left, std::numeric_limits<int32_t>::min(), std::numeric_limits<int32_t>::max())));
  return true;
}

void VisitorHP::SetInvincibleFor(float seconds) {
  _invincibleRoutine.Stop();
  if (!gameObject().ActiveInHierarchy()) return;  // a routine cannot run on a hidden object
  _invincibleRoutine = engine::StartRoutine(*this, Invincible(seconds));
}

engine::Routine VisitorHP::Invincible(float seconds) {
  _isInvincible = true;
  co_await engine::WaitForSeconds(seconds);
  _isInvincible = false;
}

void VisitorHP::OnDisable() {
  // Deactivating the object stops the routine before it could clear the flag; a visitor
  // that is shown again must not stay untouchable for good.
  if (_isInvincible) {
    _invincibleRoutine.Stop();
    _isInvincible = false;
  }
}

}  // namespace dusk
