#pragma once
// Registration of the animation layer's component types with a content registry, called
// from the composition root (a static library would drop self-registering objects).
namespace engine {

class ComponentRegistry;

// "Animator".
void RegisterAnimComponents(ComponentRegistry& registry);

}  // namespace engine
