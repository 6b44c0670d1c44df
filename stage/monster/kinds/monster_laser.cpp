/*
 * Runs a cycle of stand-by, wind-up, sweep and cooldown, each step moving on when its state
 * finishes. The wind-up lights the eyes, and Attack shows the beams and burns the victims in the
 * same call. A routine outside the machine puts beams and light out later, so they can outlast the
 * attack state; the sweep counter tells it whether it is still the latest.
 */
#include "stage/monster/kinds/monster_laser.h"

#include "engine/core/log.h"
#include "engine/resources/archive.h"
#include "engine/resources/template.h"
#include "engine/routine/routine_runner.h"
#include "stage/monster/attack_guid.h"
#include "stage/monster/attack_types.h"
#include "stage/monster/kinds/kind_support.h"

namespace dusk {

void Monster_Laser::Serialize(engine::Archive& ar) {
  ar.Field("laserParentObject", laserParentObject);
  ar.Field("leftLaserParent", leftLaserParent);
  ar.Field("rightLaserParent", rightLaserParent);
  ar.Field("eyeLightParentObject", eyeLightParentObject);
  ar.Field("laserTemplate", laserTemplate);
  ar.Field("victimScanner", victimScanner);
}

void Monster_Laser::OnInitialize() {
  if (engine::GameObject* beams = laserParentObject.Get()) beams->SetActive(false);
  ShowEyeLight(false);
  if (!laserTemplate.Get())
    engine::Log::Error("[Monster_Laser] " + gameObject().Name() +
                       " has no beam template it can load; it burns without beams.");
  else {
    // The left fan is made first, which gives _beams its left-to-right order.
    MakeFan(leftLaserParent.Get(), -1);
    MakeFan(rightLaserParent.Get(), 1);
  }
  FindScanner();
  _standBy = std::make_unique<StandBy>(static_cast<IMonsterVariation&>(*this));
  _attack = std::make_unique<SimpleAttack>(static_cast<ISimpleAttacker&>(*this));
  _cooldown = std::make_unique<Cooldown>(static_cast<IMonsterVariation&>(*this));
  FixedUpdateFSM& fsm = AddAttackMachine();
  fsm.AddTransition(*_standBy, _prepare, FSM::FINISHED);
  fsm.AddTransition(_prepare, *_attack, FSM::FINISHED);
  fsm.AddTransition(*_attack, *_cooldown, FSM::FINISHED);
  fsm.AddTransition(*_cooldown, *_standBy, FSM::FINISHED);
  fsm.SetInitialState(*_standBy);
}

// The sign mirrors the fan: -1 gives turns of 0, -15 and -30 degrees, 1 gives 0, 15 and 30. The
// template must have loaded, as it is dereferenced here without a check.
void Monster_Laser::MakeFan(engine::GameObject* parent, float sign) {
  if (!parent) {
    engine::Log::Error("[Monster_Laser] " + gameObject().Name() + " lacks a fan of beams.");
    return;
  }
  const std::shared_ptr<const engine::Template> beam = laserTemplate.Get();
  for (float angle : FAN_ANGLES) {
    engine::GameObject* b = engine::Instantiate(*beam, &parent->transform());
    if (!b) continue;
    b->transform().SetLocalPosition(engine::Vec3(0, 0, 0));
    b->transform().SetLocalRotation(
        glm::angleAxis(glm::radians(sign * angle), engine::Vec3(0, 1, 0)));
    _beams.push_back(b->GetHandle());
  }
}

void Monster_Laser::ShowEyeLight(bool shown) {
  if (engine::GameObject* light = eyeLightParentObject.Get()) light->SetActive(shown);
}

void Monster_Laser::Prepare_Laser::OnEnter() {
  const MonsterStats& stats = _target.Stats();
  // A multiplier of zero or less counts as 1, which avoids dividing by zero. A delay of 2 seconds
  // at multiplier 2 winds up in 1 second. It is read on entry, so a later change waits for the
  // next wind-up.
  const float m = stats.speedMultiplier > 0 ? stats.speedMultiplier : 1.0f;
  _timer = stats.previousDelay / m;
  _target.ShowEyeLight(true);
}

void Monster_Laser::Prepare_Laser::OnFixedUpdate() {
  _timer -= kinds::StepLength();
  if (_timer < 0) Finish();
}

void Monster_Laser::Attack() {
  if (engine::GameObject* beams = laserParentObject.Get()) beams->SetActive(true);
  ++_sweeps;
  if (VictimScanner* scanner = Scanner()) {
    // A copy: the burnt leave the scanner's list as they die.
    const std::vector<VictimRef> victims = scanner->GetEveryTarget();
    // One attack object, with one drawn id, is shared by all victims of the sweep.
    const AttackData attack(&gameObject(), _stats.damage, MonsterAttackType::Burn,
                            DrawAttackGuid());
    for (const VictimRef& ref : victims)
      if (IVictim* v = ref.Get(); v && v->IsTargetable()) v->TakeAttack(attack);
  }
  // FINISHED is the event that leads from the attack state to the cooldown.
  RaiseAttackEvent(FSM::FINISHED);
  engine::StartRoutine(*this, PutOutLater(_sweeps));
}

// If sweep 4 starts 0.4 seconds after sweep 3, the routine of sweep 3 wakes, finds 3 is not 4 and
// leaves; sweep 4 then gets its full 0.5 seconds.
engine::Routine Monster_Laser::PutOutLater(int sweep) {
  co_await engine::WaitForSeconds(BEAM_TIME);
  // A later sweep owns the beams and the light now.
  if (sweep != _sweeps) co_return;
  if (engine::GameObject* beams = laserParentObject.Get()) beams->SetActive(false);
  // A short rest may have let the next wind-up light the eyes already.
  if (!IsPreparing()) ShowEyeLight(false);
}

bool Monster_Laser::IsIn(const State* state) const {
  const FixedUpdateFSM* fsm = AttackFsm();
  return fsm && fsm->IsRunning() && fsm->CurrentState() == state;
}
bool Monster_Laser::IsInStandBy() const { return IsIn(_standBy.get()); }
bool Monster_Laser::IsPreparing() const { return IsIn(&_prepare); }
bool Monster_Laser::IsAttacking() const { return IsIn(_attack.get()); }
bool Monster_Laser::IsInCooldown() const { return IsIn(_cooldown.get()); }

}  // namespace dusk
