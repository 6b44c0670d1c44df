#pragma once
// The card area's scene components: placement slots and the deck's binding group.

namespace engine {
class ComponentRegistry;
}

namespace dusk {

// "DragPoint", "DragPointGroup", "DragPointManager", "MonsterDeckBinding", and the engine's
// physics and render components the slots are built of.
void RegisterCardComponents(engine::ComponentRegistry& registry);

}  // namespace dusk
