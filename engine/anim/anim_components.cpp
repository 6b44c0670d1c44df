/*
 * Makes Animator available to the given component registry under the key "Animator".
 */
#include "engine/anim/anim_components.h"

#include "engine/anim/animator.h"
#include "engine/resources/component_registry.h"

namespace engine {

void RegisterAnimComponents(ComponentRegistry& registry) {
  registry.Register<Animator>("Animator");
}

}  // namespace engine
