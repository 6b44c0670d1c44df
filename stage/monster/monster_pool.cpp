/*
 * Filters monster templates by platform, indexes them by kind and merge level, and makes instances
 * from them. Loading runs through InitializeWith, which passes each template to Keep; Keep reads
 * the authored JSON once and stores an Entry, so later lookups through Find need no parsing. An
 * instance gets its collaborators from the injector before it is returned, and the caller then
 * initialises it. Recycling destroys the object, so nothing returns to the template list.
 */
#include "stage/monster/monster_pool.h"

#include "engine/core/engine.h"
#include "engine/core/format.h"
#include "engine/core/log.h"
#include "stage/monster/monster.h"

namespace dusk {

namespace {

// Null means there is no Monster component, while an empty object means there is one without
// authored fields, which then takes the defaults. The first Monster component wins. The result
// points into `root` or at the static empty object, so it must not outlive the template's JSON.
const nlohmann::json* MonsterFields(const nlohmann::json& root) {
  auto components = root.find("components");
  if (components == root.end() || !components->is_array()) return nullptr;
  for (const nlohmann::json& c : *components) {
    if (!c.is_object()) continue;
    auto type = c.find("type");
    if (type == c.end() || *type != "Monster") continue;
    auto fields = c.find("fields");
    static const nlohmann::json kEmpty = nlohmann::json::object();
    return fields != c.end() && fields->is_object() ? &*fields : &kEmpty;
  }
  return nullptr;
}

// The authored value, or `fallback` when it is missing or not an integer.
int IntOr(const nlohmann::json& object, const char* key, int fallback) {
  auto it = object.find(key);
  return it != object.end() && it->is_number_integer() ? it->get<int>() : fallback;
}

// A missing \"os\" counts as Both, but a present one that cannot be read clears `ok`. The name
// \"iOS\" and the integers 0 to 2 are accepted; \"ios\", 3 or 1.0 are not.
Monster::OS ReadOS(const nlohmann::json& fields, bool& ok) {
  ok = true;
  auto it = fields.find("os");
  if (it == fields.end()) return Monster::OS::Both;
  if (it->is_string()) {
    const std::string& s = it->get_ref<const std::string&>();
    if (s == "Both") return Monster::OS::Both;
    if (s == "Android") return Monster::OS::Android;
    if (s == "iOS") return Monster::OS::iOS;
  } else if (it->is_number_integer()) {
    const int v = it->get<int>();
    if (v >= 0 && v <= 2) return static_cast<Monster::OS>(v);
  }
  ok = false;
  return Monster::OS::Both;
}

}  // namespace

MonsterPool::MonsterPool(bool runningOnIphone, Injector injector)
    : _runningOnIphone(runningOnIphone), _injector(std::move(injector)) {}

void MonsterPool::Initialize() { Initialize(RESOURCE_FOLDER); }

void MonsterPool::Initialize(std::string_view folder) {
  InitializeWith(engine::Templates::LoadAll(folder));
  // Tests what was kept, so a folder holding only another platform's templates warns as well.
  if (_templates.empty())
    engine::Log::Warning(engine::Format("[MonsterPool] No monster template in \"{0}\".", folder));
}

void MonsterPool::InitializeWith(
    const std::vector<std::shared_ptr<const engine::Template>>& templates) {
  // Loading replaces the earlier set, which invalidates Entry pointers obtained from Find or
  // Templates.
  _templates.clear();
  for (const auto& t : templates)
    if (t) Keep(t);
  _isInitialized = true;
}

void MonsterPool::Keep(const std::shared_ptr<const engine::Template>& prefab) {
  const nlohmann::json* fields = MonsterFields(prefab->Json());
  if (!fields) {
    engine::Log::Warning(
        engine::Format("[MonsterPool] {0} has no Monster component; left out.", prefab->Source()));
    return;
  }
  bool osOk = true;
  const Monster::OS os = ReadOS(*fields, osOk);
  if (!osOk) {
    engine::Log::Error(engine::Format(
        "[MonsterPool] {0}: \"os\" is not Both, Android or iOS; the template is left out.",
        prefab->Source()));
    return;
  }
  // On an iPhone this keeps Both and iOS, elsewhere Both and Android. A template for the other
  // platform is dropped without a log, since that is expected.
  const bool kept = os == Monster::OS::Both || (os == Monster::OS::iOS && _runningOnIphone) ||
                    (os == Monster::OS::Android && !_runningOnIphone);
  if (!kept) return;
  Entry e;
  e.prefab = prefab;
  auto info = fields->find("info");
  // Kind and merge level sit at different depths: {\"info\": {\"id\": 7}, \"level\": 2} gives id 7
  // at level 2, and without \"level\" it would be level 1. An id of 0 is warned about but the
  // entry is still stored.
  e.id = info != fields->end() && info->is_object() ? IntOr(*info, "id", 0) : 0;
  e.level = IntOr(*fields, "level", 1);
  if (e.id == 0)
    engine::Log::Warning(
        engine::Format("[MonsterPool] {0} names no monster id (info.id).", prefab->Source()));
  _templates.push_back(std::move(e));
}

// Entries are searched in loading order, so of two templates with the same id and level the later
// one is never used.
const MonsterPool::Entry* MonsterPool::Find(int id, int level) const {
  for (const Entry& e : _templates)
    if (e.id == id && e.level == level) return &e;
  return nullptr;
}

bool MonsterPool::HasTemplate(int id, int level) const { return Find(id, level) != nullptr; }

Monster* MonsterPool::GetMonsterInstance(int id, int level) {
  const Entry* e = Find(id, level);
  if (!e) {
    engine::Log::Warning(
        engine::Format("[MonsterPool] No template for monster {0} at level {1}.", id, level));
    return nullptr;
  }
  engine::GameObject* obj = engine::Instantiate(*e->prefab);
  if (!obj) return nullptr;
  auto* monster = obj->GetComponent<Monster>();
  if (!monster) {
    engine::Log::Error(engine::Format("[MonsterPool] {0} made no Monster.", e->prefab->Source()));
    // The object already exists in the scene, so it has to be removed before failure is reported.
    engine::Destroy(*obj);
    return nullptr;
  }
  if (_injector) _injector(*obj);
  return monster;
}

void MonsterPool::RecycleMonsterInstance(Monster& monster) {
  // Put away first: a monster holding its catch lets go of it while the catch is still its
  // own object, rather than taking it down with itself.
  monster.gameObject().SetActive(false);
  engine::Destroy(monster.gameObject());
}

// Levels must be consecutive: with templates at levels 1 and 3 only, a level 1 monster has no next
// level.
bool MonsterPool::HaveNextLevel(const Monster& monster) const {
  return HasTemplate(monster.Id(), monster.Level() + 1);
}

}  // namespace dusk
