#include "stage/wave/visitor_placeholder.h"

#include "engine/core/engine.h"
#include "stage/wave/exit_trigger.h"

namespace dusk {

namespace {
// Close enough to the exit point to stop; well below one physics step at authored speeds.
constexpr float kArrivedDistance = 0.01f;
}  // namespace

void VisitorPlaceholder::Awake() {
  // Authored content may tag it otherwise on purpose (tests of the exit do).
  if (gameObject().CompareTag("Untagged")) gameObject().SetTag(ExitTrigger::kVisitorTag);
}

void VisitorPlaceholder::Initialize() {
  _alive = true;
  _running = false;
  _arrived = false;
}

void VisitorPlaceholder::StartRunning() {
  if (_alive && !_arrived) _running = true;
}

void VisitorPlaceholder::SetExitPoint(const engine::Vec3& point) {
  _exitPoint = point;
  _hasExitPoint = true;
}

void VisitorPlaceholder::SetArrived() {
  _arrived = true;
  _running = false;
}

void VisitorPlaceholder::Remove() {
  if (IsDestroyed() || gameObject().IsDestroying()) return;
  engine::Destroy(gameObject());
}

bool VisitorPlaceholder::Kill() {
  if (!_alive || _arrived) return false;
  _alive = false;
  _running = false;
  _onKilled.OnNext(this);
  return true;
}

void VisitorPlaceholder::FixedUpdate() {
  if (!_running || !_hasExitPoint) return;
  engine::Transform& t = transform();
  const engine::Vec3 position = t.Position();
  const engine::Vec3 toExit = _exitPoint - position;
  const float distance = glm::length(toExit);
  const float step = _speed * gameObject().GetEngine().Time().fixedDeltaTime;
  if (!(step > 0)) return;
  if (distance <= step || distance <= kArrivedDistance) {
    // At the end of its path it stops, as a visitor does; the exit volume around the point
    // is what counts it as out.
    t.SetPosition(_exitPoint);
    _running = false;
    return;
  }
  t.SetPosition(position + toExit * (step / distance));
}

}  // namespace dusk
