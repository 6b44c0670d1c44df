#pragma once
// A hearth on the wall that breathes fire over the room in front of it. Once it has wound
// up, a burst of fire lasts `attackDuration` seconds and scorches everyone in reach every
// 0.2 seconds; the whole burst is one attack, so a boss feels it once while ordinary
// visitors burn at every puff.
#include <cstdint>

#include "engine/core/handle.h"
#include "stage/monster/monster_kind.h"

namespace engine {
class Archive;
namespace render {
class ParticleSystem;
}
}  // namespace engine

namespace dusk {

class Monster_Fireplace final : public MonsterKind {
 public:
  // Seconds between two puffs of one burst.
  static constexpr float ATTACK_TIMING = 0.2f;

  void Serialize(engine::Archive& ar);

  // For tests and tools.
  bool IsInStandBy() const;
  bool IsAttacking() const;
  bool IsInCooldown() const;
  float AttackDuration() const { return attackDuration; }
  engine::render::ParticleSystem* FireParticle() const { return fireParticle.Get(); }
  // Puffs over the hearth's life.
  int PuffCount() const { return _puffs; }

 protected:
  void OnInitialize() override;

 private:
  class Attack_Fireplace final : public FixedUpdateState<Monster_Fireplace> {
   public:
    using FixedUpdateState::FixedUpdateState;
    void OnEnter() override;
    void OnFixedUpdate() override;
    void OnExit() override;

   private:
    // Burst time is counted up from the entry and compared with the puff times, so that
    // steps that do not divide 0.2 evenly never add up to a lost puff: a burst of one
    // second puffs five times on any step length.
    float _elapsed = 0;
    float _nextPuff = 0;
    int32_t _attackId = 0;
  };

  void Puff(int32_t attackId);
  bool IsIn(const State* state) const;

  float attackDuration = 1;
  engine::Handle<engine::render::ParticleSystem> fireParticle;

  int _puffs = 0;
  AttackCycle _cycle;
  Attack_Fireplace _attack{*this};
};

}  // namespace dusk
