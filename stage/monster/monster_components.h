#pragma once
// Registers the monster base and its building blocks with the component registry (the
// kinds register theirs separately).
namespace engine {
class ComponentRegistry;
}

namespace dusk {

void RegisterMonsterComponents(engine::ComponentRegistry& registry);

}  // namespace dusk
