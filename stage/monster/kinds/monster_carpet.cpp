/*
 * Rolls victims into the carpet and throws them out again, with two clocks at work. The attack
 * state's timer, counted down in fixed steps, decides only when the attack ends; the animation's
 * Spit event decides when the bodies come out. On entering the attack each targetable victim in
 * reach is struck, and those whose TakeAttack returns true go through PullIn into _killedVictims.
 * Spit and OnDisable both empty that list, and both stop an entry's tweens before letting its body
 * go.
 */
#include "stage/monster/kinds/monster_carpet.h"

#include "engine/core/log.h"
#include "engine/core/random.h"
#include "engine/physics/physics_world.h"
#include "engine/physics/rigidbody.h"
#include "engine/resources/archive.h"
#include "engine/tween/tweens.h"
#include "framework/game_events.h"
#include "stage/monster/attack_guid.h"

namespace dusk {

// victimScanner is not declared in this class; it comes from the base, and FindScanner and Scanner
// work with it.
void Monster_Carpet::Serialize(engine::Archive& ar) {
  ar.Field("animator", animator);
  ar.Field("carpetAnimationCallback", carpetAnimationCallback);
  ar.Field("CarpetBone3", CarpetBone3);
  ar.Field("victimOffset", victimOffset);
  ar.Field("victimLocateTime", victimLocateTime);
  ar.Field("carpetUnfoldPrevDelay", carpetUnfoldPrevDelay);
  ar.Field("attackAnimationLength", attackAnimationLength);
  ar.Field("auraTrigger", auraTrigger);
  ar.Field("throwSFXIds", throwSFXIds);
  ar.Field("victimScanner", victimScanner);
}

void Monster_Carpet::OnInitialize() {
  FindScanner();
  // The unfold delay is authored as a multiple of the time a body takes to be pulled in.
  if (!_unfoldDelayScaled) {
    // With the defaults 1.1 * 0.2 gives 0.22 seconds. The flag keeps a repeated initialization
    // from scaling the result again, which would give 0.044.
    carpetUnfoldPrevDelay *= victimLocateTime;
    _unfoldDelayScaled = true;
  }
  if (MonsterAnimationCallback* callback = carpetAnimationCallback.Get()) {
    // The lambda holds a handle instead of this, so an event that arrives after the carpet is gone
    // finds null and does nothing.
    engine::Handle<engine::Component> self = GetHandle();
    engine::rx::AddTo(callback->OnEvent(EVENT_SPIT).Subscribe([self](engine::rx::Unit) {
      if (auto* carpet = static_cast<Monster_Carpet*>(self.Get())) carpet->Spit();
    }),
                      *this);
  } else {
    engine::Log::Error("[Monster_Carpet] " + gameObject().Name() +
                       " has no animation callback; the rolled-up are never spat out.");
  }
  // The stand-by and cooldown states belong to _cycle; the carpet supplies only the attack state,
  // which is a member and so must not be moved.
  _cycle.Build(AddAttackMachine(), *this, _attack);
}

void Monster_Carpet::OnSpeedMultiplierChanged(float multiplier) {
  if (engine::Animator* a = animator.Get()) a->SetFloat(PARAM_ATTACK_SPEED, multiplier);
}

void Monster_Carpet::OnPlaced() {
  if (engine::Animator* a = animator.Get()) a->SetTrigger(TRIGGER_APPEAR);
}

void Monster_Carpet::Attack_Carpet::OnEnter() {
  Monster_Carpet& carpet = _target;
  if (engine::Animator* a = carpet.animator.Get()) a->SetTrigger(TRIGGER_ATTACK);
  VictimScanner* scanner = carpet.Scanner();
  // Hits may change what is in reach: work on a copy.
  const std::vector<VictimRef> victims =
      scanner ? scanner->GetEveryTarget() : std::vector<VictimRef>();
  // With the defaults the shortened attack lasts 2.667 - 0.22 = 2.447 seconds.
  if (victims.empty()) {
    // Nobody to roll up: the carpet unfolds and lies down again, without the wait for bodies.
    _timer = carpet.attackAnimationLength - carpet.carpetUnfoldPrevDelay;
    return;
  }
  // One AttackData serves the whole loop, so everyone struck by this attack receives the same
  // identifier.
  const AttackData attack(&carpet.gameObject(), carpet._stats.damage, MonsterAttackType::Abduct,
                          DrawAttackGuid());
  for (const VictimRef& v : victims) {
    IVictim* victim = v.Get();
    // Checked again for each entry, because an earlier blow in this loop may have removed a later
    // victim or made it untargetable.
    if (!victim || !victim->IsTargetable()) continue;
    if (victim->TakeAttack(attack)) carpet.PullIn(v);
  }
  _timer = carpet.attackAnimationLength;
  carpet.EnableAura();
}

void Monster_Carpet::Attack_Carpet::OnFixedUpdate() {
  _timer -= kinds::StepLength();
  if (_timer <= 0) Finish();
}

// Records the body's shape before anything alters it, then hangs it on the carpet's bone and
// shrinks it to nothing. Without a bone the body shrinks where it stands, and Spit still finds it
// in the list.
void Monster_Carpet::PullIn(const VictimRef& v) {
  IVictim* victim = v.Get();
  if (!victim) return;
  engine::Transform& body = victim->Transform();
  KilledVictim killed;
  killed.victim = v;
  // Must be read before the shrink tween starts. Only x is kept and Spit applies it to all three
  // axes, so a body is taken to be scaled evenly.
  killed.scaleX = body.LocalScale().x;
  // The limbs hang loose while the body is rolled up; it comes out in the shape it went in.
  for (engine::Rigidbody* bone : body.gameObject().GetComponentsInChildren<engine::Rigidbody>(true))
    if (&bone->transform() != &body)
      killed.bones.push_back({bone->HandleAs<engine::Rigidbody>(),
                              bone->transform().LocalPosition(),
                              bone->transform().LocalRotation()});
  if (engine::GameObject* bone = CarpetBone3.Get()) {
    body.SetParent(&bone->transform(), true);
    // The body travels to the bone's origin and only on arrival jumps to victimOffset with no
    // rotation of its own. The callback looks the victim up again, since it may have vanished
    // during the move.
    killed.move = engine::Tweens::LocalMove(body, engine::Vec3(0), victimLocateTime)
                      .SetUpdate(engine::UpdateKind::Fixed)
                      .SetLink(gameObject())
                      .OnComplete([v, offset = victimOffset] {
                        if (IVictim* inside = v.Get()) {
                          inside->Transform().SetLocalPosition(offset);
                          inside->Transform().SetLocalRotation(engine::QuatIdentity());
                        }
                      });
  }
  killed.shrink = engine::Tweens::Scale(body, 0.0f, victimLocateTime)
                      .SetUpdate(engine::UpdateKind::Fixed)
                      .SetLink(gameObject());
  _killedVictims.push_back(std::move(killed));
}

// Runs on the animation event without asking for the attack state, so bodies still come out if the
// attack has already ended. With an empty list it only enables the aura and plays the sound.
void Monster_Carpet::Spit() {
  const engine::Vec3 mouth = transform().Position() + engine::Vec3(0, SPIT_HEIGHT, 0);
  for (KilledVictim& k : _killedVictims) {
    // Both tweens are stopped first, even for a victim that no longer exists; one still running
    // would overwrite the position and scale set below.
    k.move.Kill();
    k.shrink.Kill();
    IVictim* victim = k.victim.Get();
    if (!victim) continue;
    engine::Transform& body = victim->Transform();
    // Detaching comes before placing and scaling: under the bone, the local scale would be
    // multiplied by the bone's own.
    body.SetParent(nullptr, true);
    body.SetPosition(mouth);
    body.SetLocalScale(engine::Vec3(k.scaleX));
    // Limbs return to their recorded pose at rest, so speed gathered inside the carpet does not
    // add to the throw.
    for (const KilledVictim::Bone& b : k.bones)
      if (engine::Rigidbody* bone = b.body.Get()) {
        bone->transform().SetLocalPosition(b.localPosition);
        bone->transform().SetLocalRotation(b.localRotation);
        bone->SetVelocity(engine::Vec3(0));
        bone->SetAngularVelocity(engine::Vec3(0));
      }
    // Each sideways part is at most 0.2 * 2000 = 400 against 2000 upwards, so bodies fly mostly
    // straight up.
    const float r1 = engine::Random::Range(-SPIT_SPREAD, SPIT_SPREAD);
    const float r2 = engine::Random::Range(-SPIT_SPREAD, SPIT_SPREAD);
    if (IVictimBodyController* b = victim->BodyController()) {
      b->SetRagdoll();
      // The limp body's parts join the simulation where the body now is, so the push lands
      // on them rather than on the pose they had inside the carpet.
      engine::Physics().SyncTransforms();
      b->AddForce(engine::Vec3(r1 * SPIT_FORCE, SPIT_FORCE, r2 * SPIT_FORCE));
    }
  }
  _killedVictims.clear();
  EnableAura();
  if (!throwSFXIds.empty()) PlaySFX::Play(throwSFXIds, transform().Position());
}

void Monster_Carpet::OnDisable() {
  // Put away with bodies rolled up inside: they are gone, not destroyed with the carpet.
  for (KilledVictim& k : _killedVictims) {
    k.move.Kill();
    k.shrink.Kill();
    kinds::LetGoAndDisappear(k.victim);
  }
  // Emptied so that a later Spit cannot touch bodies that were already let go.
  _killedVictims.clear();
}

void Monster_Carpet::EnableAura() {
  if (engine::BoxCollider* aura = auraTrigger.Get()) aura->SetEnabled(true);
}

// Compares state addresses and requires a running machine, so before initialization and after a
// stop all three queries below answer false.
bool Monster_Carpet::IsIn(const State* state) const {
  const FixedUpdateFSM* fsm = AttackFsm();
  return fsm && fsm->IsRunning() && fsm->CurrentState() == state;
}
bool Monster_Carpet::IsInStandBy() const { return IsIn(_cycle.standBy.get()); }
bool Monster_Carpet::IsAttacking() const { return IsIn(&_attack); }
bool Monster_Carpet::IsInCooldown() const { return IsIn(_cycle.cooldown.get()); }

}  // namespace dusk
