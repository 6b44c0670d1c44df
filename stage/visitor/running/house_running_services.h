#pragma once
// What a house scene needs for its visitors to run, built by the house's composition root at
// scene start: the running system (listening to the wave manager for new waves), the exit
// point handed to every portal exit, and the wave manager handed to every multiplier gate.
#include <memory>

#include "stage/visitor/running/visitor_running_system.h"

namespace engine {
class Scene;
}

namespace dusk {

class ExitTrigger;
class WaveManager;

class HouseRunningServices {
 public:
  // Inactive objects of the scene are served too: a gate may be switched on later.
  HouseRunningServices(engine::Scene& scene, WaveManager* waveManager, ExitTrigger* exit);

  VisitorRunningSystem& RunningSystem() { return *_runningSystem; }

 private:
  std::unique_ptr<VisitorRunningSystem> _runningSystem;
};

}  // namespace dusk
