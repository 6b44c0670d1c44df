#pragma once
// The picture of a house at a given moment: `dusk --screenshot FILE --house N --wave W
// --phase deploy|hunt [--seconds T]`. The game plays the house from its start as it always
// would; the picture is taken T seconds of game time after the asked phase begins. A phase
// that ends sooner (the stand-in deck plays every card by itself) gives its last frame.
#include <string>

#include "engine/core/engine.h"
#include "engine/render/renderer.h"
#include "framework/shared_types.h"

namespace dusk {
class GameRoot;
}

namespace dusk::app {

enum class ShotPhase { None, Deploy, Hunt };

struct HouseShotRequest {
  int house = 0;  // 0: no house asked for; the game plays where it stands
  int wave = 1;
  ShotPhase phase = ShotPhase::None;
  double seconds = -1;  // -1: the phase's default (deploy 0.5 s, hunt 2.5 s)
};

// Waiting longer than this for the phase means the house cannot reach it.
inline constexpr double kHouseShotTimeout = 300;

class HouseScreenshot {
 public:
  explicit HouseScreenshot(HouseShotRequest request) : _request(request) {}

  // Before the flow starts: the house and wave to play.
  void Prepare(GameRoot& root);
  // After every frame: draws the frame while the phase lasts. True when the picture is
  // ready (or can never be): the caller saves it, or reports Error() when that is set.
  bool AfterFrame(engine::Engine& game, GameRoot& root, engine::render::Renderer& renderer);
  const std::string& Error() const { return _error; }
  double SecondsInPhase() const { return _inPhase ? _lastTime - _phaseStart : 0; }

 private:
  bool InPhase(GameRoot& root) const;
  // The started house's waves; null before a house has started.
  const HouseWaveData* CurrentWaves(GameRoot& root);

  HouseShotRequest _request;
  bool _inPhase = false;
  double _phaseStart = 0;
  double _lastTime = 0;
  std::string _error;
  HouseWaveData _waves;
};

const char* ToString(ShotPhase phase);

}  // namespace dusk::app
