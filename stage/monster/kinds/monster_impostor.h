#pragma once
// A figure whose tongues shoot out and stab up to `targetCount` victims at once; when its
// mouth closes, everyone it stabbed falls limp, the survivors too.
#include <utility>
#include <vector>

#include "engine/anim/animator.h"
#include "engine/core/handle.h"
#include "engine/rx/rx.h"
#include "stage/monster/kinds/kind_support.h"
#include "stage/monster/monster_kind.h"
#include "stage/monster/victim_ref.h"

namespace engine {
class Archive;
}

namespace dusk {

class Monster_Impostor final : public MonsterKind {
 public:
  static constexpr const char* PARAM_ATTACK_SPEED = "attackSpeed";
  static constexpr const char* TRIGGER_ATTACK = "attack";
  static constexpr const char* EVENT_MOUTH_CLOSED = "MouthClosed";
  // A stab takes this many hit points whatever the template's damage.
  static constexpr int STAB_DAMAGE = 1;
  // The tongue aims this far above the victim's feet, so it arcs onto the body.
  static constexpr float TONGUE_AIM_HEIGHT = 2.5f;
  static constexpr float TURN_PER_FRAME = 0.9f;

  void OnPlaced() override;
  void OnStartHunting() override;
  void OnFinishHunting() override;
  void Update() override;
  void Serialize(engine::Archive& ar);

  // For tests and tools.
  bool IsInStandBy() const;
  bool IsAttacking() const;
  bool IsInCooldown() const;
  bool IsHunting() const { return _isHunting; }
  const engine::Vec3& LookAtPosition() const { return _targetLookAtPosition; }
  size_t TonguePairCount() const { return _attack.PairCount(); }
  void OnMouthClosed();

 protected:
  void OnInitialize() override;
  void OnSpeedMultiplierChanged(float multiplier) override;

 private:
  class Attack_Impostor final : public FixedUpdateState<Monster_Impostor> {
   public:
    using FixedUpdateState::FixedUpdateState;
    void OnEnter() override;
    void OnFixedUpdate() override;
    void MouthClosed();
    size_t PairCount() const { return _pairs.size(); }

   private:
    std::vector<VictimRef> _targets;
    // Each stabbed victim with the tongue that holds it.
    std::vector<std::pair<VictimRef, engine::Handle<engine::GameObject>>> _pairs;
  };

  void LookAtVictim(IVictim& victim);
  static void AimTongue(engine::Transform& tongue, IVictim& victim);
  bool IsIn(const State* state) const;

  engine::Handle<engine::GameObject> rendererTransform;
  engine::Handle<engine::Animator> animator;
  engine::Handle<MonsterAnimationCallback> animationCallback;
  int targetCount = 1;
  std::vector<engine::Handle<engine::Animator>> tongueAnimators;

  bool _isHunting = false;
  engine::Vec3 _targetLookAtPosition{0};

  AttackCycle _cycle;
  Attack_Impostor _attack{*this};
};

}  // namespace dusk
