/*
 * Copies the house and wave of each LevelStart into the shared game context, with the stage
 * converted from them.
 */
#include "flow/stage_event_tracker.h"

#include "framework/event_bus.h"
#include "framework/game_events.h"

namespace dusk {

void StageEventTracker::Initialize() {
  // A second call would otherwise subscribe the handler twice.
  if (_initialized) return;
  _initialized = true;
  _subscriptions.Add(EventBus::GetSubject<LevelStart>().Subscribe(
      [this](const LevelStart& start) { OnPlayStart(start.house, start.wave); }));
}

void StageEventTracker::OnPlayStart(int house, int wave) {
  _context.eventStage = _converter.Convert(house, wave);
  _context.house = house;
  _context.wave = wave;
}

}  // namespace dusk
