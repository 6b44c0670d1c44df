/*
 * Joins an attack state, which times the attack, to a list of rolled-up bodies that can outlive
 * it. PullIn fills the list as the attack begins; Spit or OnDisable empties it. Since the bodies
 * leave on an animation event and not on the state's timer, code here must not take an ended
 * attack to mean an empty list.
 */
#pragma once
// A carpet that rolls up everyone in its reach, keeps the dead inside for a moment and spits
// them out as limp bodies.
#include <utility>
#include <vector>

#include "engine/anim/animator.h"
#include "engine/core/handle.h"
#include "engine/physics/collider.h"
#include "engine/physics/rigidbody.h"
#include "engine/rx/rx.h"
#include "engine/tween/tween.h"
#include "stage/monster/kinds/kind_support.h"
#include "stage/monster/monster_kind.h"
#include "stage/monster/victim_ref.h"

namespace engine {
class Archive;
}

namespace dusk {

class Monster_Carpet final : public MonsterKind {
 public:
  static constexpr const char* PARAM_ATTACK_SPEED = "attackSpeed";
  static constexpr const char* TRIGGER_APPEAR = "Appear";
  static constexpr const char* TRIGGER_ATTACK = "Attack";
  static constexpr const char* EVENT_SPIT = "Spit";
  // How high above the carpet the rolled-up bodies come out, and how hard they fly.
  static constexpr float SPIT_HEIGHT = 0.5f;
  static constexpr float SPIT_FORCE = 2000.0f;
  // Largest sideways share of SPIT_FORCE along x and along z, drawn separately for each body.
  static constexpr float SPIT_SPREAD = 0.2f;

  void OnPlaced() override;
  void OnDisable() override;
  void Serialize(engine::Archive& ar);

  // For tests and tools.
  bool IsInStandBy() const;
  bool IsAttacking() const;
  bool IsInCooldown() const;
  // The attack state's time left.
  float AttackTimeLeft() const { return _attack.TimeLeft(); }
  // A multiple of victimLocateTime until OnInitialize has run, seconds afterwards.
  float CarpetUnfoldPrevDelay() const { return carpetUnfoldPrevDelay; }
  size_t KilledVictimCount() const { return _killedVictims.size(); }
  void Spit();

 protected:
  void OnInitialize() override;
  void OnSpeedMultiplierChanged(float multiplier) override;

 private:
  class Attack_Carpet final : public FixedUpdateState<Monster_Carpet> {
   public:
    using FixedUpdateState::FixedUpdateState;
    void OnEnter() override;
    void OnFixedUpdate() override;
    float TimeLeft() const { return _timer; }

   private:
    // Seconds left, set on entry and counted down by fixed steps; the state finishes at zero or
    // below.
    float _timer = 0;
  };
  // What is needed to give a body back as it was: its scale and limb poses from before the
  // roll-up, and the tweens that must be stopped before it is released.
  struct KilledVictim {
    struct Bone {
      engine::Handle<engine::Rigidbody> body;
      engine::Vec3 localPosition{0};
      engine::Quat localRotation{1, 0, 0, 0};
    };
    VictimRef victim;
    float scaleX = 1;
    std::vector<Bone> bones;
    engine::Tween shrink;
    engine::Tween move;
  };

  void PullIn(const VictimRef& victim);
  void EnableAura();
  bool IsIn(const State* state) const;

  engine::Handle<engine::Animator> animator;
  engine::Handle<MonsterAnimationCallback> carpetAnimationCallback;
  engine::Handle<engine::GameObject> CarpetBone3;
  // Resting place relative to CarpetBone3, taken up once the pull-in move completes.
  engine::Vec3 victimOffset{-0.5f, -1.0f, 0.5f};
  float victimLocateTime = 0.2f;
  float carpetUnfoldPrevDelay = 1.1f;
  float attackAnimationLength = 2.667f;
  engine::Handle<engine::BoxCollider> auraTrigger;
  std::vector<int> throwSFXIds;

  std::vector<KilledVictim> _killedVictims;
  // Set once carpetUnfoldPrevDelay has been turned into seconds.
  bool _unfoldDelayScaled = false;

  AttackCycle _cycle;
  Attack_Carpet _attack{*this};
};

}  // namespace dusk
