/*
 * Announces the map on the event bus at Start, and enters the house once Initialize has armed a
 * frame for Update.
 */
#include "flow/standins/placeholder_world_map.h"

#include "engine/core/engine.h"
#include "engine/core/format.h"
#include "engine/core/log.h"
#include "framework/event_bus.h"
#include "framework/game_events.h"

namespace dusk {

void PlaceholderWorldMap::Initialize(const OpenWorldMapParameter& parameter) {
  _parameter = parameter;
  // Opened on frame 10, it enters at the first Update from frame 11 on, never inside this call.
  _enterFrame = gameObject().GetEngine().Time().frameCount + 1;
  engine::Log::Info(engine::Format(
      "[WorldMap] Placeholder map: would show house {0} with the frontier at house {1}{2}; "
      "entering house {0}",
      parameter.houseId, parameter.frontierHouseId,
      parameter.isProgress ? ", walking towards the frontier" : ""));
}

void PlaceholderWorldMap::Start() {
  WorldMapReady ready;
  ready.worldMap = this;
  EventBus::Broadcast(ready);
}

void PlaceholderWorldMap::Update() {
  if (_enterFrame < 0 || gameObject().GetEngine().Time().frameCount < _enterFrame) return;
  // Disarmed before publishing, so a subscriber that calls Initialize again from OnNext keeps its
  // new frame.
  _enterFrame = -1;
  _onEnterHouse.OnNext(_parameter.houseId);
}

}  // namespace dusk
