/*
 * Undoes a placement in a fixed order: cards back to the deck, slot freed, monster destroyed,
 * removal announced.
 */
#include "cards/drag/remove_monster_controller.h"

#include "cards/deck/monster_deck_interfaces.h"
#include "cards/dragpoint/drag_point_manager.h"
#include "engine/core/format.h"
#include "engine/core/log.h"
#include "framework/game_events.h"

namespace dusk {

void RemoveMonsterController::RemoveMonster(IPlaceableMonster& monster) {
  // Copied now because the monster is destroyed before the event that needs its kind.
  const int kind = monster.Id();
  const int cards = monster.Level();
  _deck.ReturnToDeck(kind, cards);
  _deck.AddPlayableCardCount(cards);
  // The slot is found by the monster's pointer, so this comes before the monster is destroyed.
  if (DragPoint* slot = _dragPoints.FindDragPointWith(&monster)) {
    slot->ResetPoint();
  } else {
    engine::Log::Warning(engine::Format(
        "[RemoveMonsterController] The monster of kind {0} stood on no slot; its cards are "
        "given back all the same.",
        kind));
  }
  _monsters.RemoveMonster(monster);
  EventBus::Broadcast(MonsterRemoved{.monsterId = kind});
}

}  // namespace dusk
