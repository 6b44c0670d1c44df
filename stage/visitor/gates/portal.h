#pragma once
// Portals: a visitor that runs into an entrance comes out at its exit and runs one of the
// exit's paths from there. An exit with several paths hands them out in turn, so a crowd
// through one portal spreads over the exit's routes.
#include <cstdint>
#include <memory>
#include <vector>

#include "engine/core/handle.h"
#include "engine/core/math.h"
#include "engine/core/object.h"
#include "engine/physics/collider.h"
#include "engine/resources/archive.h"
#include "stage/visitor/running/path_drawer.h"
#include "stage/visitor/running/teleport_destination.h"

namespace dusk {

class PathProvider;

class PortalExit final : public engine::Component, public ITeleportDestination {
 public:
  // From the house's composition root at scene start: one provider per drawer, each ending
  // at the exit's floor point, each path computed at once.
  void Initialize(const engine::Vec3& exitPoint);
  bool IsInitialized() const { return _initialized; }

  // ITeleportDestination
  engine::Vec3 GetExitPosition() const override { return transform().Position(); }
  // Provider number _idx modulo their number, then _idx moves on. Null when the exit has no
  // drawers.
  std::shared_ptr<PathProvider> GetPathProvider() override;

  const std::vector<std::shared_ptr<PathProvider>>& PathProviders() const { return _pathProviders; }

  void Serialize(engine::Archive& ar) { ar.Field("pathDrawers", pathDrawers); }

 private:
  void MakeProviders(const engine::Vec3* exitPoint);

  std::vector<engine::Handle<PathDrawer>> pathDrawers;
  std::vector<std::shared_ptr<PathProvider>> _pathProviders;
  int32_t _idx = 0;
  bool _initialized = false;
};

class PortalEntrance final : public engine::Component, public engine::ITriggerListener {
 public:
  PortalExit* GetPortalExit() const { return portalExit.Get(); }

  void OnTriggerEnter(engine::Collider& other) override;

  void Serialize(engine::Archive& ar) { ar.Field("portalExit", portalExit); }

 private:
  engine::Handle<PortalExit> portalExit;
  bool _warnedNoExit = false;
};

}  // namespace dusk
