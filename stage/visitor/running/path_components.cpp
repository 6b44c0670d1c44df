/*
 * Binds the path and gate component types to the names under which content refers to them.
 */
#include "stage/visitor/running/path_components.h"

#include "stage/visitor/gates/portal.h"
#include "stage/visitor/gates/visitor_generator.h"
#include "stage/visitor/gates/visitor_multiplier.h"
#include "stage/visitor/running/moving_walk.h"
#include "stage/visitor/running/path_drawer.h"

namespace dusk {

// The strings are keys into authored content, so they have to stay as they are even if a class is
// renamed.
void RegisterVisitorPathComponents(engine::ComponentRegistry& registry) {
  registry.Register<PathDrawer>("PathDrawer");
  registry.Register<MovingWalk>("MovingWalk");
  registry.Register<PortalEntrance>("PortalEntrance");
  registry.Register<PortalExit>("PortalExit");
  registry.Register<VisitorMultiplier>("VisitorMultiplier");
  registry.Register<VisitorGenerator>("VisitorGenerator");
}

}  // namespace dusk
