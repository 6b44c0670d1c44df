#include "flow/flow_interfaces.h"

namespace dusk {

namespace {

// Depth first, the object before its children, children in sibling order; inactive objects
// and disabled components count, since a house scene may wake its controller later.
engine::Handle<IHousePlayController> FindHousePlayController(engine::GameObject& obj) {
  if (obj.IsDestroying()) return {};
  for (const auto& component : obj.Components()) {
    if (component->IsDestroying()) continue;
    if (dynamic_cast<IHousePlayController*>(component.get()))
      return component->HandleAs<IHousePlayController>();
  }
  for (engine::Transform* child : obj.transform().Children())
    if (auto found = FindHousePlayController(child->gameObject())) return found;
  return {};
}

}  // namespace

void HouseSceneObjects::Search(engine::GameObject& root,
                               engine::Handle<engine::GameObject> mainCamera) {
  if (!MainCamera) MainCamera = std::move(mainCamera);
  if (!HousePlayController) HousePlayController = FindHousePlayController(root);
}

}  // namespace dusk
