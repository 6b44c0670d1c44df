#pragma once
// Keeps the game context's analytics stage up to date: at every play start (LevelStart) the
// house and wave, and the stage number "stage_data" gives them. The analytics events the
// tracker also sends belong to the analytics service layer and come with it.
#include "engine/rx/rx.h"
#include "flow/game_context.h"
#include "flow/progress/stage_converter.h"

namespace dusk {

class StageEventTracker {
 public:
  // `context` must outlive the tracker; the converter is the tracker's own.
  StageEventTracker(GameContext& context, StageConverter converter)
      : _context(context), _converter(std::move(converter)) {}

  // Starts listening. Once.
  void Initialize();
  void OnPlayStart(int house, int wave);
  const StageConverter& Converter() const { return _converter; }

 private:
  GameContext& _context;
  StageConverter _converter;
  engine::rx::CompositeDisposable _subscriptions;
  bool _initialized = false;
};

}  // namespace dusk
