/*
 * Registers PlaceholderWorldMap under its name, so scene data can ask for it.
 */
#include "flow/flow_components.h"

#include "flow/standins/placeholder_world_map.h"

namespace dusk {

void RegisterFlowComponents(engine::ComponentRegistry& registry) {
  registry.Register<PlaceholderWorldMap>("PlaceholderWorldMap");
}

}  // namespace dusk
