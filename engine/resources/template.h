#pragma once
// Templates and scene content: JSON object trees instantiated through the component
// registry.
//
// One object:
//   {
//     "name": "Monster", "id": "root", "tag": "Monster", "layer": 8, "active": true,
//     "transform": {"position": [0, 1, 0], "rotation": [0, 90, 0], "scale": [1, 1, 1]},
//     "components": [
//       {"type": "Monster", "id": "brain", "enabled": true,
//        "fields": {"speed": 2.5, "body": {"ref": "body"}, "shell": {"template": "FX/Shell"}}}
//     ],
//     "children": [ ...objects... ]
//   }
// Every key but "name" is optional. Ids are local to one file and shared by objects and
// components; a reference to an object id in a component-typed field means the first
// component of that type on the object. A template file is one object; a scene file is a
// list of root objects (or {"objects": [...]}).
//
// Instantiation builds the whole tree under an inactive root, sets every field and resolves
// every reference to the new instances, and only then applies the root's authored active
// flag, so Awake and OnEnable see finished objects. Broken parts (an unknown component type,
// a reference to an unknown id, a value of the wrong kind) are left out and reported; the
// rest is built.
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "engine/core/math.h"
#include "engine/core/object.h"
#include "engine/resources/template_ref.h"

namespace engine {

class Scene;

// What went wrong while loading or instantiating content. Every line is also logged.
struct ContentReport {
  std::vector<std::string> errors;
  std::vector<std::string> warnings;
  bool Ok() const { return errors.empty(); }
  void Clear() {
    errors.clear();
    warnings.clear();
  }
};

class Template {
 public:
  // `source` names the template in messages (its file); `path` is its resource path.
  Template(nlohmann::json root, std::string source, std::string path = {});

  const std::string& Source() const { return _source; }
  const std::string& Path() const { return _path; }
  const nlohmann::json& Json() const { return _json; }
  // The root object's authored name.
  std::string Name() const;

 private:
  friend GameObject* InstantiateTemplate(const Template&, Scene&, Transform*, const Vec3*,
                                         const Quat*, ContentReport*);
  nlohmann::json _json;
  std::string _source;
  std::string _path;
  // A cached template is instantiated many times (pools); its problems are logged the
  // first time only, though every report still lists them.
  mutable bool _logged = false;
};

class Templates {
 public:
  // Parsed once per resource root and path; a failed load is remembered too (and logged
  // once). Null when the file is missing, malformed or not one object.
  static std::shared_ptr<const Template> Load(std::string_view path,
                                              ContentReport* report = nullptr);
  // Every template directly inside a resource folder, in path order; broken ones skipped.
  static std::vector<std::shared_ptr<const Template>> LoadAll(std::string_view folder,
                                                              ContentReport* report = nullptr);
  static bool Exists(std::string_view path);
  // Forgets every parsed template (tests that switch the resource root, content reloads).
  static void ClearCache();
};

// Under `parent`, or at the root of the active scene when it is null.
GameObject* Instantiate(const Template& t, Transform* parent = nullptr,
                        ContentReport* report = nullptr);
// At the root of `scene`.
GameObject* Instantiate(const Template& t, Scene& scene, ContentReport* report = nullptr);
// Placed at a world position and rotation before it wakes.
GameObject* Instantiate(const Template& t, const Vec3& position, const Quat& rotation,
                        Transform* parent = nullptr, ContentReport* report = nullptr);
// Clones a live object with its subtree. References that point inside the subtree are
// remapped to the clones; references that point outside keep pointing where they did.
// Only registered components and their serialised fields are copied. With no parent the
// clone goes to the root of the original's scene.
GameObject* Instantiate(GameObject& original, Transform* parent = nullptr,
                        ContentReport* report = nullptr);
// The general form behind the overloads above; position and rotation may be null.
GameObject* InstantiateTemplate(const Template& t, Scene& scene, Transform* parent,
                                const Vec3* position, const Quat* rotation, ContentReport* report);

// Populates a scene (made with Engine::CreateScene) from a scene resource: `path` is looked
// for under "scenes/" first, then as given. False when something was reported as an error.
bool LoadSceneContent(Scene& scene, std::string_view path, ContentReport* report = nullptr);
// The same from parsed JSON; `source` names it in messages.
bool LoadSceneContentJson(Scene& scene, const nlohmann::json& content, std::string_view source,
                          ContentReport* report = nullptr);

// Live objects back to content, in the format above (Euler rotations, ids only where
// something refers to them). References to objects outside what is saved become null,
// with a warning.
nlohmann::json SaveTemplateJson(GameObject& root, ContentReport* report = nullptr);
nlohmann::json SaveSceneJson(const Scene& scene, ContentReport* report = nullptr);

}  // namespace engine
