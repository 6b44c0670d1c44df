#pragma once
// A suit of armour whose swords fly out on their own. Each free sword is given the best
// victim in the armour's reach that no other sword of it is after; the sword rises high
// above that victim, turns, drops on it and cuts it in two, and stays stuck where it struck
// for its rest. A victim that survives and is still in reach is struck again; otherwise the
// sword is free for another. Swords keep their own machines running between hunts: with the
// hunt over they let go of their victims and stay where they are.
#include <cstdint>
#include <memory>
#include <vector>

#include "engine/core/handle.h"
#include "engine/core/math.h"
#include "engine/rx/rx.h"
#include "engine/tween/tween.h"
#include "framework/fsm.h"
#include "stage/monster/monster_kind.h"
#include "stage/monster/monster_stats.h"
#include "stage/monster/victim_ref.h"

namespace engine {
class Archive;
}

namespace dusk {

class Monster_MedievalArmor;

class MedievalArmorSword final : public engine::Component {
 public:
  static constexpr int START_SEEK = 1;
  static constexpr int CANCEL = 2;
  // Height above its victim the sword rises to before it drops.
  static constexpr float SEEK_HEIGHT = 10;
  static constexpr float SEEK_ARRIVED = 0.5f;
  // Shares of the way moved or turned each physics step.
  static constexpr float SEEK_MOVE = 0.3f;
  static constexpr float SEEK_TURN = 0.2f;
  static constexpr float DROP_FOLLOW = 0.3f;
  static constexpr float DROP_TIME = 0.3f;

  // Raised with the victim the sword lets go of.
  engine::rx::Observable<VictimRef> OnLockOnFreed() const { return _onLockOnFreed.AsObservable(); }

  // Once, by its armour: the sword's machine starts (idle) and keeps running.
  void Initialize(Monster_MedievalArmor& armor, const MonsterStats& stats);
  void SetSpeedMultiplier(float multiplier);
  // Sends the sword after a victim.
  void Attack(IVictim& victim);
  // The hunt is over: it lets go of its victim.
  void FinishHunting();
  bool IsFree() const;
  bool IsTargetAvailable() const;
  void FreeTarget();
  void RotateToTargetRotation();

  // For tests and tools.
  bool IsSeeking() const;
  bool IsDropping() const;
  bool IsStuck() const;
  IVictim* LockedOnTarget() const { return lockedOnTarget.Get(); }
  const MonsterStats& Stats() const { return stats; }
  int Strikes() const { return _strikes; }

  void OnEnable() override;
  void Serialize(engine::Archive& ar);

 private:
  class Idle_ArmorSword final : public FixedUpdateState<MedievalArmorSword> {
   public:
    using FixedUpdateState::FixedUpdateState;
  };
  class Seek_ArmorSword final : public FixedUpdateState<MedievalArmorSword> {
   public:
    using FixedUpdateState::FixedUpdateState;
    void OnEnter() override;
    void OnFixedUpdate() override;
  };
  class Attack_ArmorSword final : public FixedUpdateState<MedievalArmorSword> {
   public:
    using FixedUpdateState::FixedUpdateState;
    void OnEnter() override;
    void OnExit() override;

   private:
    engine::Tween _tween;
  };
  class Stuck_ArmorSword final : public FixedUpdateState<MedievalArmorSword> {
   public:
    using FixedUpdateState::FixedUpdateState;
    void OnEnter() override;
    void OnFixedUpdate() override;

   private:
    float _timer = 0;
  };

  float SpeedMultiplier() const;
  void Strike();
  bool IsIn(const State* state) const;

  engine::rx::Subject<VictimRef> _onLockOnFreed;
  engine::Handle<engine::Component> parentMonster;
  MonsterStats stats;
  VictimRef lockedOnTarget;
  engine::Quat targetRotation{1, 0, 0, 0};
  engine::Handle<FixedUpdateFSM> _fsm;
  int _strikes = 0;

  Idle_ArmorSword _idle{*this};
  Seek_ArmorSword _seek{*this};
  Attack_ArmorSword _attack{*this};
  Stuck_ArmorSword _stuck{*this};
};

class Monster_MedievalArmor final : public MonsterKind {
 public:
  // Each sword finds its own victim; the armour itself is always ready.
  bool CanStartAttack() override { return true; }
  void OnStartHunting() override;
  void OnFinishHunting() override;
  void FixedUpdate() override;
  void Serialize(engine::Archive& ar);

  bool IsTargetInRange(const IVictim* victim) const;

  // For tests and tools.
  bool IsHunting() const { return _isHunting; }
  const std::vector<engine::Handle<MedievalArmorSword>>& Swords() const { return swords; }
  bool IsTargeted(const IVictim* victim) const;

 protected:
  void OnInitialize() override;
  void OnSpeedMultiplierChanged(float multiplier) override;

 private:
  void Untarget(const VictimRef& victim);

  std::vector<engine::Handle<MedievalArmorSword>> swords;
  std::vector<VictimRef> _targetedVictims;
  bool _isHunting = false;
};

}  // namespace dusk
