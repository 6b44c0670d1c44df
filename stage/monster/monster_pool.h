#pragma once
// The monster templates of the house scene: loaded once from the resource folder "Monsters",
// those of other platforms left out, and instantiated on demand. Instances are not reused.
#include <functional>
#include <memory>
#include <string_view>
#include <vector>

#include "engine/core/object.h"
#include "engine/resources/template.h"

namespace dusk {

class Monster;

class MonsterPool {
 public:
  static constexpr std::string_view RESOURCE_FOLDER = "Monsters";

  // What the composition root does to every new instance so that it receives its
  // collaborators (the effect manager of its auras, say). May be empty.
  using Injector = std::function<void(engine::GameObject& instance)>;

  // `runningOnIphone`: iOS templates are used there only, Android ones everywhere else.
  explicit MonsterPool(bool runningOnIphone = false, Injector injector = {});
  MonsterPool(const MonsterPool&) = delete;
  MonsterPool& operator=(const MonsterPool&) = delete;

  // Loads every Monster template of RESOURCE_FOLDER and keeps those for this platform.
  void Initialize();
  // The same from another folder, or from templates already parsed (tests, content checks).
  void Initialize(std::string_view folder);
  void InitializeWith(const std::vector<std::shared_ptr<const engine::Template>>& templates);
  bool IsInitialized() const { return _isInitialized; }

  // A new instance of the first kept template with that kind and merge level, at the root of
  // the active scene; null (logged) when there is none.
  Monster* GetMonsterInstance(int id, int level);
  // Destroys the instance's object.
  void RecycleMonsterInstance(Monster& monster);
  // Whether a kept template has the monster's kind at its level + 1.
  bool HaveNextLevel(const Monster& monster) const;
  bool HasTemplate(int id, int level) const;

  struct Entry {
    std::shared_ptr<const engine::Template> prefab;
    int id = 0;
    int level = 0;
  };
  const std::vector<Entry>& Templates() const { return _templates; }

 private:
  void Keep(const std::shared_ptr<const engine::Template>& prefab);
  const Entry* Find(int id, int level) const;

  bool _runningOnIphone;
  Injector _injector;
  bool _isInitialized = false;
  std::vector<Entry> _templates;
};

}  // namespace dusk
