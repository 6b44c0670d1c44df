/*
 * Keeps the ownership and the root list of a scene's objects. _objects owns them in no fixed
 * order, while _roots points at the top-level transforms in order. Each object stores its own slot
 * in _sceneIndex, which CreateObject, Release and Adopt must keep equal to its place in _objects.
 */
#include "engine/core/scene.h"

#include <algorithm>

#include "engine/core/engine.h"

namespace engine {

Scene::Scene(Engine& engine, std::string name, bool persistent)
    : _engine(engine), _name(std::move(name)), _persistent(persistent) {}

Scene::~Scene() {
  // Objects still here when the engine goes are torn down without lifecycle calls; the
  // engine unloads scenes properly before that.
  _roots.clear();
  _objects.clear();
}

GameObject& Scene::CreateObject(std::string name, Transform* parent) {
  auto obj = std::make_unique<GameObject>(*this, std::move(name));
  // The reference outlives the move below: the object stays on the heap and only its owning
  // pointer moves.
  GameObject& ref = *obj;
  ref._sceneIndex = _objects.size();
  _objects.push_back(std::move(obj));
  if (parent) {
    // Parent's scene adopts it; Adopt moves ownership when the scenes differ.
    AddRoot(&ref._transform);
    ref._transform.SetParent(parent, false);
  } else {
    AddRoot(&ref._transform);
  }
  return ref;
}

GameObject* Scene::Find(std::string_view path) const {
  size_t slash = path.find('/');
  std::string_view rootName = path.substr(0, slash);
  for (Transform* r : _roots) {
    // Roots may share a name: for "House/Exit", a House without an Exit is passed over and the
    // search goes on.
    if (r->gameObject().Name() != rootName) continue;
    if (slash == std::string_view::npos) return &r->gameObject();
    if (Transform* t = r->Find(path.substr(slash + 1))) return &t->gameObject();
  }
  return nullptr;
}

void Scene::AddRoot(Transform* t, int index) {
  if (index < 0 || index > static_cast<int>(_roots.size()))
    _roots.push_back(t);
  else
    _roots.insert(_roots.begin() + index, t);
}

void Scene::RemoveRoot(Transform* t) {
  auto it = std::find(_roots.begin(), _roots.end(), t);
  if (it != _roots.end()) _roots.erase(it);
}

std::unique_ptr<GameObject> Scene::Release(GameObject& obj) {
  size_t i = obj._sceneIndex;
  std::unique_ptr<GameObject> owned = std::move(_objects[i]);
  // The last object fills the gap, so nothing else shifts; with 5 objects, releasing slot 1 moves
  // slot 4 there.
  if (i + 1 != _objects.size()) {
    _objects[i] = std::move(_objects.back());
    _objects[i]->_sceneIndex = i;
  }
  _objects.pop_back();
  return owned;
}

void Scene::Adopt(GameObject& obj) {
  Scene& from = *obj._scene;
  if (&from == this) return;
  std::unique_ptr<GameObject> owned = from.Release(obj);
  from.RemoveRoot(&obj._transform);
  obj._scene = this;
  obj._sceneIndex = _objects.size();
  _objects.push_back(std::move(owned));
  // Each child still in another scene is moved in turn; one already here ends its branch at once.
  for (Transform* c : obj._transform._children) Adopt(c->gameObject());
}

}  // namespace engine
