/*
 * Ties five component types to the strings that scene files give as a component's "type", so
 * renaming a string here leaves the scenes that use it without their component.
 */
#include "stage/wave/wave_components.h"

#include "stage/house_play_controller.h"
#include "stage/wave/exit_trigger.h"
#include "stage/wave/visitor_placeholder.h"
#include "stage/wave/wave.h"
#include "stage/wave/wave_manager.h"

namespace dusk {

void RegisterWaveComponents(engine::ComponentRegistry& registry) {
  registry.Register<WaveManager>("WaveManager");
  registry.Register<Wave>("Wave");
  registry.Register<ExitTrigger>("ExitTrigger");
  registry.Register<VisitorPlaceholder>("VisitorPlaceholder");
  registry.Register<HousePlayController>("HousePlayController");
}

}  // namespace dusk
