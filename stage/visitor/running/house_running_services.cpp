/*
 * Creates the running system, then searches the scene once for portal exits and multiplier gates
 * and gives them what they depend on. Objects added to the scene later are not covered by that
 * search.
 */
#include "stage/visitor/running/house_running_services.h"

#include <vector>

#include "engine/core/log.h"
#include "engine/core/scene.h"
#include "stage/visitor/gates/portal.h"
#include "stage/visitor/gates/visitor_multiplier.h"
#include "stage/wave/exit_trigger.h"
#include "stage/wave/wave_manager.h"

namespace dusk {

HouseRunningServices::HouseRunningServices(engine::Scene& scene, WaveManager* waveManager,
                                           ExitTrigger* exit)
    : _runningSystem(std::make_unique<VisitorRunningSystem>(waveManager)) {
  std::vector<PortalExit*> portalExits;
  scene.FindObjectsOfType(portalExits, /*includeInactive=*/true);
  if (!portalExits.empty() && !exit)
    engine::Log::Error(
        "[HouseRunningServices] The house has portals but no exit: their paths end where their "
        "drawers end.");
  // Initialize computes and caches the paths, so the navigation mesh must be in place by now.
  // Without an exit the portals stay uninitialized and build their providers on first use.
  for (PortalExit* portal : portalExits)
    if (exit) portal->Initialize(exit->BottomPoint());

  std::vector<VisitorMultiplier*> gates;
  scene.FindObjectsOfType(gates, /*includeInactive=*/true);
  for (VisitorMultiplier* gate : gates) gate->SetWaveManager(waveManager);
}

}  // namespace dusk
