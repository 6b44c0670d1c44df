#include "stage/wave/exit_trigger.h"

#include <algorithm>
#include <cmath>

#include "engine/core/engine.h"
#include "engine/core/scene.h"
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

namespace {

// Where an object stands in its scene's depth-first order: its root's place, then each
// sibling index down to it.
void TreePath(const engine::Transform& t, std::vector<int>& path) {
  path.clear();
  for (const engine::Transform* at = &t; at; at = at->Parent()) path.push_back(at->GetSiblingIndex());
  std::reverse(path.begin(), path.end());
}

}  // namespace

// Until physics gives trigger volumes: a box test against the position of every active
// visitor of the scene, reporting an object on the step it comes inside. The visitors are
// the live enemies, a few dozen, rather than a search of every object of the house.
void ExitTrigger::DetectEntries() {
  const engine::Scene& scene = gameObject().GetScene();
  // One inverse for the step, not one per visitor.
  const engine::Mat4 toLocal = transform().WorldToLocal();
  auto inside = [&](const engine::Vec3& world) {
    const engine::Vec3 local = engine::Vec3(toLocal * engine::Vec4(world, 1)) - _center;
    return std::fabs(local.x) <= _halfExtents.x && std::fabs(local.y) <= _halfExtents.y &&
           std::fabs(local.z) <= _halfExtents.z;
  };
  _insideNow.clear();
  for (IEnemy* enemy : IEnemy::Live()) {
    engine::Component* component = enemy->AsComponent();
    if (!component || component->IsDestroying()) continue;
    engine::GameObject& obj = component->gameObject();
    if (&obj.GetScene() != &scene || obj.IsDestroying() || !obj.CompareTag(kVisitorTag)) continue;
    if (!inside(obj.transform().Position()) || !obj.ActiveInHierarchy()) continue;
    engine::Handle<engine::GameObject> h = obj.GetHandle();
    if (std::find(_insideNow.begin(), _insideNow.end(), h) == _insideNow.end())
      _insideNow.push_back(std::move(h));
  }
  _entered.clear();
  for (const engine::Handle<engine::GameObject>& h : _insideNow) {
    // Only live handles: a new object may take the address of one destroyed since the last
    // step.
    const bool wasInside = std::any_of(_inside.begin(), _inside.end(),
                                       [&](const auto& in) { return in.IsAlive() && in == h; });
    if (!wasInside) _entered.push_back(h);
  }
  _inside.swap(_insideNow);
  if (_entered.empty()) return;
  // Visitors that come in on the same step are let out in the order of the house's objects,
  // whatever order they were made in, so a run replays the same whichever way memory went.
  if (_entered.size() > 1) {
    std::vector<std::pair<std::vector<int>, engine::Handle<engine::GameObject>>> ordered;
    for (const auto& h : _entered) {
      ordered.emplace_back(std::vector<int>(), h);
      TreePath(h.Get()->transform(), ordered.back().first);
    }
    std::sort(ordered.begin(), ordered.end(),
              [](const auto& a, const auto& b) { return a.first < b.first; });
    for (size_t i = 0; i < ordered.size(); ++i) _entered[i] = ordered[i].second;
  }
  // Listeners may destroy or move anything, this exit included: each entry is checked again
  // before it is reported.
  engine::Handle<engine::Component> self = GetHandle();
  const std::vector<engine::Handle<engine::GameObject>> entered = std::move(_entered);
  _entered.clear();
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
