#pragma once
// The house screen's and the result screens' components, under their own names, so the
// interface templates can name them.
namespace engine {
class ComponentRegistry;
}

namespace dusk {

void RegisterStageUIComponents(engine::ComponentRegistry& registry);

}  // namespace dusk
