#pragma once
// The few process-wide values the launch produces and analytics keep up to date. One per
// run, owned by the persistent scene's composition root.

namespace dusk {

struct GameContext {
  bool isFirstSession = false;  // the first run after installation
  int day = 0;                  // whole days since the first launch; 0 on the first day
  // From remote configuration: the first house after whose clear an interstitial may be
  // shown; 0 or less means never.
  int interstitialFirstShowHouse = 0;
  int eventStage = 0;  // the stage number analytics report for the current house and wave
  int house = 0;       // the house and wave analytics report
  int wave = 0;
  bool skipCutscenes = false;  // developer switch that shortens presentations
};

}  // namespace dusk
