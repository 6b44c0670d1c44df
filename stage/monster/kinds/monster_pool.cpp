/*
 * Runs a monster whose leap is paced by animation events instead of a timer. Attack places the
 * fish at the scanner's target, subscribes to two one-shot events and switches the fish object on.
 * The first event makes OnFishMouthClosed strike whatever the mouth sphere overlaps and end the
 * attack state; the second makes OnFishSink release the catch and hide the fish. _killedVictims
 * carries the catch from one to the other, and OnDisable empties it if the pool is put away in
 * between.
 */
#include "stage/monster/kinds/monster_pool.h"

#include "engine/core/log.h"
#include "engine/core/random.h"
#include "engine/physics/physics_world.h"
#include "engine/resources/archive.h"
#include "engine/tween/tweens.h"
#include "stage/monster/attack_guid.h"

namespace dusk {

void Monster_Pool::Serialize(engine::Archive& ar) {
  ar.Field("hitCollider", hitCollider);
  ar.Field("fishPoint", fishPoint);
  ar.Field("fishMouth", fishMouth);
  ar.Field("fishRenderer", fishRenderer);
  ar.Field("fishAnimationCallback", fishAnimationCallback);
  ar.Field("animator", animator);
  ar.Field("victimScanner", victimScanner);
}

void Monster_Pool::OnInitialize() {
  _visitorLayerMask = engine::LayerMask::Of(engine::kLayerVisitor);
  FindScanner();
  // Must exist before Build and AddTransition below, which both dereference it.
  _attack = std::make_unique<SimpleAttack>(static_cast<ISimpleAttacker&>(*this));
  FixedUpdateFSM& fsm = AddAttackMachine();
  _cycle.Build(fsm, *this, *_attack);
  fsm.AddTransition(*_attack, *_cycle.standBy, ATTACK_CANCELED);
  if (engine::GameObject* point = fishPoint.Get()) point->SetActive(false);
  if (!fishAnimationCallback.Get() || !fishPoint.Get() || !hitCollider.Get())
    engine::Log::Error("[Monster_Pool] " + gameObject().Name() +
                       " lacks its fish point, mouth collider or animation callback; "
                       "its fish would never come back.");
}

void Monster_Pool::Attack() {
  VictimScanner* scanner = Scanner();
  IVictim* target = scanner ? scanner->GetTarget() : nullptr;
  MonsterAnimationCallback* callback = fishAnimationCallback.Get();
  engine::GameObject* point = fishPoint.Get();
  // Everything is checked before anything changes, so a cancelled leap leaves nothing to undo.
  // Without the callback or the mouth, the event that finishes the attack would not come or would
  // find nothing to scan.
  if (!target || !callback || !point || !hitCollider.Get()) {
    RaiseAttackEvent(ATTACK_CANCELED);
    return;
  }
  // Each leap comes from another side, so a row of leaps does not look like one.
  if (engine::GameObject* fish = fishRenderer.Get()) {
    engine::Vec3 euler = fish->transform().EulerAngles();
    euler.y = engine::Random::Range(0.0f, 360.0f);
    fish->transform().SetEulerAngles(euler);
  }
  point->transform().SetPosition(target->Transform().Position());

  // The callbacks hold a handle instead of this, so an event that outlives the pool resolves to
  // null and does nothing.
  engine::Handle<engine::Component> self = GetHandle();
  // Ends what an earlier leap still waits for, so that one event cannot run two callbacks. Both
  // new subscriptions are in place before the fish is switched on, so none of its events is
  // missed.
  _mouthClosed.Dispose();
  _sink.Dispose();
  _mouthClosed = engine::rx::AddTo(
      callback->OnEvent(EVENT_FISH_MOUTH_CLOSED).First().Subscribe([self](engine::rx::Unit) {
        if (auto* pool = static_cast<Monster_Pool*>(self.Get())) pool->OnFishMouthClosed();
      }),
      *this);
  _sink = engine::rx::AddTo(
      callback->OnEvent(EVENT_FISH_SINK).First().Subscribe([self](engine::rx::Unit) {
        if (auto* pool = static_cast<Monster_Pool*>(self.Get())) pool->OnFishSink();
      }),
      *this);
  point->SetActive(true);
  if (engine::Animator* a = animator.Get()) a->SetFloat(PARAM_ATTACK_SPEED, _stats.speedMultiplier);
}

void Monster_Pool::OnFishMouthClosed() {
  if (engine::SphereCollider* mouth = hitCollider.Get()) {
    // The overlap test works in world units, so the collider's own radius is scaled: 0.5 at a
    // scale of 2 gives 1. Only x is read, which takes the scale to be uniform.
    const float radius = mouth->Radius() * mouth->transform().LossyScale().x;
    _mouthScanResult.fill(nullptr);
    const int count =
        engine::Physics().OverlapSphere(mouth->WorldCenter(), radius, _mouthScanResult.data(),
                                        MOUTH_CAPACITY, _visitorLayerMask, /*hitTriggers=*/true);
    for (const VictimRef& v : kinds::VictimsOf(_mouthScanResult.data(), count)) {
      IVictim* victim = v.Get();
      // A body already lying there (or carried by another monster) is not this fish's catch.
      if (!victim || !victim->IsTargetable()) continue;
      victim->TakeAttack(
          AttackData(&gameObject(), _stats.damage, MonsterAttackType::Abduct, DrawAttackGuid()));
      // Whoever is still targetable after the blow survived it and stays where it is; only the
      // others are carried off.
      if (v.IsTargetable() || !v.Exists()) continue;
      engine::Transform& body = victim->Transform();
      if (engine::GameObject* m = fishMouth.Get()) body.SetParent(&m->transform(), true);
      engine::Tweens::Scale(body, 0.0f, SWALLOW_SHRINK_TIME)
          .SetUpdate(engine::UpdateKind::Fixed)
          .SetLink(gameObject());
      _killedVictims.push_back(v);
    }
    // The buffer is a member full of raw pointers, so it is emptied after use and none is left to
    // dangle until the next leap.
    _mouthScanResult.fill(nullptr);
  }
  // A machine that stopped (or moved on) since the leap began is left as it is.
  if (IsAttacking()) RaiseAttackEvent(FSM::FINISHED);
}

void Monster_Pool::OnDisable() {
  // Put away with a catch in its mouth: the swallowed are gone, not destroyed with the pool.
  _mouthClosed.Dispose();
  _sink.Dispose();
  for (const VictimRef& v : _killedVictims) kinds::LetGoAndDisappear(v);
  _killedVictims.clear();
}

// Clearing the list keeps a later OnDisable from releasing the same victims a second time.
void Monster_Pool::OnFishSink() {
  for (const VictimRef& v : _killedVictims) kinds::LetGoAndDisappear(v);
  _killedVictims.clear();
  if (engine::GameObject* point = fishPoint.Get()) point->SetActive(false);
}

// A machine that is absent or stopped is in no state, so all three queries below then answer
// false.
bool Monster_Pool::IsIn(const State* state) const {
  const FixedUpdateFSM* fsm = AttackFsm();
  return fsm && fsm->IsRunning() && fsm->CurrentState() == state;
}
bool Monster_Pool::IsInStandBy() const { return IsIn(_cycle.standBy.get()); }
bool Monster_Pool::IsAttacking() const { return IsIn(_attack.get()); }
bool Monster_Pool::IsInCooldown() const { return IsIn(_cycle.cooldown.get()); }

}  // namespace dusk
