#pragma once
// The component types of the game flow that scenes can name.
#include "engine/resources/component_registry.h"

namespace dusk {

void RegisterFlowComponents(engine::ComponentRegistry& registry);

}  // namespace dusk
