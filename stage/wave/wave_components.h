#pragma once
// Registers the wave area's components (the wave manager, waves, the exit, the visitor
// stand-in and the house play controller) under the names content uses.
#include "engine/resources/component_registry.h"

namespace dusk {

void RegisterWaveComponents(engine::ComponentRegistry& registry);

}  // namespace dusk
