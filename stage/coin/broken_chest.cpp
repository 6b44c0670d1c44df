/*
 * Remembers where each piece of a chest sits, then on every Boom puts the pieces back there and
 * throws them with a random impulse. Poses are recorded once, by whichever of Awake or Boom comes
 * first, and later throws reuse them. Each Boom also starts a routine that watches the flying
 * pieces and switches off those that fall too far.
 */
#include "stage/coin/broken_chest.h"

#include "engine/core/format.h"
#include "engine/core/log.h"
#include "engine/core/random.h"

namespace dusk {

void BrokenChest::Awake() {
  if (!_recorded) Record();
  if (!_showing) gameObject().SetActive(false);
}

void BrokenChest::Record() {
  _poses.clear();
  for (const engine::Handle<engine::Rigidbody>& part : parts) {
    Pose pose;
    if (engine::Rigidbody* body = part.Get()) {
      pose.position = body->transform().LocalPosition();
      pose.rotation = body->transform().LocalRotation();
    }
    // A missing piece still gets a pose, so _poses[i] stays matched to parts[i].
    _poses.push_back(pose);
  }
  _recorded = true;
}

void BrokenChest::Boom() {
  _showing = true;
  gameObject().SetActive(true);
  _showing = false;
  if (!_recorded) Record();
  int missing = 0;
  for (size_t i = 0; i < parts.size(); ++i) {
    engine::Rigidbody* body = parts[i].Get();
    if (!body) {
      ++missing;
      continue;
    }
    // Put away after falling out of the house the last time.
    if (!body->gameObject().ActiveSelf()) body->gameObject().SetActive(true);
    body->transform().SetLocalPosition(_poses[i].position);
    body->transform().SetLocalRotation(_poses[i].rotation);
    // Speed left over from an earlier throw would otherwise add to the new impulse.
    body->SetVelocity(engine::Vec3(0));
    body->SetAngularVelocity(engine::Vec3(0));
    const engine::Vec2 out = engine::Random::InsideUnitCircle();
    // The sideways part is at most 1 long and the lift at least 1.3, so the vector can't be zero
    // and a piece leaves at 52 degrees or steeper.
    const engine::Vec3 direction =
        glm::normalize(engine::Vec3(out.x, engine::Random::Range(LIFT_MIN, LIFT_MAX), out.y));
    body->AddForce(direction * engine::Random::Range(IMPULSE_MIN, IMPULSE_MAX),
                   engine::ForceMode::Impulse);
  }
  if (missing > 0)
    engine::Log::Warning(engine::Format("[BrokenChest] {0}: {1} of its pieces are missing.",
                                        gameObject().Name(), missing));
  // A second Boom replaces the running watch, so two of them don't check the same pieces.
  _lostWatch.Stop();
  _lostWatch = engine::StartRoutine(*this, PutAwayLostPieces());
}

engine::Routine BrokenChest::PutAwayLostPieces() {
  const float lostBelow = transform().Position().y - LOST_DEPTH;
  // Ends at the first check that finds each piece asleep, put away or gone; one still awake keeps
  // it going.
  for (bool moving = true; moving;) {
    co_await engine::WaitForSeconds(LOST_CHECK_SECONDS);
    moving = false;
    for (const engine::Handle<engine::Rigidbody>& part : parts) {
      engine::Rigidbody* body = part.Get();
      if (!body || !body->gameObject().ActiveSelf()) continue;
      if (body->transform().Position().y < lostBelow)
        body->gameObject().SetActive(false);
      else
        moving = moving || !body->IsSleeping();
    }
  }
}

}  // namespace dusk
