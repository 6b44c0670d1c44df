#pragma once
// Registers the monster kinds of this folder, and the small components their templates carry,
// with the component registry. The monster base registers its own parts separately.
namespace engine {
class ComponentRegistry;
}

namespace dusk {

void RegisterMonsterKindComponents(engine::ComponentRegistry& registry);

}  // namespace dusk
