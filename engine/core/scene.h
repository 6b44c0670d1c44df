#pragma once
// A scene owns its objects. The engine keeps one persistent scene for the whole run and
// loads further scenes additively on top of it; one of them is the active scene, into which
// new objects go by default.
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/object.h"

namespace engine {

class Scene {
 public:
  Scene(Engine& engine, std::string name, bool persistent);
  ~Scene();
  Scene(const Scene&) = delete;
  Scene& operator=(const Scene&) = delete;

  const std::string& Name() const { return _name; }
  bool IsPersistent() const { return _persistent; }
  // False once an unload was asked for; its objects go at the end of the step.
  bool IsLoaded() const { return _loaded; }
  Engine& GetEngine() const { return _engine; }

  GameObject& CreateObject(std::string name, Transform* parent = nullptr);
  const std::vector<Transform*>& RootObjects() const { return _roots; }
  size_t ObjectCount() const { return _objects.size(); }
  // Root name, or a path from a root such as "House/Exit".
  GameObject* Find(std::string_view path) const;

  template <class T>
  T* FindObjectOfType(bool includeInactive = false) const {
    for (Transform* root : _roots)
      if (T* t = root->gameObject().GetComponentInChildren<T>(includeInactive)) return t;
    return nullptr;
  }
  template <class T>
  void FindObjectsOfType(std::vector<T*>& out, bool includeInactive = false) const {
    for (Transform* root : _roots) root->gameObject().GetComponentsInChildren(out, includeInactive);
  }

 private:
  friend class Engine;
  friend class GameObject;
  friend class Transform;

  void AddRoot(Transform* t, int index = -1);
  void RemoveRoot(Transform* t);
  // Moves an object (and its subtree, which follows it) into this scene.
  void Adopt(GameObject& obj);
  std::unique_ptr<GameObject> Release(GameObject& obj);

  Engine& _engine;
  std::string _name;
  bool _persistent;
  bool _loaded = true;
  std::vector<std::unique_ptr<GameObject>> _objects;
  std::vector<Transform*> _roots;
};

}  // namespace engine
