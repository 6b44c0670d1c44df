#pragma once
// Watching eyes on the wall: they glow while they wind up, then sweep two fans of beams over
// the room and burn everyone in reach at once. The beams are only the look of it: whoever is
// in reach burns, with one attack for all of them. A higher card level shortens the wind-up
// as well as the rest.
#include <cstdint>
#include <memory>
#include <vector>

#include "engine/core/handle.h"
#include "engine/resources/template_ref.h"
#include "engine/routine/routine.h"
#include "stage/monster/monster_kind.h"

namespace engine {
class Archive;
}

namespace dusk {

class Monster_Laser final : public MonsterKind, public ISimpleAttacker {
 public:
  // How long the beams and the eye light stay after a sweep.
  static constexpr float BEAM_TIME = 0.5f;
  // The turn of each fan's beams about the vertical, in degrees; the left fan turns the
  // other way.
  static constexpr float FAN_ANGLES[3] = {0, 15, 30};

  void Attack() override;
  void Serialize(engine::Archive& ar);

  // For tests and tools.
  bool IsInStandBy() const;
  bool IsPreparing() const;
  bool IsAttacking() const;
  bool IsInCooldown() const;
  float PrepareTimer() const { return _prepare.Timer(); }
  engine::GameObject* Beams() const { return laserParentObject.Get(); }
  engine::GameObject* EyeLight() const { return eyeLightParentObject.Get(); }
  // The beams made under the two fans, left ones first.
  const std::vector<engine::Handle<engine::GameObject>>& BeamObjects() const { return _beams; }
  int Sweeps() const { return _sweeps; }

 protected:
  void OnInitialize() override;

 private:
  // The wind-up, shortened by the card level, with the eyes lit.
  class Prepare_Laser final : public FixedUpdateState<Monster_Laser> {
   public:
    using FixedUpdateState::FixedUpdateState;
    void OnEnter() override;
    void OnFixedUpdate() override;
    float Timer() const { return _timer; }

   private:
    float _timer = 0;
  };

  void MakeFan(engine::GameObject* parent, float sign);
  void ShowEyeLight(bool shown);
  engine::Routine PutOutLater(int sweep);
  bool IsIn(const State* state) const;

  engine::Handle<engine::GameObject> laserParentObject;
  engine::Handle<engine::GameObject> leftLaserParent;
  engine::Handle<engine::GameObject> rightLaserParent;
  engine::Handle<engine::GameObject> eyeLightParentObject;
  engine::TemplateRef laserTemplate;

  std::vector<engine::Handle<engine::GameObject>> _beams;
  int _sweeps = 0;  // over the eyes' life; also tells a stale put-out from the latest one

  std::unique_ptr<StandBy> _standBy;
  Prepare_Laser _prepare{*this};
  std::unique_ptr<SimpleAttack> _attack;
  std::unique_ptr<Cooldown> _cooldown;
};

}  // namespace dusk
