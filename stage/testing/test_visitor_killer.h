#pragma once
// TEST HOOK. Attacks every visitor that runs inside its box, in place of the monsters that
// later work brings, so a test house can lose some visitors and clear waves without a
// player. It attacks as a monster would, through IVictim::TakeAttack, one attack per visitor
// per physics step, each with an identifier of its own (a boss loses one hit point a step).
// The attack type moves on after every kill, Hit, Abduct, Burn, Stab, Cut and round again,
// so every way of dying shows; a Cut kill also cuts the body, as a cutting monster does.
// Never part of a real house.
#include <cstdint>
#include <vector>

#include "engine/core/math.h"
#include "engine/core/object.h"
#include "engine/resources/archive.h"
#include "stage/monster/attack_types.h"

namespace dusk {

class Visitor;

class TestVisitorKiller final : public engine::Component {
 public:
  void FixedUpdate() override;

  // The box, in the killer's own space.
  bool Contains(const engine::Vec3& worldPoint) const;
  int KillCount() const { return _killCount; }
  // Of each attack type, how many visitors this hook killed.
  int KillCount(MonsterAttackType type) const { return _killsByType[static_cast<size_t>(type)]; }
  // The type of the next attack.
  MonsterAttackType NextAttackType() const { return _nextType; }

  void Serialize(engine::Archive& ar) {
    ar.Field("center", _center);
    ar.Field("halfExtents", _halfExtents);
    ar.Field("damage", _damage);
  }

 private:
  static constexpr size_t kAttackTypes = 5;

  engine::Vec3 _center{0, 0, 0};
  engine::Vec3 _halfExtents{0.5f, 0.5f, 0.5f};
  int32_t _damage = 1;
  int _killCount = 0;
  int _killsByType[kAttackTypes] = {};
  MonsterAttackType _nextType = MonsterAttackType::Hit;
  int32_t _nextGuid = 1;
  std::vector<Visitor*> _candidates;
};

}  // namespace dusk
