#pragma once
// Stands in for the world map until it exists: it logs what the map would show and, one frame
// after it is opened, enters the frontier house, as a player pressing "play" would.
#include <cstdint>

#include "engine/core/object.h"
#include "engine/rx/rx.h"
#include "flow/flow_interfaces.h"

namespace dusk {

class PlaceholderWorldMap final : public engine::Component, public IWorldMap {
 public:
  void Initialize(const OpenWorldMapParameter& parameter) override;
  engine::rx::Observable<int> OnEnterHouse() const override { return _onEnterHouse.AsObservable(); }

  void Update() override;

 private:
  engine::rx::Subject<int> _onEnterHouse;
  OpenWorldMapParameter _parameter;
  int64_t _enterFrame = -1;  // -1: nothing to enter
};

}  // namespace dusk
