#pragma once
// Registers every visitor component under the name content uses.
#include "engine/resources/component_registry.h"

namespace dusk {

void RegisterVisitorComponents(engine::ComponentRegistry& registry);

}  // namespace dusk
