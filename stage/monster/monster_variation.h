#pragma once
// What the Monster asks of the one kind component on its object, and what the attack state
// that hands the attack to the kind asks of it.
#include "stage/monster/monster_stats.h"

namespace dusk {

class IMonsterVariation {
 public:
  virtual ~IMonsterVariation() = default;
  // The kind's current numbers (the speed multiplier included).
  virtual const MonsterStats& Stats() const = 0;
  // Once per instance, with speedMultiplier 1.
  virtual void Initialize(const MonsterStats& stats) = 0;
  virtual void SetSpeedMultiplier(float multiplier) = 0;
  // The monster left Placing: it stands on its slot.
  virtual void OnPlaced() = 0;
  // The kind's attack machine runs only between these two.
  virtual void OnStartHunting() = 0;
  virtual void OnFinishHunting() = 0;
  // Polled by StandBy every physics step.
  virtual bool CanStartAttack() = 0;
};

// Kinds whose attack state is SimpleAttack: Attack() starts the move, and the kind raises
// FINISHED (or its own cancel event) on its attack machine when the move is over.
class ISimpleAttacker {
 public:
  virtual ~ISimpleAttacker() = default;
  virtual void Attack() = 0;
};

}  // namespace dusk
