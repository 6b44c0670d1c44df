/*
 * Ties the names used for the card area's components to their C++ types in a component registry.
 * RegisterCardComponents is the full set: it lets the engine add its physics and render
 * components, adds the slot and deck types, then hands the same registry to
 * RegisterDeploymentComponents for the drag and selection types.
 */
#include "cards/card_components.h"

#include "cards/deck/monster_deck_binding.h"
#include "cards/drag/drag_handler_monster.h"
#include "cards/dragpoint/drag_point.h"
#include "cards/dragpoint/drag_point_group.h"
#include "cards/dragpoint/drag_point_manager.h"
#include "cards/selection/monster_selection_target.h"
#include "cards/selection/monster_selection_toolbox.h"
#include "cards/selection/monster_selection_ui.h"
#include "cards/selection/monster_selector.h"
#include "engine/physics/physics.h"
#include "engine/render/components.h"
#include "engine/resources/component_registry.h"

namespace dusk {

void RegisterCardComponents(engine::ComponentRegistry& registry) {
  engine::RegisterPhysicsComponents(registry);
  engine::render::RegisterRenderComponents(registry);
  registry.Register<DragPoint>("DragPoint");
  registry.Register<DragPointGroup>("DragPointGroup");
  registry.Register<DragPointManager>("DragPointManager");
  registry.Register<MonsterDeckBinding>("MonsterDeckBinding");
  // The deployment types are listed in one place only, so a type added there reaches callers of
  // either function.
  RegisterDeploymentComponents(registry);
}

void RegisterDeploymentComponents(engine::ComponentRegistry& registry) {
  registry.Register<DragHandler_Monster>("DragHandler_Monster");
  registry.Register<MonsterSelector>("MonsterSelector");
  registry.Register<MonsterSelectionTarget>("MonsterSelectionTarget");
  registry.Register<MonsterSelectionUI>("MonsterSelectionUI");
  registry.Register<MonsterSelectionToolbox>("MonsterSelectionToolbox");
}

}  // namespace dusk
