#pragma once
// Registers every component of the house stage under the names content uses: the house
// root and its machine, the house environment, the test hooks, and the wave area's.
#include "engine/resources/component_registry.h"

namespace dusk {

void RegisterStageComponents(engine::ComponentRegistry& registry);

}  // namespace dusk
