/*
 * Finds the deployment context by a type search through the given object's scene.
 */
#include "cards/drag/deployment_context.h"

#include "engine/core/scene.h"

namespace dusk {

DeploymentContext* DeploymentContext::Find(const engine::GameObject& from) {
  return from.GetScene().FindObjectOfType<DeploymentContext>(true);
}

}  // namespace dusk
