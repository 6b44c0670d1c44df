/*
 * Loads JSON templates on demand and shares one parsed copy among all callers. A load looks in a
 * process-wide cache keyed by resource root and path, and on a miss resolves the file, parses it
 * and stores either the template or the error text. Folder loads and template references go
 * through the same load, and a reference also keeps its own pointer after the first success.
 */
#include "engine/resources/template.h"

#include <unordered_map>
#include <unordered_set>

#include "engine/core/format.h"
#include "engine/core/log.h"
#include "engine/resources/resources.h"

namespace engine {

using nlohmann::json;

Template::Template(json root, std::string source, std::string path)
    : _json(std::move(root)), _source(std::move(source)), _path(std::move(path)) {}

std::string Template::Name() const {
  // A missing name, or one that is not a string, gives an empty string; get would throw on a
  // number.
  auto it = _json.find("name");
  return it != _json.end() && it->is_string() ? it->get<std::string>() : std::string();
}

namespace {

struct CachedTemplate {
  std::shared_ptr<const Template> loaded;
  std::string error;  // why it failed, handed to every later caller
};

struct TemplateCache {
  std::unordered_map<std::string, CachedTemplate> templates;
  std::unordered_set<std::string> existing;
};

TemplateCache& Cache() {
  static TemplateCache cache;
  return cache;
}

// The same path names different files under different resource roots.
std::string CacheKey(std::string_view path) {
  // The separator keeps root and path apart: without it root "data" with path "x/y" and root
  // "datax" with path "/y" would share the key "datax/y".
  std::string key = Resources::Root();
  key += '\n';
  key += path;
  return key;
}

std::shared_ptr<const Template> Fail(CachedTemplate& entry, std::string message,
                                     ContentReport* report, bool log) {
  if (log) Log::Error(message);
  // The report takes a copy here because the next line moves the message into the cache entry.
  if (report) report->errors.push_back(message);
  entry.error = std::move(message);
  return nullptr;
}

}  // namespace

std::shared_ptr<const Template> Templates::Load(std::string_view path, ContentReport* report) {
  TemplateCache& cache = Cache();
  std::string key = CacheKey(path);
  if (auto it = cache.templates.find(key); it != cache.templates.end()) {
    if (!it->second.loaded && report) report->errors.push_back(it->second.error);
    return it->second.loaded;
  }
  // The entry goes in before the outcome is known, and each exit below fills in its error or its
  // template.
  CachedTemplate& entry = cache.templates[key];
  std::string file = Resources::Resolve(path);
  if (file.empty()) {
    return Fail(entry,
                Format("Template not found: \"{0}\" (resources at {1})", path, Resources::Root()),
                report, true);
  }
  std::string error;
  std::optional<json> parsed = Resources::LoadJson(path, &error);
  if (!parsed) return Fail(entry, error, report, false);  // already logged
  if (!parsed->is_object()) {
    return Fail(entry,
                Format("{0}: a template is one object, not {1}", file,
                       parsed->is_array() ? "a list" : parsed->type_name()),
                report, true);
  }
  entry.loaded = std::make_shared<const Template>(std::move(*parsed), file, std::string(path));
  cache.existing.insert(key);
  return entry.loaded;
}

std::vector<std::shared_ptr<const Template>> Templates::LoadAll(std::string_view folder,
                                                                ContentReport* report) {
  std::vector<std::shared_ptr<const Template>> out;
  for (const std::string& path : Resources::List(folder)) {
    if (auto t = Load(path, report)) out.push_back(std::move(t));
  }
  return out;
}

// Tells whether the path resolves to a file, not whether it parses. Only a yes is remembered, so a
// file added later is found here, while a failed Load stays failed until ClearCache.
bool Templates::Exists(std::string_view path) {
  TemplateCache& cache = Cache();
  std::string key = CacheKey(path);
  if (cache.existing.count(key)) return true;
  if (Resources::Resolve(path).empty()) return false;
  cache.existing.insert(std::move(key));
  return true;
}

void Templates::ClearCache() {
  // Templates still held elsewhere live on, and a TemplateRef that has already loaded keeps its
  // old one.
  Cache().templates.clear();
  Cache().existing.clear();
}

std::shared_ptr<const Template> TemplateRef::Get() const {
  if (!_loaded && IsSet()) _loaded = Templates::Load(_path);
  return _loaded;
}

GameObject* TemplateRef::Instantiate(Transform* parent, ContentReport* report) const {
  if (!IsSet()) {
    if (report) report->errors.push_back("an unset template reference was instantiated");
    Log::Error("an unset template reference was instantiated");
    return nullptr;
  }
  if (!_loaded) _loaded = Templates::Load(_path, report);
  if (!_loaded) return nullptr;
  // The qualification is needed: the member of the same name hides the free function.
  return engine::Instantiate(*_loaded, parent, report);
}

}  // namespace engine
