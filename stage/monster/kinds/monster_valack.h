#pragma once
// A haunted painting: its portrait turns to a scream while it winds up, then its ghost
// lunges out into the room and back, hitting whatever it passes through on the way out and
// again on the way back. The lunge is stepped with physics, so the ghost's volume meets the
// visitors where it is drawn.
#include <memory>

#include "engine/core/handle.h"
#include "engine/core/math.h"
#include "engine/tween/curve.h"
#include "stage/monster/monster_kind.h"
#include "stage/monster/monster_weapon.h"

namespace engine {
class Archive;
}

namespace dusk {

class Monster_Valack final : public MonsterKind, public ISimpleAttacker {
 public:
  void OnPlaced() override;
  void Attack() override;
  void FixedUpdate() override;
  void Serialize(engine::Archive& ar);

  // For tests and tools.
  bool IsInStandBy() const;
  bool IsPreparing() const;
  bool IsAttacking() const;
  bool IsInCooldown() const;
  bool IsLunging() const { return _lunge != Lunge::None; }
  MonsterWeapon* Ghost() const { return ghost.Get(); }
  engine::GameObject* PictureIdle() const { return pictureIdle.Get(); }
  engine::GameObject* PictureAttack() const { return pictureAttack.Get(); }
  engine::GameObject* DestPos() const { return destPos.Get(); }

 protected:
  void OnInitialize() override;

 private:
  // The wind-up of the plain cycle, with the screaming portrait shown.
  class Prepare_Valack final : public FixedUpdateState<Monster_Valack> {
   public:
    using FixedUpdateState::FixedUpdateState;
    void OnEnter() override;
    void OnFixedUpdate() override;

   private:
    float _timer = 0;
  };

  enum class Lunge { None, Forward, Wait, Back };

  void ShowPicture(bool attacking);
  void EndLunge();
  void StepLunge(float dt);
  bool IsIn(const State* state) const;

  engine::Handle<engine::GameObject> pictureIdle;
  engine::Handle<engine::GameObject> pictureAttack;
  engine::Handle<MonsterWeapon> ghost;
  engine::Handle<engine::GameObject> destPos;
  float moveForwardTime = 0.4f;
  float moveBackTime = 0.5f;
  float forwardWaitTime = 0.2f;
  engine::AnimationCurve moveForwardEase = engine::AnimationCurve::Linear();
  engine::AnimationCurve moveBackEase = engine::AnimationCurve::Linear();

  Lunge _lunge = Lunge::None;
  float _lungeTime = 0;
  float _lungeSpeed = 1;  // the multiplier the lunge started with
  engine::Vec3 _ghostHome{0, 0, 0};
  engine::Vec3 _ghostHomeLocal{0, 0, 0};
  engine::Vec3 _ghostDest{0, 0, 0};

  std::unique_ptr<StandBy> _standBy;
  std::unique_ptr<Prepare_Valack> _prepare{std::make_unique<Prepare_Valack>(*this)};
  std::unique_ptr<SimpleAttack> _attack;
  std::unique_ptr<Cooldown> _cooldown;
};

}  // namespace dusk
