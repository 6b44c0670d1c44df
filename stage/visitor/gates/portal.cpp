/*
 * Moves visitors from an entrance trigger to an exit and hands out the exit's paths in rotation.
 * The entrance only resolves the collider to a visitor and passes it the exit as its teleport
 * destination. The exit builds one provider per existing drawer, normally in Initialize, or on
 * first use if that call never came.
 */
#include "stage/visitor/gates/portal.h"

#include "engine/core/log.h"
#include "stage/visitor/running/moving_walk.h"
#include "stage/visitor/running/path_provider.h"
#include "stage/visitor/visitor.h"

namespace dusk {

// The first call wins: later ones return early, also when GetPathProvider has already built the
// providers without an exit point. GetPath is called for its caching, so the navigation mesh is
// searched here and not when a visitor arrives.
void PortalExit::Initialize(const engine::Vec3& exitPoint) {
  if (_initialized) return;
  MakeProviders(&exitPoint);
  for (const std::shared_ptr<PathProvider>& provider : _pathProviders) provider->GetPath();
}

void PortalExit::MakeProviders(const engine::Vec3* exitPoint) {
  // Set even if no provider results, so an exit without drawers is not rebuilt at each request.
  _initialized = true;
  _pathProviders.clear();
  for (const engine::Handle<PathDrawer>& drawer : pathDrawers) {
    if (!drawer) {
      engine::Log::Warning(engine::Format(
          "[PortalExit] {0} lists a path drawer that does not exist; that path is left out.",
          gameObject().Name()));
      continue;
    }
    auto provider = std::make_shared<PathProvider>(drawer.Get());
    if (exitPoint) provider->SetExitPoint(*exitPoint);
    _pathProviders.push_back(std::move(provider));
  }
  if (_pathProviders.empty())
    engine::Log::Error(engine::Format(
        "[PortalExit] {0} has no path drawers: visitors sent here have no path to run.",
        gameObject().Name()));
}

std::shared_ptr<PathProvider> PortalExit::GetPathProvider() {
  if (!_initialized) {
    // Nobody handed this exit the house's exit: its paths end where their drawers end.
    engine::Log::Error(
        engine::Format("[PortalExit] {0} was used before it was given the house's exit point.",
                       gameObject().Name()));
    MakeProviders(nullptr);
  }
  if (_pathProviders.empty()) return nullptr;
  const size_t count = _pathProviders.size();
  // With three providers and _idx at 2, this call returns the third and leaves _idx at 0.
  const size_t index = static_cast<size_t>(_idx) % count;
  // Kept below the count: the same turns as a counter that only grows, without overflowing.
  _idx = static_cast<int32_t>((index + 1) % count);
  return _pathProviders[index];
}

void PortalEntrance::OnTriggerEnter(engine::Collider& other) {
  Visitor* visitor = VisitorOfCollider(other);
  if (!visitor) return;
  PortalExit* exit = portalExit.Get();
  if (!exit) {
    // One message per entrance, however many visitors pass.
    if (!_warnedNoExit)
      engine::Log::Error(engine::Format(
          "[PortalEntrance] {0} leads nowhere (no portal exit); visitors run on through it.",
          gameObject().Name()));
    _warnedNoExit = true;
    return;
  }
  visitor->TeleportTo(*exit);
}

}  // namespace dusk
