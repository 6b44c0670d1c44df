#pragma once
// The card area's scene components: placement slots, the deck's binding group, the drag of a
// hand card and the selection of placed monsters.

namespace engine {
class ComponentRegistry;
}

namespace dusk {

// "DragPoint", "DragPointGroup", "DragPointManager", "MonsterDeckBinding",
// "DragHandler_Monster", "MonsterSelector", "MonsterSelectionTarget", "MonsterSelectionUI",
// "MonsterSelectionToolbox", and the engine's physics and render components the slots are
// built of.
void RegisterCardComponents(engine::ComponentRegistry& registry);

// Only what screens and monster templates carry for dragging and selecting:
// "DragHandler_Monster", "MonsterSelector", "MonsterSelectionTarget", "MonsterSelectionUI",
// "MonsterSelectionToolbox". Part of RegisterCardComponents.
void RegisterDeploymentComponents(engine::ComponentRegistry& registry);

}  // namespace dusk
