/*
 * Ties the physics component types to the names content uses for them, so changing a string here
 * breaks content that still uses the old one.
 */
#include "engine/physics/physics.h"

#include "engine/resources/component_registry.h"

namespace engine {

void RegisterPhysicsComponents(ComponentRegistry& registry) {
  registry.Register<BoxCollider>("BoxCollider");
  registry.Register<SphereCollider>("SphereCollider");
  registry.Register<CapsuleCollider>("CapsuleCollider");
  registry.Register<MeshCollider>("MeshCollider");
  registry.Register<Rigidbody>("Rigidbody");
  registry.Register<CharacterJoint>("CharacterJoint");
}

}  // namespace engine
