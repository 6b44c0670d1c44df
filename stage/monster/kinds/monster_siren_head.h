#pragma once
// A tall pole-headed figure that turns towards its victim and shouts a sound wave along the
// ground at it. The wave bursts by the victim and throws everyone near it; the figure shouts
// again only once its last wave has burst, so a cooldown that ends first leaves it waiting.
#include <memory>

#include "engine/anim/animator.h"
#include "engine/core/handle.h"
#include "engine/core/math.h"
#include "engine/resources/template_ref.h"
#include "stage/monster/monster_kind.h"

namespace engine {
class Archive;
}

namespace dusk {

class Monster_SirenHead final : public MonsterKind, public ISimpleAttacker {
 public:
  static constexpr int ATTACK_CANCEL = 1;
  static constexpr const char* TRIGGER_ATTACK = "attack";
  static constexpr int WAVE_POOL_SIZE = 10;
  // Share of the way the figure turns towards its look point each frame.
  static constexpr float TURN_PER_FRAME = 0.1f;

  bool CanStartAttack() override;
  void OnPlaced() override;
  void OnStartHunting() override;
  void OnFinishHunting() override;
  void Attack() override;
  void Update() override;
  void Serialize(engine::Archive& ar);

  // For tests and tools.
  bool IsInStandBy() const;
  bool IsPreparing() const;
  bool IsAttacking() const;
  bool IsInCooldown() const;
  bool NextAttackReady() const { return _nextAttackReady; }
  int WavesFired() const { return _wavesFired; }
  const engine::Vec3& LookAtPosition() const { return _targetLookAtPosition; }
  engine::GameObject* RendererTransform() const { return rendererTransform.Get(); }
  const engine::TemplateRef& WaveTemplate() const { return bulletTemplate; }

 protected:
  void OnInitialize() override;

 private:
  // The plain wind-up, keeping an eye on the victim while it lasts.
  class Prepare_SirenHead final : public FixedUpdateState<Monster_SirenHead> {
   public:
    using FixedUpdateState::FixedUpdateState;
    void OnEnter() override;
    void OnFixedUpdate() override;

   private:
    float _timer = 0;
  };

  void LookAtVictim(IVictim& victim);
  bool IsIn(const State* state) const;

  engine::Handle<engine::GameObject> muzzlePoint;
  engine::Handle<engine::Animator> animator;
  engine::TemplateRef bulletTemplate;
  engine::Handle<engine::GameObject> rendererTransform;

  bool _nextAttackReady = true;
  engine::Vec3 _targetLookAtPosition{0, 0, 0};
  bool _isHunting = false;
  int _wavesFired = 0;  // over the figure's life

  std::unique_ptr<StandBy> _standBy;
  Prepare_SirenHead _prepare{*this};
  std::unique_ptr<SimpleAttack> _attack;
  std::unique_ptr<Cooldown> _cooldown;
};

}  // namespace dusk
