#pragma once
// The physics layer in one include: colliders, rigid bodies, joints, layers and the world.
#include "engine/physics/character_joint.h"
#include "engine/physics/collider.h"
#include "engine/physics/layers.h"
#include "engine/physics/physics_world.h"
#include "engine/physics/rigidbody.h"

namespace engine {

class ComponentRegistry;

// Makes the physics components known to content under their type names ("BoxCollider",
// "SphereCollider", "CapsuleCollider", "MeshCollider", "Rigidbody", "CharacterJoint").
void RegisterPhysicsComponents(ComponentRegistry& registry);

}  // namespace engine
