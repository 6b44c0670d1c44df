#pragma once
// TEST HOOK. Puts monsters on a test house's spots without a player, so the house can be
// watched (and replayed headless) with every kind hunting its real visitors. Each child
// that carries a TestMonsterSpot gets a monster of that kind and merge level, standing where
// the spot stands and facing where it faces. A spot whose monster is gone (the house was
// reset after a failure) gets a new one at the next wave's start. Never part of a real house.
#include <vector>

#include "engine/core/handle.h"
#include "engine/core/object.h"
#include "engine/rx/rx.h"

namespace engine {
class Archive;
}

namespace dusk {

class Monster;
class MonsterManager;

class TestMonsterSpot final : public engine::Component {
 public:
  // What the spot asks for (authored in the scene; tools may set it).
  void SetMonster(int id, int mergeLevel) {
    monsterId = id;
    level = mergeLevel;
  }
  int MonsterId() const { return monsterId; }
  int Level() const { return level; }
  Monster* Placed() const { return _placed.Get(); }
  void SetPlaced(Monster* monster);

  void Serialize(engine::Archive& ar);

 private:
  int monsterId = 0;
  int level = 1;
  engine::Handle<Monster> _placed;
};

class TestMonsterPlacer final : public engine::Component {
 public:
  // By the house's composition root; the manager must outlive this or be unbound first.
  // Places at once, and again at every wave's start.
  void Bind(MonsterManager& manager);
  void Unbind();
  // A monster on every spot that has none; how many were placed.
  int PlaceMissing();

  void OnDestroy() override { Unbind(); }

 private:
  MonsterManager* _manager = nullptr;
  engine::rx::CompositeDisposable _subscriptions;
  std::vector<TestMonsterSpot*> _spots;
};

}  // namespace dusk
