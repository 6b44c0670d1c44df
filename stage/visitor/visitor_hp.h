#pragma once
// A visitor's hit points. Ordinary visitors lose an attack's damage on every hit; a boss
// loses exactly one point per attack identifier, so a swing or a burst that hits it several
// times counts once, and a heavy blow is no worse than a light one.
#include <cstdint>
#include <unordered_set>

#include "engine/core/object.h"
#include "engine/routine/routine_runner.h"
#include "engine/rx/rx.h"
#include "stage/monster/attack_types.h"

namespace engine {
class Archive;
}

namespace dusk {

class VisitorHP final : public engine::Component {
 public:
  VisitorHP() = default;

  engine::rx::ReadOnlyReactiveProperty<int> CurrentHP() const { return _currentHP; }
  int Current() const { return _currentHP.Value(); }
  int HPMax() const { return hpMax; }
  bool IsBossVisitor() const { return isBoss; }

  // Back to full health.
  void Initialize();
  // Whether the attack took anything; it may take the points below 0.
  bool TakeDamage(const AttackData& attackData);
  bool IsDead() const { return _currentHP.Value() <= 0; }
  bool IsInvincible() const { return _isInvincible; }
  // All attacks are refused for `seconds` of game time. A later call replaces the time left.
  void SetInvincibleFor(float seconds);
  void SetHP(int value) { _currentHP.SetValue(value); }

  void Awake() override { Initialize(); }
  // The invincibility routine stops with the object; so does the invincibility.
  void OnDisable() override;

  void Serialize(engine::Archive& ar);

 private:
  engine::Routine Invincible(float seconds);

  int hpMax = 1;
  bool isBoss = false;
  engine::rx::ReactiveProperty<int> _currentHP{0};
  bool _isInvincible = false;
  std::unordered_set<int32_t> _invincibleAgainstGuid;
  engine::RoutineHandle _invincibleRoutine;
};

}  // namespace dusk
