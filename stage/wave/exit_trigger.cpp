#include "stage/wave/exit_trigger.h"

#include <algorithm>
#include <cmath>

#include "engine/core/engine.h"
#include "engine/core/log.h"

namespace dusk {

void ExitTrigger::Awake() {
  // The exit volume is authored visible so level authors can see it; in play it must not
  // be. Nothing renders yet: once meshes and renderers exist, the exit drops its own here.
}

void ExitTrigger::OnEnable() {
  if (_system) return;
  // Trigger entries are reported after the physics step has moved everything, as a physics
  // engine would, so a visitor that steps in is seen in the same step.
  _system =
      gameObject().GetEngine().AddSystem(engine::Phase::PhysicsStep, [this] { DetectEntries(); });
}

void ExitTrigger::OnDisable() {
  if (_system) gameObject().GetEngine().RemoveSystem(_system);
  _system = 0;
  // A volume that is switched off forgets who was in it, as a trigger volume does.
  _inside.clear();
}

void ExitTrigger::OnDestroy() {
  if (_system) gameObject().GetEngine().RemoveSystem(_system);
  _system = 0;
}

engine::Vec3 ExitTrigger::BottomPoint() const {
  if (engine::GameObject* bottom = _bottom.Get()) return bottom->transform().Position();
  if (!_warnedNoBottom) {
    _warnedNoBottom = true;
    engine::Log::Warning(engine::Format(
        "[ExitTrigger] \"{0}\" has no bottom point; visitors run to the exit's own position",
        gameObject().Name()));
  }
  return transform().Position();
}

bool ExitTrigger::Contains(const engine::Vec3& worldPoint) const {
  const engine::Vec3 local = transform().InverseTransformPoint(worldPoint) - _center;
  return std::fabs(local.x) <= _halfExtents.x && std::fabs(local.y) <= _halfExtents.y &&
         std::fabs(local.z) <= _halfExtents.z;
}

// Until physics gives trigger volumes: a box test against the position of every active
// visitor of the scene, reporting an object on the step it comes inside.
void ExitTrigger::DetectEntries() {
  _candidates.clear();
  gameObject().GetScene().FindObjectsOfType(_candidates, /*includeInactive=*/false);
  _insideNow.clear();
  for (IEnemy* enemy : _candidates) {
    auto* component = dynamic_cast<engine::Component*>(enemy);
    if (!component) continue;
    engine::GameObject& obj = component->gameObject();
    if (obj.IsDestroying() || !obj.CompareTag(kVisitorTag)) continue;
    if (!Contains(obj.transform().Position())) continue;
    engine::Handle<engine::GameObject> h = obj.GetHandle();
    if (std::find(_insideNow.begin(), _insideNow.end(), h) == _insideNow.end())
      _insideNow.push_back(std::move(h));
  }
  std::vector<engine::Handle<engine::GameObject>> entered;
  for (const engine::Handle<engine::GameObject>& h : _insideNow) {
    // Only live handles: a new object may take the address of one destroyed since the last
    // step.
    const bool wasInside = std::any_of(_inside.begin(), _inside.end(),
                                       [&](const auto& in) { return in.IsAlive() && in == h; });
    if (!wasInside) entered.push_back(h);
  }
  _inside.swap(_insideNow);
  // Listeners may destroy or move anything, this exit included: each entry is checked again
  // before it is reported.
  engine::Handle<engine::Component> self = GetHandle();
  for (const engine::Handle<engine::GameObject>& h : entered) {
    if (!self) return;
    engine::GameObject* obj = h.Get();
    if (!obj || obj->IsDestroying()) continue;
    if (IEnemy* enemy = obj->GetComponent<IEnemy>()) Arrive(*enemy);
  }
}

void ExitTrigger::Arrive(IEnemy& enemy) {
  enemy.SetArrived();
  _onEnemyArrived.OnNext(&enemy);
}

}  // namespace dusk
