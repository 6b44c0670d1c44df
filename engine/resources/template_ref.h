#pragma once
// A field that names another template resource, written {"template": "Monsters/1101"} in
// content: a shell a monster fires, the coin a visitor drops. It holds only the path; the
// template is loaded (and cached) on first use, so a template may refer to itself.
#include <memory>
#include <string>

namespace engine {

struct ContentReport;
class GameObject;
class Template;
class Transform;

class TemplateRef {
 public:
  TemplateRef() = default;
  explicit TemplateRef(std::string path) : _path(std::move(path)) {}

  const std::string& Path() const { return _path; }
  bool IsSet() const { return !_path.empty(); }
  explicit operator bool() const { return IsSet(); }

  // Null when unset or when the template cannot be loaded (which is logged).
  std::shared_ptr<const Template> Get() const;
  // Null when the template cannot be loaded.
  GameObject* Instantiate(Transform* parent = nullptr, ContentReport* report = nullptr) const;

  bool operator==(const TemplateRef& other) const { return _path == other._path; }

 private:
  std::string _path;
  mutable std::shared_ptr<const Template> _loaded;
};

}  // namespace engine
