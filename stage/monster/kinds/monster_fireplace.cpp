/*
 * Burns victims in reach at a steady beat while the attack state lasts. The state adds up fixed
 * steps, calls Puff whenever the next beat is due and finishes once the duration has passed. It
 * draws one attack identifier on entry and hands it to each Puff, which makes the burst a single
 * attack.
 */
#include "stage/monster/kinds/monster_fireplace.h"

#include <vector>

#include "engine/core/log.h"
#include "engine/render/particles.h"
#include "engine/resources/archive.h"
#include "stage/monster/attack_guid.h"
#include "stage/monster/attack_types.h"
#include "stage/monster/kinds/kind_support.h"

namespace dusk {

namespace {
// Far below a step, far above float rounding of a few dozen steps.
constexpr float kTimeSlack = 1e-4f;
}  // namespace

void Monster_Fireplace::Serialize(engine::Archive& ar) {
  ar.Field("attackDuration", attackDuration);
  ar.Field("fireParticle", fireParticle);
  ar.Field("victimScanner", victimScanner);
}

void Monster_Fireplace::OnInitialize() {
  FindScanner();
  if (attackDuration < 0) {
    engine::Log::Warning("[Monster_Fireplace] " + gameObject().Name() +
                         ": attackDuration below 0; its bursts end at once.");
    // With zero the first step already exceeds the limit, so the burst finishes without a puff.
    attackDuration = 0;
  }
  if (engine::render::ParticleSystem* fire = fireParticle.Get()) fire->Stop(true);
  _cycle.Build(AddAttackMachine(), *this, _attack);
}

void Monster_Fireplace::Attack_Fireplace::OnEnter() {
  _elapsed = 0;
  _nextPuff = ATTACK_TIMING;
  _attackId = DrawAttackGuid();
  if (engine::render::ParticleSystem* fire = _target.fireParticle.Get()) fire->Play();
}

void Monster_Fireplace::Attack_Fireplace::OnFixedUpdate() {
  _elapsed += kinds::StepLength();
  // The slack lets a puff due exactly at the end happen. With a duration of 1 and steps of 0.02,
  // the fifth puff falls at 1.0, which is not above 1.0001; the next step finishes.
  if (_elapsed > _target.attackDuration + kTimeSlack) {
    Finish();
    return;
  }
  if (_elapsed + kTimeSlack >= _nextPuff) {
    // Advanced from the planned time, not the actual one, so lateness does not pile up: with steps
    // of 0.03 the first puff comes at 0.21 and the second is still due at 0.4.
    _nextPuff += ATTACK_TIMING;
    _target.Puff(_attackId);
  }
}

void Monster_Fireplace::Attack_Fireplace::OnExit() {
  // Done on exit and not beside Finish, so leaving the state for another reason also stops the
  // fire.
  if (engine::render::ParticleSystem* fire = _target.fireParticle.Get()) fire->Stop();
}

void Monster_Fireplace::Puff(int32_t attackId) {
  // Counted before the scanner is looked up, so a puff that reaches nobody counts too.
  ++_puffs;
  VictimScanner* scanner = Scanner();
  if (!scanner) return;
  // A copy: a victim that burns to death leaves the scanner's list while we walk it.
  const std::vector<VictimRef> victims = scanner->GetEveryTarget();
  for (const VictimRef& ref : victims)
    if (IVictim* v = ref.Get(); v && v->IsTargetable())
      v->TakeAttack(AttackData(&gameObject(), _stats.damage, MonsterAttackType::Burn, attackId));
}

bool Monster_Fireplace::IsIn(const State* state) const {
  const FixedUpdateFSM* fsm = AttackFsm();
  return fsm && fsm->IsRunning() && fsm->CurrentState() == state;
}
bool Monster_Fireplace::IsInStandBy() const { return IsIn(_cycle.standBy.get()); }
bool Monster_Fireplace::IsAttacking() const { return IsIn(&_attack); }
bool Monster_Fireplace::IsInCooldown() const { return IsIn(_cycle.cooldown.get()); }

}  // namespace dusk
