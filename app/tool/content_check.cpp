/*
 * Checks a resource folder by parsing its JSON, running the game's own loaders over it and
 * building its templates and scenes without waking them, then returns what is wrong as a list
 * sorted by file. CheckContent points the global resource root at the folder, runs one Checker and
 * puts the root back. The Checker first fills shared tables (parsed files, monster ids, catalogue,
 * visitor templates, scene facts, stage rows), and later steps compare content against them, so
 * the order in Run matters. ContentIndex flattens a JSON tree so that components can be found by
 * type and references by id.
 */
#include "app/tool/content_check.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <set>
#include <sstream>

#include <nlohmann/json.hpp>

#include "cards/info/monster_info_provider.h"
#include "engine/core/engine.h"
#include "engine/core/format.h"
#include "engine/core/log.h"
#include "engine/render/components.h"
#include "engine/resources/component_registry.h"
#include "engine/resources/resources.h"
#include "engine/resources/template.h"
#include "flow/flow_components.h"
#include "flow/progress/house_meta_data_provider.h"
#include "flow/progress/stage_converter.h"
#include "engine/nav/nav_areas.h"
#include "engine/nav/nav_mesh.h"
#include "engine/nav/nav_mesh_source.h"
#include "stage/monster/monster_pool.h"
#include "stage/visitor/running/path_drawer.h"
#include "stage/visitor/running/path_provider.h"
#include "stage/wave/exit_trigger.h"
#include "stage/stage_components.h"

namespace dusk::tool {

namespace {

namespace fs = std::filesystem;
using json = nlohmann::json;
using engine::Format;

// One component of a content file, with the object that carries it.
struct ComponentAt {
  // Both pointers lead into the JSON tree that was indexed, so that tree must outlive this record
  // and stay unchanged.
  const json* object;
  const json* component;
  std::string type;
};

// The components of a content tree (a template's root object or a scene's list of roots),
// in hierarchy order, and where each id points.
struct ContentIndex {
  std::vector<ComponentAt> components;
  std::map<std::string, const json*> objectsById;
  std::map<std::string, ComponentAt> componentsById;

  // Adds to what is already indexed, an object's own components before those of its children.
  // Entries of the wrong shape are passed over here. When an id occurs twice, the later one wins.
  void Add(const json& object) {
    if (!object.is_object()) return;
    if (auto id = object.find("id"); id != object.end() && id->is_string())
      objectsById[id->get<std::string>()] = &object;
    if (auto comps = object.find("components"); comps != object.end() && comps->is_array()) {
      for (const json& c : *comps) {
        if (!c.is_object()) continue;
        ComponentAt at{&object, &c, c.value("type", std::string())};
        components.push_back(at);
        if (auto id = c.find("id"); id != c.end() && id->is_string())
          componentsById[id->get<std::string>()] = at;
      }
    }
    if (auto children = object.find("children"); children != object.end() && children->is_array())
      for (const json& child : *children) Add(child);
  }

  // The pointers lead into `components`, so calling Add afterwards may move the vector and leave
  // them dangling.
  std::vector<const ComponentAt*> OfType(std::string_view type) const {
    std::vector<const ComponentAt*> out;
    for (const ComponentAt& c : components)
      if (c.type == type) out.push_back(&c);
    return out;
  }
  // The object a {"ref": id} names, whether the id is an object's or a component's.
  const json* Object(const json& ref) const {
    // operator[] on a const json requires the key to exist, hence contains() before it. The same
    // pattern recurs in the checks below.
    if (!ref.is_object() || !ref.contains("ref") || !ref["ref"].is_string()) return nullptr;
    std::string id = ref["ref"].get<std::string>();
    // Object ids are tried before component ids. A component's id gives the object carrying it, so
    // callers can index that object's subtree either way. Null means that nothing in this index
    // has the id.
    if (auto it = objectsById.find(id); it != objectsById.end()) return it->second;
    if (auto it = componentsById.find(id); it != componentsById.end()) return it->second.object;
    return nullptr;
  }
};

// Null when the component has no "fields" object. Callers then fall back to the same defaults they
// use for a missing field, or report what is absent.
const json* Fields(const ComponentAt& c) {
  auto it = c.component->find("fields");
  return it != c.component->end() && it->is_object() ? &*it : nullptr;
}

std::string ObjectName(const json* object) {
  return object && object->is_object() ? object->value("name", std::string("(unnamed)"))
                                       : std::string("(unnamed)");
}

// Every {"template": path} in a tree, with the name of the object that holds it.
void CollectTemplateRefs(const json& node, const std::string& owner,
                         std::vector<std::pair<std::string, std::string>>& out) {
  if (node.is_object()) {
    std::string name = node.contains("name") && node["name"].is_string()
                           ? node["name"].get<std::string>()
                           : owner;
    // Only an object whose single key is "template" counts as a reference. For {"name": "Door",
    // "components": [{"fields": {"leaf": {"template": "Props/Leaf"}}}]} the name "Door" is handed
    // down through the unnamed levels, and the pair ("Props/Leaf", "Door") comes out.
    if (node.size() == 1 && node.contains("template") && node["template"].is_string()) {
      out.emplace_back(node["template"].get<std::string>(), owner);
      return;
    }
    for (const auto& [key, value] : node.items()) CollectTemplateRefs(value, name, out);
  } else if (node.is_array()) {
    for (const json& v : node) CollectTemplateRefs(v, owner, out);
  }
}

// Walks only "components" and "children", so a type named inside a component's fields or inside a
// referenced template is not found.
bool ContainsComponent(const json& node, std::string_view type) {
  if (node.is_array()) {
    for (const json& n : node)
      if (ContainsComponent(n, type)) return true;
    return false;
  }
  if (!node.is_object()) return false;
  if (node.contains("type") && node["type"].is_string() && node["type"].get<std::string>() == type)
    return true;
  for (const char* key : {"components", "children"})
    if (node.contains(key) && ContainsComponent(node[key], type)) return true;
  return false;
}

// An "objects" key marks the wrapped form of a scene, which is not a template even if it also has
// children.
bool IsTemplate(const json& j) {
  return j.is_object() && (j.contains("components") || j.contains("children")) &&
         !j.contains("objects");
}

class Checker {
 public:
  explicit Checker(std::string root) : _root(std::move(root)) {}

  // The order is a chain of dependencies. Parsing comes first because the later steps read
  // _parsed; the monster records precede each check of a monster id; templates precede scenes
  // because CheckSpawn looks in _visitorTemplates; scenes and stage data precede the catalogue
  // comparison. The result is moved out at the end, so a Checker serves one run.
  ContentCheckResult Run() {
    ParseEveryFile();
    LoadMonsterInfo();
    LoadMonsterPool();
    LoadCatalogue();
    CheckTemplates();
    CheckScenes();
    CheckStageData();
    CheckCardTables();
    CheckCatalogueAgainstScenes();
    // Stable, so the problems of one file stay in the order in which they were found.
    std::stable_sort(_result.problems.begin(), _result.problems.end(),
                     [](const ContentProblem& a, const ContentProblem& b) { return a.file < b.file; });
    return std::move(_result);
  }

 private:
  struct SceneFacts {
    bool isHouse = false;
    // Counts the entries of the wave manager's list, including those whose wave object could not
    // be found.
    int waves = 0;
    std::set<std::string> slotTypes;  // "Floor", "Wall"
    std::string tutorialSlotType;     // of the slot the tutorials point at
  };

  void Problem(const std::string& file, std::string message) {
    // The engine's own messages often start with the file already.
    if (message.rfind(file + ": ", 0) == 0) message.erase(0, file.size() + 2);
    _result.problems.push_back({file, std::move(message)});
  }

  // Runs `fn` with the game's log lines of warning level and above charged to `file`: the
  // game's loaders say what is wrong with a file in the log.
  void Charging(const std::string& file, const std::function<void()>& fn) {
    // The sink is in place only while `fn` runs, so lines logged by other steps are not charged to
    // this file. It holds `file` by reference, which is valid because the sink is removed before
    // the method returns.
    int sink = engine::Log::AddSink([this, &file](const engine::LogLine& line) {
      if (line.level >= engine::LogLevel::Warning) Problem(file, line.text);
    });
    fn();
    engine::Log::RemoveSink(sink);
  }

  // Gives paths below the root with forward slashes on each platform, the form in which _parsed is
  // keyed and in which prefixes such as "scenes/" are tested.
  std::string Relative(const fs::path& p) const {
    return fs::relative(p, _root).generic_string();
  }

  void ParseEveryFile() {
    std::error_code ec;
    if (!fs::is_directory(_root, ec)) {
      Problem(_root, "not a resource folder");
      return;
    }
    std::vector<fs::path> files;
    for (const auto& entry : fs::recursive_directory_iterator(_root, ec))
      if (entry.is_regular_file() && entry.path().extension() == ".json")
        files.push_back(entry.path());
    // Sorted because directory order is unspecified; problems are then found in the same order on
    // each run.
    std::sort(files.begin(), files.end());
    for (const fs::path& path : files) {
      ++_result.filesChecked;
      std::ifstream in(path, std::ios::binary);
      std::stringstream text;
      text << in.rdbuf();
      const std::string s = text.str();
      const std::string rel = Relative(path);
      try {
        // The right side is evaluated before the map is touched, so a parse that throws leaves no
        // entry behind. Parsed() therefore returns null for malformed files as well as for absent
        // ones.
        _parsed[rel] = json::parse(s);
      } catch (const json::parse_error& e) {
        // The parser counts bytes from 1 and the position lookup is given an offset from 0, so
        // byte 5 becomes offset 4. A byte of 0 is kept as it is, since subtracting from an
        // unsigned zero would wrap round.
        engine::TextPosition pos = engine::PositionOf(s, e.byte > 0 ? e.byte - 1 : 0);
        Problem(rel, Format("malformed JSON at line {0}, column {1}: {2}", pos.line, pos.column,
                            e.what()));
      }
    }
    // Tables in CSV form are only counted here; the house catalogue is read by its own loader in
    // LoadCatalogue.
    std::error_code csvEc;
    for (const auto& entry : fs::recursive_directory_iterator(_root, csvEc))
      if (entry.is_regular_file() && entry.path().extension() == ".csv") ++_result.filesChecked;
  }

  // The path is relative to the root and includes the extension, as in "stage_data.json". The
  // pointer stays valid while other entries are added, because map nodes do not move.
  const json* Parsed(const std::string& rel) const {
    auto it = _parsed.find(rel);
    return it == _parsed.end() ? nullptr : &it->second;
  }

  void LoadMonsterInfo() {
    const std::string file = "MonsterInfo.json";
    // A missing file is told apart from a malformed one, so that each gives a single problem here.
    // In both cases _monsterIds stays empty.
    if (engine::Resources::Resolve("MonsterInfo").empty()) {
      Problem(file, "the monster records are missing");
      return;
    }
    if (!Parsed(file)) return;  // malformed: already reported
    Charging(file, [this] { _monsterInfo.Initialize(); });
    for (int id : _monsterInfo.GetEveryMonsterId()) _monsterIds.insert(id);
  }

  // The monster templates as the house's pool reads them. A kind of the records without a
  // first-level template is broken: its cards are dealt and can never be played.
  void LoadMonsterPool() {
    MonsterPool pool;
    // The pool reads many files, so its warnings are charged to the folder as a whole. The missing
    // templates found below are charged to the records instead.
    Charging("Monsters/", [&] { pool.Initialize(); });
    for (int id : _monsterInfo.GetEveryMonsterId())
      if (!pool.HasTemplate(id, 1))
        Problem("MonsterInfo.json",
                Format("the monster {0} ({1}) has no level 1 template in Monsters/; its cards "
                       "could never be played",
                       id, _monsterInfo.GetMonsterEventName(id).value_or("?")));
  }

  // True only for ids read from the monster records. If those could not be loaded, each id asked
  // about counts as unknown.
  bool KnownMonster(int id) const { return _monsterIds.contains(id); }

  void LoadCatalogue() {
    const std::string file = "house_scene_data.csv";
    if (engine::Resources::Resolve(HouseMetaDataProvider::HOUSE_SCENE_DATA_PATH).empty()) {
      Problem(file, "the house catalogue is missing");
      return;
    }
    Charging(file, [this] { _catalogue.Initialize(); });
    // These two are gathered over the whole catalogue and judged after the loop. Both rules are
    // skipped for an empty catalogue, where they would add nothing useful.
    int repeatable = 0;
    bool houseOneInWorldOne = false;
    for (const HouseMetaData& house : _catalogue.GetEveryHouseMetaDatas()) {
      if (house.repeatable) ++repeatable;
      if (house.houseId == 1 && house.world == 1) houseOneInWorldOne = true;
      // Without a name there is no scene to look up, so the row is left after this one problem.
      if (house.sceneName.empty()) {
        Problem(file, Format("house {0} names no scene", house.houseId));
        continue;
      }
      if (SceneFile(house.sceneName).empty())
        Problem(file, Format("house {0} names the scene \"{1}\", which does not exist",
                             house.houseId, house.sceneName));
    }
    if (!_catalogue.GetEveryHouseMetaDatas().empty() && !houseOneInWorldOne)
      Problem(file, "house 1 must be listed in world 1: every fallback of the world lookups goes there");
    // Houses beyond the catalogue reuse repeatable scenes, five of which are kept back.
    if (!_catalogue.GetEveryHouseMetaDatas().empty() && repeatable < 5)
      Problem(file, Format("only {0} houses are repeatable; houses beyond the catalogue need at "
                           "least 5",
                           repeatable));
  }

  // The scene file a catalogue name loads, as the scene loader looks for it.
  std::string SceneFile(const std::string& name) const {
    // The scenes folder is tried first, then the name as given from the root. For "House_03" that
    // means "scenes/House_03", then "House_03". A hit that is not a .json file is passed over.
    for (std::string candidate : {"scenes/" + name, name}) {
      std::string full = engine::Resources::Resolve(candidate);
      if (!full.empty() && fs::path(full).extension() == ".json") return Relative(full);
    }
    return {};
  }

  void CheckTemplateRefs(const std::string& file, const json& content) {
    std::vector<std::pair<std::string, std::string>> refs;
    CollectTemplateRefs(content, "(root)", refs);
    std::set<std::string> seen;
    for (const auto& [path, owner] : refs) {
      // The same template named repeatedly under one owner gives a single problem, while two
      // owners with different names give one each. The line break keeps path and owner apart in
      // the joined key.
      if (!seen.insert(path + "\n" + owner).second) continue;
      if (engine::Resources::Resolve(path).empty())
        Problem(file, Format("{0} names the template \"{1}\", which does not exist", owner, path));
    }
  }

  // Builds a content tree under an inactive holder, so that every component is created and
  // every field and reference resolved, but nothing wakes up: a house's services are not
  // there to meet it.
  void Instantiate(const std::string& file, const json& tree,
                   const std::function<void(engine::GameObject&)>& inspect = {}) {
    engine::Scene& scene = _engine.CreateScene(file);
    engine::GameObject& holder = scene.CreateObject("ContentCheck");
    // The holder has to be inactive before anything is built under it; switched off afterwards,
    // the components would already have woken up.
    holder.SetActive(false);
    engine::ContentReport report;
    engine::Template t(tree, file, file);
    engine::GameObject* built =
        engine::InstantiateTemplate(t, scene, &holder.transform(), nullptr, nullptr, &report);
    // Errors and warnings of the report count alike as problems.
    for (const std::string& e : report.errors) Problem(file, e);
    for (const std::string& w : report.warnings) Problem(file, w);
    // `inspect` runs while the scene still exists and must not keep pointers to its objects, which
    // go with the unload below. It is skipped when nothing was built.
    if (built && inspect) inspect(*built);
    _engine.UnloadScene(scene);
  }

  // Every drawn path must be walkable from its start through each kept point to the exit:
  // the game silently skips a leg the navigation mesh cannot connect, and a visitor then
  // stops short or cuts through a wall.
  void CheckWalkable(const std::string& file, engine::GameObject& root) {
    std::vector<engine::NavSourceGeometry> geometry;
    for (engine::NavMeshSource* source : root.GetComponentsInChildren<engine::NavMeshSource>(true)) {
      std::string problem;
      // A source that cannot give its geometry is reported, and the mesh is still built from the
      // others, so later path problems in the same file may follow from this one.
      if (!source->AppendGeometry(geometry, problem))
        Problem(file, Format("{0}: {1}", source->gameObject().Name(), problem));
    }
    engine::NavMesh mesh;
    if (!mesh.Build(geometry, {}, file)) {
      Problem(file, "the floors give no navigation mesh to walk on: visitors cannot run");
      return;
    }
    std::vector<ExitTrigger*> exits = root.GetComponentsInChildren<ExitTrigger>(true);
    // Without an exit there is no last point to walk to. CheckHouse reports the missing exit, so
    // nothing is said here.
    if (exits.empty()) return;
    const engine::Vec3 exit = exits.front()->BottomPoint();
    const int mask = engine::NavAreas::Mask(engine::NavAreas::kWalkable);
    for (PathDrawer* drawer : root.GetComponentsInChildren<PathDrawer>(true)) {
      // The kept points get the drawer's own position in front and the exit behind, and each
      // neighbouring pair is one leg. Two kept points make four points and three legs; on the last
      // one i is 2, i + 2 equals 4, and the message adds "(the exit)".
      std::vector<engine::Vec3> points = PathProvider::Thin(drawer->GetPath());
      points.insert(points.begin(), drawer->gameObject().transform().Position());
      points.push_back(exit);
      for (size_t i = 0; i + 1 < points.size(); ++i) {
        engine::NavPath path;
        // Anything but a complete path counts as broken, including one that only gets part of the
        // way.
        if (mesh.CalculatePath(points[i], points[i + 1], mask, path) != engine::NavPathStatus::Complete) {
          Problem(file, Format("path {0}: no walk from [{1}, {2}, {3}] to [{4}, {5}, {6}]{7}",
                               drawer->gameObject().Name(), points[i].x, points[i].y, points[i].z,
                               points[i + 1].x, points[i + 1].y, points[i + 1].z,
                               i + 2 == points.size() ? " (the exit)" : ""));
          // One broken leg is enough for a drawer; the remaining legs are not tried, but the next
          // drawer is.
          break;
        }
      }
    }
  }

  void CheckTemplates() {
    for (const auto& [file, content] : _parsed) {
      // Scenes have their own pass, and JSON that is not shaped like a template, such as a data
      // table, is left to the other checks.
      if (file.rfind("scenes/", 0) == 0 || !IsTemplate(content)) continue;
      engine::LogCapture quiet;  // the report lists what the log would repeat
      Instantiate(file, content);
      CheckTemplateRefs(file, content);
      ContentIndex index;
      index.Add(content);
      for (const ComponentAt* m : index.OfType("Monster")) {
        const json* f = Fields(*m);
        // Monsters without an inline record have no id to compare and are passed over.
        if (!f || !f->contains("info") || !(*f)["info"].is_object()) continue;
        const json& info = (*f)["info"];
        // A kind switched off in its own record is a developer's sample, never dealt.
        if (!info.value("availableInGame", true)) continue;
        if (info.contains("id") && info["id"].is_number_integer() &&
            !KnownMonster(info["id"].get<int>()))
          Problem(file, Format("the monster id {0} is unknown to MonsterInfo",
                               info["id"].get<int>()));
      }
      // Kept without the extension, because CheckSpawn compares the exact text of a spawn's
      // template reference: "Visitors/Visitor_Ghost.json" is stored as "Visitors/Visitor_Ghost".
      if (!index.OfType("Visitor").empty()) _visitorTemplates.insert(fs::path(file).replace_extension().generic_string());
    }
  }

  void CheckScenes() {
    for (const auto& [file, content] : _parsed) {
      if (file.rfind("scenes/", 0) != 0) continue;
      // Both scene forms are reduced to their list of roots, so the rest of the loop need not tell
      // them apart.
      const json* roots = &content;
      if (content.is_object() && content.contains("objects")) roots = &content["objects"];
      if (!roots->is_array()) {
        Problem(file, "a scene is a list of root objects (or {\"objects\": [...]})");
        continue;
      }
      // The roots are copied under one made-up object named after the file, which lets a scene be
      // built and indexed just as a template is. The index below points into this copy, so it has
      // to live until CheckHouse returns.
      json tree = {{"name", fs::path(file).stem().string()}, {"children", *roots}};
      // Walking paths are tested only in scenes with a wave manager; others, such as a map, need
      // no navigation mesh.
      const bool house = ContainsComponent(*roots, "WaveManager");
      {
        engine::LogCapture quiet;
        Instantiate(file, tree, [&](engine::GameObject& built) {
          if (house) CheckWalkable(file, built);
        });
      }
      CheckTemplateRefs(file, tree);
      ContentIndex index;
      index.Add(tree);
      // A field of the wrong kind (a count written as text) stops this scene's checks, not
      // the whole run.
      try {
        // When CheckHouse throws, no entry is made for the scene, and CheckCatalogueAgainstScenes
        // passes over it instead of judging half-filled facts. The key is the file name without
        // folder or extension.
        _scenes[fs::path(file).stem().string()] = CheckHouse(file, index);
      } catch (const json::exception& e) {
        Problem(file, Format("a value of the wrong type stops the house checks: {0}", e.what()));
      }
    }
  }

  // Reports what is wrong inside one scene and returns the facts that the catalogue comparison
  // needs later. An early return still hands back what was gathered so far.
  SceneFacts CheckHouse(const std::string& file, const ContentIndex& index) {
    SceneFacts facts;
    auto managers = index.OfType("WaveManager");
    if (managers.empty()) return facts;  // not a house (the world map)
    facts.isHouse = true;
    if (index.OfType("HousePlayController").empty())
      Problem(file, "the house has no HousePlayController");
    if (index.OfType("ExitTrigger").size() != 1)
      Problem(file, Format("the house needs exactly one ExitTrigger, it has {0}",
                           index.OfType("ExitTrigger").size()));
    bool walkable = false;
    for (const ComponentAt* n : index.OfType("NavMeshSource")) {
      const json* f = Fields(*n);
      // A source without an "area" field counts as walkable, and so does one whose field says
      // "Walkable".
      if (f && f->value("area", std::string("Walkable")) == "Walkable") walkable = true;
    }
    if (!walkable) Problem(file, "no floor is a \"Walkable\" navigation source: visitors cannot run");

    // Waves and their allowance of cards.
    const json* wm = Fields(*managers.front());
    const json* waveData = wm && wm->contains("waveData") ? &(*wm)["waveData"] : nullptr;
    if (!waveData || !waveData->is_array() || waveData->empty()) {
      Problem(file, "the wave manager has no waves");
    } else {
      facts.waves = static_cast<int>(waveData->size());
      int previous = 0;
      for (size_t i = 0; i < waveData->size(); ++i) {
        const json& entry = (*waveData)[i];
        const int waveNumber = static_cast<int>(i) + 1;
        // The reference is looked up in the whole scene, so the wave object may lie anywhere in
        // it. An entry without one is left here, and its allowance is not compared.
        const json* wave = entry.contains("wave") ? index.Object(entry["wave"]) : nullptr;
        if (!wave) {
          Problem(file, Format("wave {0} names no wave object", waveNumber));
          continue;
        }
        int allowance = entry.value("monsterCountMax", 0);
        // With allowances 3, 5, 4 the third wave is reported, because 4 is less than 5. Equal
        // totals pass: such a wave just adds no cards.
        if (allowance < previous)
          Problem(file, Format("wave {0} allows {1} cards in all, fewer than the {2} of the wave "
                               "before: the allowance is a running total",
                               waveNumber, allowance, previous));
        // Taking the maximum keeps the highest total so far. After 3, 5, 4 a fourth wave with 5
        // passes, while one with 4 would be reported too.
        previous = std::max(previous, allowance);
        // A separate index of the wave's own subtree ties each spawn to its wave. CheckSpawn still
        // gets the index of the whole scene, because the path a spawn runs may lie outside the
        // wave.
        ContentIndex waveIndex;
        waveIndex.Add(*wave);
        auto spawns = waveIndex.OfType("VisitorSpawn");
        if (spawns.empty()) Problem(file, Format("wave {0} has no visitors", waveNumber));
        for (const ComponentAt* s : spawns) CheckSpawn(file, index, *s, waveNumber);
      }
    }

    // Slot groups open one per wave: a group past the last wave is never offered.
    auto slotManagers = index.OfType("DragPointManager");
    if (slotManagers.empty()) {
      Problem(file, "the house has no DragPointManager: there is nowhere to deal cards");
      return facts;
    }
    ContentIndex slots;
    // From here on only the manager's subtree counts, so slots and groups elsewhere in the scene
    // are not seen.
    slots.Add(*slotManagers.front()->object);
    auto groups = slots.OfType("DragPointGroup");
    if (groups.empty()) Problem(file, "the house has no slot groups");
    // The tutorials point at the manager's target slot, or else at its first slot.
    if (const json* f = Fields(*slotManagers.front()); f && f->contains("tutorialTargetDragPoint")) {
      // A reference that leads to nothing under the manager leaves tutorialSlotType empty, and the
      // tutorial comparison is then skipped for this scene.
      if (const json* target = slots.Object((*f)["tutorialTargetDragPoint"])) {
        ContentIndex t;
        t.Add(*target);
        if (auto points = t.OfType("DragPoint"); !points.empty()) {
          const json* pf = Fields(*points.front());
          // A slot without the field stands on the floor; the same default is used wherever a
          // slot's type is read.
          facts.tutorialSlotType = pf ? pf->value("locatePlaceType", std::string("Floor")) : "Floor";
        } else {
          Problem(file, Format("the tutorial target {0} is not a slot", ObjectName(target)));
        }
      }
    } else if (auto points = slots.OfType("DragPoint"); !points.empty()) {
      const json* pf = Fields(*points.front());
      facts.tutorialSlotType = pf ? pf->value("locatePlaceType", std::string("Floor")) : "Floor";
    }
    for (size_t g = 0; g < groups.size(); ++g) {
      ContentIndex group;
      group.Add(*groups[g]->object);
      auto points = group.OfType("DragPoint");
      if (points.empty())
        Problem(file, Format("slot group {0} ({1}) holds no slots", g + 1,
                             ObjectName(groups[g]->object)));
      // Groups are counted from 1 in hierarchy order. With three waves the fourth group has g = 3,
      // and 4 > 3 is reported. A house without waves is excluded, since that was reported above.
      if (facts.waves > 0 && static_cast<int>(g) + 1 > facts.waves)
        Problem(file, Format("slot group {0} ({1}) is out of range: the house has {2} waves, so "
                             "it never opens",
                             g + 1, ObjectName(groups[g]->object), facts.waves));
      for (const ComponentAt* p : points) {
        const json* f = Fields(*p);
        facts.slotTypes.insert(f ? f->value("locatePlaceType", std::string("Floor")) : "Floor");
      }
    }

    for (const ComponentAt* spot : index.OfType("TestMonsterSpot")) {
      const json* f = Fields(*spot);
      // A spot without an id reads as 0, which is reported unless the records hold a monster 0.
      int id = f ? f->value("monsterId", 0) : 0;
      if (!KnownMonster(id))
        Problem(file, Format("{0} asks for the monster id {1}, which is unknown to MonsterInfo",
                             ObjectName(spot->object), id));
    }
    for (const ComponentAt* portal : index.OfType("PortalExit")) {
      const json* f = Fields(*portal);
      if (!f || !f->contains("pathDrawers") || !(*f)["pathDrawers"].is_array() ||
          (*f)["pathDrawers"].empty())
        Problem(file, Format("the portal exit {0} has no paths", ObjectName(portal->object)));
    }
    for (const ComponentAt* light : index.OfType("LightController")) {
      const json* f = Fields(*light);
      std::string path = f ? f->value("lightColor", std::string()) : std::string();
      // An empty path means that the controller names no colours, which is allowed; only a named
      // file has to exist.
      if (!path.empty() && engine::Resources::Resolve(path).empty())
        Problem(file, Format("the light colours \"{0}\" do not exist", path));
    }
    return facts;
  }

  // Reports at most one problem about the visitor, as the tests build on one another: named, then
  // present, then a template with a Visitor component. The path is judged separately, so one spawn
  // can give two problems.
  void CheckSpawn(const std::string& file, const ContentIndex& index, const ComponentAt& spawn,
                  int wave) {
    const std::string name = ObjectName(spawn.object);
    const json* f = Fields(spawn);
    std::string visitor;
    if (f && f->contains("visitor") && (*f)["visitor"].is_object())
      visitor = (*f)["visitor"].value("template", std::string());
    if (visitor.empty()) {
      Problem(file, Format("wave {0}: {1} names no visitor template", wave, name));
    } else if (engine::Resources::Resolve(visitor).empty()) {
      Problem(file, Format("wave {0}: {1} names the visitor template \"{2}\", which does not exist",
                           wave, name, visitor));
    } else if (!_visitorTemplates.contains(visitor)) {
      Problem(file, Format("wave {0}: {1} names \"{2}\", which is not a visitor template", wave,
                           name, visitor));
    }
    const json* path = f && f->contains("pathDrawer") ? index.Object((*f)["pathDrawer"]) : nullptr;
    if (!path) Problem(file, Format("wave {0}: {1} has no path to run", wave, name));
  }

  void CheckStageData() {
    const std::string file = "stage_data.json";
    const json* data = Parsed(file);
    if (!data) {
      // A file that exists but was not parsed has been reported already; only a missing one is
      // news.
      if (engine::Resources::Resolve(StageConverter::STAGE_DATA_PATH).empty())
        Problem(file, "the stage numbers are missing");
      return;
    }
    std::vector<ConvertedStage> stages;
    Charging(file, [&] { stages = StageConverter::ReadStageData(*data, file); });
    // Each row is kept as a (house, wave) pair, which CheckCatalogueAgainstScenes later looks for.
    for (const ConvertedStage& s : stages) _stageRows.insert({s.house, s.wave});
  }

  void CheckCardTables() {
    // One catch covers both tables: a wrong type in the deck table also ends the check of the
    // priorities, which is why the problem names both files.
    try {
      CheckCardTableIds();
    } catch (const json::exception& e) {
      Problem("DeckOverrides.json / CardPriorityDataList.json",
              Format("a value of the wrong type: {0}", e.what()));
    }
  }

  // Either table may be absent without a problem. Rows of another shape and ids that are not
  // integers are passed over; only whole numbers are compared with the monster records.
  void CheckCardTableIds() {
    if (const json* decks = Parsed("DeckOverrides.json"); decks && decks->is_array()) {
      for (const json& d : *decks) {
        if (!d.is_object() || !d.contains("deck") || !d["deck"].is_array()) continue;
        for (const json& id : d["deck"])
          if (id.is_number_integer() && !KnownMonster(id.get<int>()))
            Problem("DeckOverrides.json",
                    Format("the deck of house {0} holds the monster id {1}, which is unknown to "
                           "MonsterInfo",
                           d.value("houseId", 0), id.get<int>()));
      }
    }
    if (const json* lists = Parsed("CardPriorityDataList.json"); lists && lists->is_array()) {
      for (const json& l : *lists) {
        if (!l.is_object() || !l.contains("cardPriorities") || !l["cardPriorities"].is_array())
          continue;
        for (const json& p : l["cardPriorities"])
          if (p.is_object() && p.contains("fixedMonsterId") &&
              p["fixedMonsterId"].is_number_integer() &&
              !KnownMonster(p["fixedMonsterId"].get<int>()))
            Problem("CardPriorityDataList.json",
                    Format("house {0} deals the monster id {1}, which is unknown to MonsterInfo",
                           l.value("house", 0), p["fixedMonsterId"].get<int>()));
      }
    }
  }

  void CheckCatalogueAgainstScenes() {
    const std::string file = "house_scene_data.csv";
    for (const HouseMetaData& house : _catalogue.GetEveryHouseMetaDatas()) {
      // The name is cut down to its stem to match the keys of _scenes, so "House_03" and
      // "scenes/House_03" find the same facts. Several houses may share a scene, and each is
      // checked under its own id.
      auto it = _scenes.find(fs::path(house.sceneName).stem().string());
      if (it == _scenes.end()) continue;  // missing or malformed: said already
      const SceneFacts& facts = it->second;
      if (!facts.isHouse) {
        Problem(file, Format("house {0} names \"{1}\", which is not a house scene", house.houseId,
                             house.sceneName));
        continue;
      }
      // A scene with three waves needs the pairs (house, 1), (house, 2) and (house, 3) in the
      // stage data. The problem is charged to that file, not to the catalogue.
      for (int w = 1; w <= facts.waves; ++w)
        if (!_stageRows.contains({house.houseId, w}))
          Problem("stage_data.json",
                  Format("house {0} wave {1} has no stage number", house.houseId, w));
      // The first houses teach with a card of a fixed kind dragged onto the tutorial slot:
      // the slot must take that kind, or the hint points where the card cannot go.
      static const std::map<int, int> kTutorialCard = {{1, 1101}, {2, 1201}, {3, 2101}, {4, 1101}};
      // Applies only to the houses in the table above. An empty slot type means that no tutorial
      // slot was found, so there is nothing to compare.
      if (auto t = kTutorialCard.find(house.houseId);
          t != kTutorialCard.end() && !facts.tutorialSlotType.empty()) {
        const std::string type =
            _monsterInfo.GetMonsterPlaceType(t->second) == LocatePlaceType::Wall ? "Wall" : "Floor";
        if (facts.tutorialSlotType != type)
          Problem(file, Format("the tutorial of house {0} drags the monster {1} onto the tutorial "
                               "slot of \"{2}\", a {3} slot; it needs a {4} slot",
                               house.houseId, t->second, house.sceneName, facts.tutorialSlotType,
                               type));
      }
      // The kind a house unlocks must have somewhere to stand in that house.
      if (const MonsterInfo* unlocked = _monsterInfo.GetUnlockMonster(house.houseId)) {
        const std::string type =
            unlocked->locatePlaceType == LocatePlaceType::Wall ? "Wall" : "Floor";
        if (!facts.slotTypes.contains(type))
          Problem(file, Format("house {0} unlocks the monster {1}, but its scene \"{2}\" has no "
                               "{3} slot for it",
                               house.houseId, unlocked->id, house.sceneName, type));
      }
    }
  }

  std::string _root;
  ContentCheckResult _result;
  // Filled once by ParseEveryFile and not changed afterwards; the template indexes point straight
  // into these trees.
  std::map<std::string, json> _parsed;
  engine::Engine _engine;
  MonsterInfoProvider _monsterInfo;
  std::set<int> _monsterIds;
  HouseMetaDataProvider _catalogue;
  // Complete only after CheckTemplates has gone through the parsed files.
  std::set<std::string> _visitorTemplates;
  std::map<std::string, SceneFacts> _scenes;
  std::set<std::pair<int, int>> _stageRows;
};

}  // namespace

ContentCheckResult CheckContent(const std::string& root) {
  // Every type that any scene or template may name, as the game registers them.
  RegisterStageComponents(engine::ComponentRegistry::Global());
  RegisterFlowComponents(engine::ComponentRegistry::Global());
  engine::render::RegisterRenderComponents(engine::ComponentRegistry::Global());

  // The root, the template cache and the console switch are shared by the whole process, so two
  // checks must not run at the same time, nor one beside other code that loads resources.
  const std::string previous = engine::Resources::Root();
  engine::Resources::SetRoot(root);
  // Cleared before and after the run, so that templates cached under one root are not handed out
  // under the other.
  engine::Templates::ClearCache();
  // What the loaders log is listed in the result, with its file; not twice on the console.
  engine::Log::SetStderrEnabled(false);
  ContentCheckResult result = Checker(root).Run();
  engine::Log::SetStderrEnabled(true);
  engine::Resources::SetRoot(previous);
  engine::Templates::ClearCache();
  return result;
}

}  // namespace dusk::tool
