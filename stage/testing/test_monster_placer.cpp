/*
 * Keeps a deployed monster on each active spot below the placer. Bind stores the manager, fills
 * the spots at once and refills them on every LevelStart event; Unbind ends both. Each spot
 * remembers its monster by handle, which is how a refill tells filled spots from empty ones.
 */
#include "stage/testing/test_monster_placer.h"

#include "engine/core/format.h"
#include "engine/core/log.h"
#include "engine/resources/archive.h"
#include "framework/event_bus.h"
#include "framework/game_events.h"
#include "stage/monster/monster.h"
#include "stage/monster/monster_manager.h"

namespace dusk {

void TestMonsterSpot::Serialize(engine::Archive& ar) {
  ar.Field("monsterId", monsterId);
  ar.Field("level", level);
}

void TestMonsterSpot::SetPlaced(Monster* monster) {
  _placed = monster ? monster->HandleAs<Monster>() : engine::Handle<Monster>();
}

void TestMonsterPlacer::Bind(MonsterManager& manager) {
  // Binding again must not leave two LevelStart subscriptions.
  Unbind();
  _manager = &manager;
  _subscriptions.Add(
      EventBus::GetSubject<LevelStart>().Subscribe([this](const LevelStart&) { PlaceMissing(); }));
  PlaceMissing();
}

void TestMonsterPlacer::Unbind() {
  _subscriptions.Clear();
  _manager = nullptr;
}

int TestMonsterPlacer::PlaceMissing() {
  if (!_manager) return 0;
  _spots.clear();
  gameObject().GetComponentsInChildren(_spots, /*includeInactive=*/false);
  int placed = 0;
  for (TestMonsterSpot* spot : _spots) {
    // A monster marked for destruction can still be reached through its handle, so it is counted
    // as gone here.
    if (Monster* m = spot->Placed(); m && !m->gameObject().IsDestroying()) continue;
    Monster* monster = _manager->GetMonsterInstance(spot->MonsterId(), spot->Level());
    if (!monster) {
      engine::Log::Warning(engine::Format(
          "[TestMonsterPlacer] {0}: no monster {1} of level {2}; the spot stays empty.",
          spot->gameObject().Name(), spot->MonsterId(), spot->Level()));
      // Left empty, the spot is tried again at the next LevelStart.
      spot->SetPlaced(nullptr);
      continue;
    }
    const engine::Transform& at = spot->transform();
    // Placed before Deploy, so the monster is deployed already standing on its spot.
    monster->transform().SetPositionAndRotation(at.Position(), at.Rotation());
    _manager->Deploy(*monster);
    spot->SetPlaced(monster);
    ++placed;
  }
  return placed;
}

}  // namespace dusk
