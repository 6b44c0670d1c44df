/*
 * Turns a tap into a pick: the screen point becomes a ray, the ray is tested against one physics
 * layer, and the target found goes to MonsterSelection. Whether picking is allowed at that moment
 * is decided there, not here.
 */
#include "cards/selection/monster_selector.h"

#include "cards/drag/deployment_context.h"
#include "cards/selection/monster_selection.h"
#include "cards/selection/monster_selection_target.h"
#include "engine/core/engine.h"
#include "engine/physics/physics_world.h"
#include "engine/render/camera.h"
#include "engine/ui/ui_system.h"

namespace dusk {

MonsterSelection* MonsterSelector::Selection() const {
  if (_bound) return _bound;
  DeploymentContext* context = DeploymentContext::Find(gameObject());
  return context ? context->Services().selection : nullptr;
}

void MonsterSelector::OnPointerClick(engine::ui::PointerEventData& data) {
  MonsterSelection* selection = Selection();
  engine::render::Camera* camera = engine::render::Camera::Main(gameObject().GetEngine());
  // Without a selection or a main camera the tap is ignored and nothing changes.
  if (!selection || !camera) return;
  const engine::render::Ray ray = engine::ui::ScreenPointToRay(*camera, data.position);
  engine::RaycastHit hit;
  auto& physics = gameObject().GetEngine().Service<engine::PhysicsWorld>();
  if (!physics.Raycast(ray.origin, ray.direction, engine::PhysicsWorld::kMaxRayDistance,
                       engine::LayerMask::GetMask({"MonsterSelector"}), &hit)) {
    selection->Unselect();
    return;
  }
  engine::Transform* hitTransform = hit.transform();
  // Unlike a miss, a hit that leads to no target leaves the current selection standing.
  if (!hitTransform) return;
  if (auto* target = hitTransform->gameObject().GetComponent<MonsterSelectionTarget>())
    selection->Select(*target);
}

}  // namespace dusk
