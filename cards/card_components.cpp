#include "cards/card_components.h"

#include "cards/deck/monster_deck_binding.h"
#include "cards/dragpoint/drag_point.h"
#include "cards/dragpoint/drag_point_group.h"
#include "cards/dragpoint/drag_point_manager.h"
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
}

}  // namespace dusk
