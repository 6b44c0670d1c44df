#pragma once
// Where a portal sends a visitor: a place to stand and the path to run from there.
#include <memory>

#include "engine/core/math.h"

namespace dusk {

class PathProvider;

class ITeleportDestination {
 public:
  virtual ~ITeleportDestination() = default;
  virtual engine::Vec3 GetExitPosition() const = 0;
  // The provider for the next visitor through; consecutive visitors may get different ones.
  virtual std::shared_ptr<PathProvider> GetPathProvider() = 0;
};

}  // namespace dusk
