#pragma once
// Registers the components of visitor paths and gates under the names content uses:
// "PathDrawer", "MovingWalk", "PortalEntrance", "PortalExit", "VisitorMultiplier",
// "VisitorGenerator".
#include "engine/resources/component_registry.h"

namespace dusk {

void RegisterVisitorPathComponents(engine::ComponentRegistry& registry);

}  // namespace dusk
