#pragma once
// Stands in for the world map until it exists, together with the map scene's root: once the
// scene has started it announces itself with WorldMapReady, as the map's ready broadcaster
// does after the map's services are initialised; it logs what the map would show and, one
// frame after it is opened, enters the current stage's house (the next house after a clear of
// the frontier, the same house after leaving it), as a player pressing "play" would.
#include <cstdint>

#include "engine/core/object.h"
#include "engine/rx/rx.h"
#include "flow/flow_interfaces.h"

namespace dusk {

class PlaceholderWorldMap final : public engine::Component, public IWorldMap {
 public:
  void Initialize(const OpenWorldMapParameter& parameter) override;
  engine::rx::Observable<int> OnEnterHouse() const override { return _onEnterHouse.AsObservable(); }

  void Start() override;
  void Update() override;

 private:
  engine::rx::Subject<int> _onEnterHouse;
  OpenWorldMapParameter _parameter;
  int64_t _enterFrame = -1;  // -1: nothing to enter
};

}  // namespace dusk
