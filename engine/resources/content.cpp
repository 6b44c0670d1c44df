// Building object trees from content and writing live trees back out. Cloning a live object
// is the two in a row: the writer turns references inside the subtree into local ids and
// those outside into "external" slots, and the builder maps them back.
#include <unordered_map>

#include "engine/core/engine.h"
#include "engine/core/format.h"
#include "engine/core/log.h"
#include "engine/resources/archive.h"
#include "engine/resources/component_registry.h"
#include "engine/resources/resources.h"
#include "engine/resources/template.h"

namespace engine {

using nlohmann::json;

namespace {

using Target = ArchiveContext::Target;

// Where a reference that leaves the cloned subtree points. The position in the writer's list is
// the number in {"external": n}, and the builder reads the same list by that number. The target is
// held by handle, so it may die between writing and building.
struct ExternalRef {
  Handle<GameObject> object;
  Handle<Component> component;
};

// The writer leaves this tag out; a builder that finds no "tag" leaves the new object's tag as it
// was created.
const char* const kUntagged = "Untagged";

// Empty parts drop out along with their separator. Source "a.json", path "Root/Door", scope
// "components[2] (Lock)" and field "speed" give "a.json: Root/Door: components[2] (Lock).speed:
// message". A field that starts with an index joins the scope without a dot.
std::string JoinMessage(std::string_view source, std::string_view objectPath,
                        std::string_view scope, const FieldPath* field, std::string_view message) {
  std::string line(source);
  if (!objectPath.empty()) {
    line += ": ";
    line += objectPath;
  }
  std::string where(scope);
  if (field) {
    std::string f = field->ToString();
    if (!where.empty() && !f.empty() && f[0] != '[') where += '.';
    where += f;
  }
  if (!where.empty()) {
    line += ": ";
    line += where;
  }
  line += ": ";
  line += message;
  return line;
}

// Logging comes first because the push moves the line away. With `log` false the report still
// receives everything.
void Deliver(bool isError, std::string line, ContentReport* report, bool log) {
  if (isError) {
    if (log) Log::Error(line);
    if (report) report->errors.push_back(std::move(line));
  } else {
    if (log) Log::Warning(line);
    if (report) report->warnings.push_back(std::move(line));
  }
}

// ---------------------------------------------------------------------------------------
// Building

class ContentBuilder final : public ArchiveContext {
 public:
  // `source`, `externals` and the JSON given to BuildRoot are kept as views or pointers, so they
  // must outlive the builder. Call BuildRoot for each root first, then ApplyFields, then Activate.
  ContentBuilder(std::string_view source, ContentReport* report, bool log,
                 const std::vector<ExternalRef>* externals = nullptr)
      : _source(source), _report(report), _log(log), _externals(externals) {}

  // The root is created inactive; Activate applies its authored flag once all is set.
  GameObject* BuildRoot(const json& entry, Scene& scene, Transform* parent) {
    bool active = true;
    // Parent node -1 marks a root. The non-null flag pointer makes BuildObject keep the object
    // inactive and hand back the authored flag instead of applying it.
    GameObject* root = BuildObject(entry, scene, parent, -1, &active);
    if (root) _roots.push_back({root, active});
    return root;
  }

  // The second pass. Serializers run only now because a field may refer to an id that appears
  // later in the content, and LookupId knows an id only once its object or component has been
  // built.
  void ApplyFields() {
    for (const Pending& p : _pending) {
      // An earlier serializer in this loop may have destroyed the component.
      if (p.component->IsDestroyed()) continue;
      // The scope has a type but no label or index, so a message reads "Monster.speed" and not
      // "components[2] (Monster).speed".
      Enter(p.node, Scope{nullptr, -1, p.entry->name});
      Archive ar(*this, Archive::Mode::Read, p.fields, nullptr);
      if (p.entry->serialize) p.entry->serialize(*p.component, ar);
      ar.ReportUnknownFields();
    }
    _pending.clear();
  }

  // The last pass: a root authored as inactive stays that way, and one destroyed while the fields
  // were applied is skipped.
  void Activate() {
    for (const RootEntry& r : _roots) {
      if (r.active && !r.object->IsDestroyed()) r.object->SetActive(true);
    }
  }

  bool Failed() const { return _failed; }

  // The place named in the message comes from the last Enter call, so code that may report has to
  // call Enter first.
  void Report(bool isError, const FieldPath* path, std::string_view message) override {
    if (isError) _failed = true;
    Deliver(isError, JoinMessage(_source, ObjectPath(_node), _scope.ToString(), path, message),
            _report, _log);
  }

  // Ids are shared by all roots of one builder, so objects in different roots of a scene can refer
  // to each other.
  bool LookupId(std::string_view id, const FieldPath& path, Target& out) override {
    auto it = _ids.find(id);
    if (it == _ids.end()) {
      Report(true, &path, Format("reference to unknown id \"{0}\"", id));
      return false;
    }
    out = it->second.target;
    return true;
  }

  bool LookupExternal(size_t index, const FieldPath& path, Target& out) override {
    // Only a clone supplies externals. For templates and scenes the base class decides what an
    // "external" reference means.
    if (!_externals || index >= _externals->size()) {
      return ArchiveContext::LookupExternal(index, path, out);
    }
    // Whatever died since the original was written reads as null, as it would there.
    const ExternalRef& e = (*_externals)[index];
    out.object = e.object.Get();
    out.component = e.component.Get();
    return true;
  }

 private:
  // One built object and the index of its parent in _nodes, -1 for a root. ObjectPath follows
  // these links to name an object in messages.
  struct Node {
    GameObject* object;
    int parent;
  };
  // A component whose fields wait for ApplyFields. `fields` points into the content or at a shared
  // empty object, and is never null.
  struct Pending {
    Component* component;
    const ComponentRegistry::Entry* entry;
    const json* fields;
    int node;
  };
  struct RootEntry {
    GameObject* object;
    bool active;
  };
  // `node` is the object where the id was first used, kept for the duplicate message.
  struct IdEntry {
    Target target;
    int node;
  };

  // Builds one object and, by recursion, its children, parents first. A non-null `rootActive`
  // marks the root. It returns null only when the entry is not an object; the caller's loop over
  // children then carries on with the next sibling.
  GameObject* BuildObject(const json& entry, Scene& scene, Transform* parent, int parentNode,
                          bool* rootActive) {
    if (!entry.is_object()) {
      Report(
          true, nullptr,
          Format("expected an object, got {0}", entry.is_array() ? "a list" : entry.type_name()));
      return nullptr;
    }
    GameObject& obj = scene.CreateObject("GameObject", parent);
    // Nothing may wake before the whole tree is built and its fields are set.
    if (rootActive) obj.SetActive(false);
    // Links between nodes are indices because _nodes grows during the recursion, which would
    // invalidate pointers into it.
    int node = static_cast<int>(_nodes.size());
    _nodes.push_back({&obj, parentNode});
    Enter(node, {});

    Archive ar(*this, Archive::Mode::Read, &entry, nullptr);
    // Name, tag and layer start from the new object's own values, so whatever the content does not
    // set is written back unchanged.
    std::string name = obj.Name();
    ar.Field("name", name);
    obj.SetName(std::move(name));
    std::string tag = obj.Tag();
    ar.Field("tag", tag);
    obj.SetTag(std::move(tag));
    int layer = obj.Layer();
    ar.Field("layer", layer);
    obj.SetLayer(layer);
    bool active = true;
    ar.Field("active", active);
    // Ids are recorded while building and looked up only in ApplyFields, so the order of objects
    // in the content does not matter to references.
    if (const json* id = ar.TakeRaw("id")) RegisterId(*id, Target{&obj, nullptr}, nullptr);
    if (const json* t = ar.TakeRaw("transform")) ReadTransform(*t, obj.transform());
    if (const json* list = ar.TakeRaw("components")) BuildComponents(*list, obj, node);
    if (const json* children = ar.TakeRaw("children")) {
      if (!children->is_array()) {
        FieldPath path{nullptr, "children"};
        Report(true, &path, "expected a list of objects");
      } else {
        for (size_t i = 0; i < children->size(); ++i) {
          // Set again for each child, because building the previous one moved the position into
          // its subtree. A number as the third child is thus reported at this object with scope
          // "children[2]".
          Enter(node, Scope{"children", static_cast<int>(i), {}});
          BuildObject((*children)[i], scene, &obj.transform(), node, nullptr);
        }
      }
      // Back to this object, so that unknown fields are not blamed on the last child.
      Enter(node, {});
    }
    ar.ReportUnknownFields();

    // The root's flag waits for Activate. A child can be switched off at once, since its root is
    // still inactive and nothing wakes either way.
    if (rootActive) {
      *rootActive = active;
    } else if (!active) {
      obj.SetActive(false);
    }
    return &obj;
  }

  void ReadTransform(const json& t, Transform& transform) {
    Enter(_node, Scope{"transform", -1, {}});
    if (!t.is_object()) {
      Report(true, nullptr, "expected an object with position, rotation and scale");
    } else {
      Archive ar(*this, Archive::Mode::Read, &t, nullptr);
      // These defaults are the values WriteObject leaves out, so a missing field reads back as
      // what was saved. All three are set even when the content names just one.
      Vec3 position(0);
      Quat rotation = QuatIdentity();
      Vec3 scale(1);
      ar.Field("position", position);
      ar.Field("rotation", rotation);
      ar.Field("scale", scale);
      ar.ReportUnknownFields();
      transform.SetLocalPosition(position);
      transform.SetLocalRotation(rotation);
      transform.SetLocalScale(scale);
    }
    // Clears the "transform" scope, which would otherwise label later messages about this object.
    Enter(_node, {});
  }

  // Attaches the components in list order. A bad entry is reported and skipped, and the rest are
  // still attached. Field values are not read here but queued for ApplyFields.
  void BuildComponents(const json& list, GameObject& obj, int node) {
    if (!list.is_array()) {
      FieldPath path{nullptr, "components"};
      Report(true, &path, "expected a list of components");
      return;
    }
    const ComponentRegistry& registry = ComponentRegistry::Global();
    for (size_t i = 0; i < list.size(); ++i) {
      const json& c = list[i];
      Enter(node, Scope{"components", static_cast<int>(i), {}});
      if (!c.is_object()) {
        Report(true, nullptr, "expected an object with a \"type\"");
        continue;
      }
      Archive ar(*this, Archive::Mode::Read, &c, nullptr);
      const json* type = ar.TakeRaw("type");
      if (!type || !type->is_string()) {
        Report(true, nullptr, "a component needs a \"type\" naming a registered component");
        continue;
      }
      const std::string& typeName = type->get_ref<const std::string&>();
      const ComponentRegistry::Entry* entry = registry.Find(typeName);
      if (!entry) {
        Report(true, nullptr, Format("unknown component type \"{0}\"", typeName));
        continue;
      }
      // From here on messages for this entry name the type too, as in "components[2] (Monster)".
      // The view points at the registry's entry, not at the content.
      _scope.type = entry->name;
      // Attached under the registered name, by which EntryOf finds the entry again when the
      // component is written.
      Component& component = obj.AttachComponent(entry->create(), entry->stepMask, entry->name);
      bool enabled = true;
      ar.Field("enabled", enabled);
      if (!enabled) component.SetEnabled(false);
      if (const json* id = ar.TakeRaw("id")) RegisterId(*id, Target{nullptr, &component}, nullptr);
      const json* fields = ar.TakeRaw("fields");
      if (fields && !fields->is_object()) {
        FieldPath path{nullptr, "fields"};
        Report(true, &path, "expected an object of field values");
        // The component stays and is treated as if it had no fields.
        fields = nullptr;
      }
      ar.ReportUnknownFields();
      // Static because _pending keeps its address after this function returns. Components without
      // fields are queued as well, so their serializer still runs on an empty object.
      static const json kNoFields = json::object();
      _pending.push_back({&component, entry, fields ? fields : &kNoFields, node});
    }
    Enter(node, {});
  }

  void RegisterId(const json& id, Target target, const FieldPath* path) {
    FieldPath idPath{path, "id"};
    if (!id.is_string() || id.get_ref<const std::string&>().empty()) {
      Report(true, &idPath, "an id is a non-empty string");
      return;
    }
    const std::string& key = id.get_ref<const std::string&>();
    // emplace keeps the first entry, so after a duplicate the id still refers to its first user.
    // Objects and components share this one map.
    auto [it, added] = _ids.emplace(std::string_view(key), IdEntry{target, _node});
    if (!added) {
      Report(true, &idPath,
             Format("duplicate id \"{0}\" (first used by {1})", key, ObjectPath(it->second.node)));
    }
  }

  // Where inside an object the reader is, kept as parts: the text is only needed when
  // something goes wrong.
  struct Scope {
    const char* label = nullptr;  // "transform", "components", "children"
    int index = -1;
    std::string_view type;  // a component type
    // {"components", 2, "Monster"} gives "components[2] (Monster)", a type alone gives "Monster",
    // and an empty scope gives an empty string, which JoinMessage leaves out.
    std::string ToString() const {
      std::string out = label ? label : "";
      if (index >= 0) out += Format("[{0}]", index);
      if (!type.empty()) out += out.empty() ? std::string(type) : Format(" ({0})", type);
      return out;
    }
  };

  void Enter(int node, Scope scope) {
    _node = node;
    _scope = scope;
  }

  // Climbs from the node to its root and joins the names in reverse, as in "Root/Door/<unnamed>".
  // Names are read at the time of the call. Node -1, before any object exists, gives an empty
  // path.
  std::string ObjectPath(int node) const {
    if (node < 0) return {};
    std::vector<const std::string*> names;
    for (int n = node; n >= 0; n = _nodes[static_cast<size_t>(n)].parent) {
      names.push_back(&_nodes[static_cast<size_t>(n)].object->Name());
    }
    std::string out;
    for (auto it = names.rbegin(); it != names.rend(); ++it) {
      if (!out.empty()) out += '/';
      out += (*it)->empty() ? std::string("<unnamed>") : **it;
    }
    return out;
  }

  std::string_view _source;
  ContentReport* _report;
  bool _log;
  const std::vector<ExternalRef>* _externals;
  std::vector<Node> _nodes;
  std::vector<Pending> _pending;
  std::vector<RootEntry> _roots;
  // Keys point into the content, which outlives the builder.
  std::unordered_map<std::string_view, IdEntry> _ids;
  int _node = -1;
  Scope _scope;
  bool _failed = false;
};

// ---------------------------------------------------------------------------------------
// Writing

class ContentWriter final : public ArchiveContext {
 public:
  // With `forClone`, references that leave the subtree become external slots; without it they are
  // saved as null with a warning. Call Index for all roots, then Write, then AddIds.
  ContentWriter(bool forClone, std::string_view source, ContentReport* report)
      : _forClone(forClone), _source(source), _report(report) {}

  // Every root is indexed before any is written, so references between them resolve.
  void Index(GameObject& obj) {
    // Leaves out the whole subtree of a dying object, as WriteObject and SaveSceneJson do. All of
    // them must skip the same objects, or the numbers no longer fit.
    if (obj.IsDestroying()) return;
    // Numbers follow the walk: the object, its components, then its children. A root with children
    // A and B, where A has no children, gets 0, 1 and 2. AddIds repeats this walk over the JSON.
    _objectIndex.emplace(&obj, static_cast<int>(_objectIndex.size()));
    for (const auto& c : obj.Components()) {
      if (Saves(*c)) _componentIndex.emplace(c.get(), static_cast<int>(_componentIndex.size()));
    }
    for (Transform* child : obj.transform().Children()) Index(child->gameObject());
    // One flag for each number, false until WriteReference meets a reference to it.
    _objectReferenced.resize(_objectIndex.size());
    _componentReferenced.resize(_componentIndex.size());
  }

  json Write(GameObject& root) {
    _root = &root;
    return WriteObject(root);
  }

  // Ids go in once everything is written, because a reference may point at an object
  // written later. Call for each written tree in the order they were indexed.
  void AddIds(json& obj) {
    // The counters run on from tree to tree, so they match the numbers from Index only if no tree
    // is skipped or walked twice.
    size_t o = static_cast<size_t>(_objectsWalked++);
    // Only referenced objects get an id. The prefixes "o" and "c" keep object 3 and component 3
    // apart in the builder's single id map.
    if (_objectReferenced[o]) obj["id"] = Format("o{0}", o);
    if (auto cs = obj.find("components"); cs != obj.end()) {
      for (json& c : *cs) {
        size_t k = static_cast<size_t>(_componentsWalked++);
        if (_componentReferenced[k]) c["id"] = Format("c{0}", k);
      }
    }
    if (auto ch = obj.find("children"); ch != obj.end()) {
      for (json& child : *ch) AddIds(child);
    }
  }

  const std::vector<ExternalRef>& Externals() const { return _externals; }
  bool Failed() const { return _failed; }

  void Report(bool isError, const FieldPath* path, std::string_view message) override {
    if (isError) _failed = true;
    Deliver(isError, JoinMessage(_source, PathOf(_current), _scope, path, message), _report, true);
  }

  // A target among the indexed objects is written as {"ref": "o2"} or {"ref": "c2"} and flagged,
  // so that AddIds puts the matching id on it. Anything else counts as outside, including a
  // component that Saves refused.
  json WriteReference(const Target& t, const FieldPath& path) override {
    if (t.component) {
      if (auto it = _componentIndex.find(t.component); it != _componentIndex.end()) {
        _componentReferenced[static_cast<size_t>(it->second)] = true;
        return json{{"ref", Format("c{0}", it->second)}};
      }
    } else if (t.object) {
      if (auto it = _objectIndex.find(t.object); it != _objectIndex.end()) {
        _objectReferenced[static_cast<size_t>(it->second)] = true;
        return json{{"ref", Format("o{0}", it->second)}};
      }
    }
    if (_forClone) {
      ExternalRef e;
      if (t.object) e.object = t.object->GetHandle();
      if (t.component) e.component = t.component->GetHandle();
      // Each outside reference takes a new slot, even for a target met before. The third one is
      // written as {"external": 2}.
      _externals.push_back(std::move(e));
      return json{{"external", _externals.size() - 1}};
    }
    GameObject* outside = t.component ? &t.component->gameObject() : t.object;
    // A warning and not an error, so Failed stays false. For a component the message names the
    // object that holds it.
    Report(false, &path,
           Format("reference to \"{0}\" outside the saved objects was saved as null",
                  outside->Name()));
    return nullptr;
  }

  bool ExactRotations() const override { return _forClone; }

 private:
  // Must accept the same components that WriteObject writes. A component numbered here but missing
  // from the JSON would shift every later "c" id in AddIds.
  static bool Saves(const Component& c) {
    return !c.IsDestroying() && ComponentRegistry::Global().EntryOf(c) != nullptr;
  }

  // Writes one object and its subtree, leaving out values the builder would supply itself, such as
  // an untagged tag, layer 0, an active flag or an identity transform.
  json WriteObject(GameObject& obj) {
    _current = &obj;
    _scope = {};
    json j = json::object();
    j["name"] = obj.Name();
    if (obj.Tag() != kUntagged) j["tag"] = obj.Tag();
    if (obj.Layer() != 0) j["layer"] = obj.Layer();
    if (!obj.ActiveSelf()) j["active"] = false;

    json t = json::object();
    Transform& tr = obj.transform();
    Archive ta(*this, Archive::Mode::Write, nullptr, &t);
    Vec3 position = tr.LocalPosition();
    Quat rotation = tr.LocalRotation();
    Vec3 scale = tr.LocalScale();
    if (position != Vec3(0)) ta.Field("position", position);
    if (rotation != QuatIdentity()) ta.Field("rotation", rotation);
    if (scale != Vec3(1)) ta.Field("scale", scale);
    if (!t.empty()) j["transform"] = std::move(t);

    json components = json::array();
    for (const auto& c : obj.Components()) {
      if (c->IsDestroying()) continue;
      const ComponentRegistry::Entry* entry = ComponentRegistry::Global().EntryOf(*c);
      if (!entry) {
        // The scope may still hold the previous component's name, which would put this error in
        // the wrong place.
        _scope = {};
        Report(true, nullptr,
               Format("component of unregistered type {0} was left out",
                      detail::DisplayTypeName(typeid(*c))));
        continue;
      }
      _scope = entry->name;
      json cj = json::object();
      cj["type"] = entry->name;
      if (!c->Enabled()) cj["enabled"] = false;
      if (entry->serialize) {
        json fields = json::object();
        Archive ar(*this, Archive::Mode::Write, nullptr, &fields);
        entry->serialize(*c, ar);
        if (!fields.empty()) cj["fields"] = std::move(fields);
      }
      components.push_back(std::move(cj));
    }
    _scope = {};
    if (!components.empty()) j["components"] = std::move(components);

    json children = json::array();
    for (Transform* child : tr.Children()) {
      if (child->gameObject().IsDestroying()) continue;
      children.push_back(WriteObject(child->gameObject()));
    }
    if (!children.empty()) j["children"] = std::move(children);
    // Writing the children moved _current into the subtree.
    _current = &obj;
    return j;
  }

  // From the root being written, as the builder names objects.
  std::string PathOf(const GameObject* obj) const {
    if (!obj) return {};
    std::string out = obj->Name();
    // The path starts at the written root even if that has parents: saving "Door" from under
    // "House" gives "Door/Handle", where PathInScene would give "House/Door/Handle".
    if (obj == _root) return out;
    for (const Transform* t = obj->transform().Parent(); t; t = t->Parent()) {
      out = t->gameObject().Name() + "/" + out;
      if (&t->gameObject() == _root) break;
    }
    return out;
  }

  bool _forClone;
  // An owned copy, because the save functions pass a temporary string.
  std::string _source;
  ContentReport* _report;
  std::unordered_map<const GameObject*, int> _objectIndex;
  std::unordered_map<const Component*, int> _componentIndex;
  std::vector<bool> _objectReferenced;
  std::vector<bool> _componentReferenced;
  std::vector<ExternalRef> _externals;
  int _objectsWalked = 0;
  int _componentsWalked = 0;
  const GameObject* _root = nullptr;
  const GameObject* _current = nullptr;
  std::string _scope;
  bool _failed = false;
};

std::string PathInScene(const GameObject& obj) {
  std::string out = obj.Name();
  for (const Transform* t = obj.transform().Parent(); t; t = t->Parent()) {
    out = t->gameObject().Name() + "/" + out;
  }
  return out;
}

}  // namespace

// -----------------------------------------------------------------------------------------

GameObject* InstantiateTemplate(const Template& t, Scene& scene, Transform* parent,
                                const Vec3* position, const Quat* rotation, ContentReport* report) {
  // Only the first instantiation of a template writes its problems to the log, so spawning it
  // often does not repeat them. A report is filled each time.
  bool log = !t._logged;
  t._logged = true;
  ContentBuilder builder(t.Source(), report, log);
  GameObject* root = builder.BuildRoot(t.Json(), scene, parent);
  if (!root) return nullptr;
  // Replaces the placement in the template's root. It is done before Activate, so components that
  // wake already find the object in its final place.
  if (position && rotation) {
    root->transform().SetPositionAndRotation(*position, *rotation);
  } else if (position) {
    root->transform().SetPosition(*position);
  } else if (rotation) {
    root->transform().SetRotation(*rotation);
  }
  builder.ApplyFields();
  builder.Activate();
  return root;
}

namespace {
// The parent's scene comes first, then the active scene of the running engine. With neither, the
// error is delivered here and the caller just returns null.
Scene* SceneFor(Transform* parent, std::string_view source, ContentReport* report) {
  if (parent) return &parent->gameObject().GetScene();
  if (Engine* engine = Engine::Current()) return &engine->ActiveScene();
  Deliver(true, Format("{0}: cannot instantiate without a running engine", source), report, true);
  return nullptr;
}
}  // namespace

GameObject* Instantiate(const Template& t, Transform* parent, ContentReport* report) {
  Scene* scene = SceneFor(parent, t.Source(), report);
  return scene ? InstantiateTemplate(t, *scene, parent, nullptr, nullptr, report) : nullptr;
}

GameObject* Instantiate(const Template& t, Scene& scene, ContentReport* report) {
  return InstantiateTemplate(t, scene, nullptr, nullptr, nullptr, report);
}

GameObject* Instantiate(const Template& t, const Vec3& position, const Quat& rotation,
                        Transform* parent, ContentReport* report) {
  Scene* scene = SceneFor(parent, t.Source(), report);
  return scene ? InstantiateTemplate(t, *scene, parent, &position, &rotation, report) : nullptr;
}

GameObject* Instantiate(GameObject& original, Transform* parent, ContentReport* report) {
  std::string source = Format("clone of {0}", PathInScene(original));
  if (original.IsDestroyed()) {
    Deliver(true, source + ": the original is destroyed", report, true);
    return nullptr;
  }
  // The clone goes through JSON in memory. `source`, `writer` and `tree` have to live until
  // Activate is done, because the builder points into all three.
  ContentWriter writer(true, source, report);
  writer.Index(original);
  json tree = writer.Write(original);
  writer.AddIds(tree);
  // Without a parent the clone becomes a root in the original's scene, which need not be the
  // active one.
  Scene& scene = parent ? parent->gameObject().GetScene() : original.GetScene();
  ContentBuilder builder(source, report, true, &writer.Externals());
  GameObject* root = builder.BuildRoot(tree, scene, parent);
  if (!root) return nullptr;
  builder.ApplyFields();
  builder.Activate();
  return root;
}

// Builds all roots before any fields are applied, so they may refer to each other in either
// direction. On false, objects that could be built are still in the scene.
bool LoadSceneContentJson(Scene& scene, const json& content, std::string_view source,
                          ContentReport* report) {
  const json* roots = &content;
  if (content.is_object()) {
    auto it = content.find("objects");
    roots = it != content.end() ? &*it : nullptr;
  }
  if (!roots || !roots->is_array()) {
    Deliver(true,
            Format("{0}: a scene is a list of root objects (or {\"objects\": [...]})", source),
            report, true);
    return false;
  }
  ContentBuilder builder(source, report, true);
  for (const json& entry : *roots) builder.BuildRoot(entry, scene, nullptr);
  builder.ApplyFields();
  builder.Activate();
  return !builder.Failed();
}

bool LoadSceneContent(Scene& scene, std::string_view path, ContentReport* report) {
  std::string resource = "scenes/" + std::string(path);
  // "level1" is tried as "scenes/level1" first and then as a path from the resource root.
  if (Resources::Resolve(resource).empty()) resource = std::string(path);
  std::string file = Resources::Resolve(resource);
  if (file.empty()) {
    Deliver(true,
            Format("Scene not found: \"{0}\" (looked in {1}/scenes)", path, Resources::Root()),
            report, true);
    return false;
  }
  std::string error;
  std::optional<json> content = Resources::LoadJson(resource, &error);
  if (!content) {
    if (report) report->errors.push_back(error);  // LoadJson has logged it
    return false;
  }
  return LoadSceneContentJson(scene, *content, file, report);
}

// Returns a tree even when components had to be left out; those errors reach only the log and the
// report.
json SaveTemplateJson(GameObject& root, ContentReport* report) {
  ContentWriter writer(false, Format("saving {0}", PathInScene(root)), report);
  writer.Index(root);
  json tree = writer.Write(root);
  writer.AddIds(tree);
  return tree;
}

json SaveSceneJson(const Scene& scene, ContentReport* report) {
  ContentWriter writer(false, Format("saving scene {0}", scene.Name()), report);
  for (Transform* root : scene.RootObjects()) writer.Index(root->gameObject());
  json out = json::array();
  for (Transform* root : scene.RootObjects()) {
    if (!root->gameObject().IsDestroying()) out.push_back(writer.Write(root->gameObject()));
  }
  // A separate loop, because a later root may refer to an object in a tree already written, and
  // its id can only be added once all references are known.
  for (json& tree : out) writer.AddIds(tree);
  return out;
}

}  // namespace engine
