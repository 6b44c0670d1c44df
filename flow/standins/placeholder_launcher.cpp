#include "flow/standins/placeholder_launcher.h"

#include "engine/core/engine.h"
#include "engine/core/log.h"

namespace dusk {

void PlaceholderLauncher::Launch() {
  if (_launchFrame >= 0) {
    // A run launches once; a second call has nothing left to do.
    engine::Log::Warning("[Launcher] Launch called again; the run has launched already");
    return;
  }
  _launchFrame = gameObject().GetEngine().Time().frameCount;
}

void PlaceholderLauncher::Update() {
  if (_launchFrame < 0 || _completed) return;
  if (gameObject().GetEngine().Time().frameCount <= _launchFrame) return;
  _completed = true;
  engine::Log::Debug("[Launcher] Placeholder launch complete: no launch work exists yet");
  _onComplete.OnNext();
  _onComplete.OnCompleted();
}

}  // namespace dusk
