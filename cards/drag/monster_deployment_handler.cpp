/*
 * Holds the rules for dropping a monster on a slot and carries the drop out. Accepts compares
 * place types and then asks for a free slot or a merge; Deploy tests only for the merge, so it
 * relies on the caller having asked Accepts.
 */
#include "cards/drag/monster_deployment_handler.h"

#include "engine/core/log.h"
#include "framework/game_events.h"

namespace dusk {

namespace {

IPlaceableMonster* PlacedOn(const DragPoint& slot) {
  return dynamic_cast<IPlaceableMonster*>(slot.Deployed());
}

}  // namespace

bool MonsterDeploymentHandler::CanMerge(const DragPoint& slot,
                                        const IPlaceableMonster& monster) const {
  const IPlaceableMonster* placed = PlacedOn(slot);
  // Merge levels are not compared: a placed monster of level 3 takes a dragged one of level 1 if
  // their kind has a level 4. The pointer test keeps a monster from merging with itself.
  return placed && placed != &monster && placed->Id() == monster.Id() &&
         _monsters.HaveNextLevel(*placed);
}

bool MonsterDeploymentHandler::Accepts(const DragPoint& slot,
                                       const IPlaceableMonster& monster) const {
  if (slot.GetLocatePlaceType() != monster.LocatePlaceType()) return false;
  return slot.IsFree() || CanMerge(slot, monster);
}

void MonsterDeploymentHandler::SnapToSlot(IPlaceableMonster& monster, const DragPoint& slot) {
  engine::Transform& t = monster.MonsterObject().transform();
  const engine::Transform& s = slot.transform();
  t.SetPosition(s.Position());
  if (monster.LocatePlaceType() == LocatePlaceType::Floor) {
    t.SetRotation(s.Rotation());
  } else {
    // A wall slot's up points out of the wall; the monster looks out into the room.
    t.SetRotation(engine::QuatLookRotation(s.Up()));
  }
}

MonsterDeployResult MonsterDeploymentHandler::Deploy(IPlaceableMonster& monster, DragPoint& slot) {
  MonsterDeployResult result{&monster, false};
  if (CanMerge(slot, monster)) {
    IPlaceableMonster* merged = _monsters.GetMergedMonster(*PlacedOn(slot), monster);
    if (!merged) {
      engine::Log::Error(
          "[MonsterDeploymentHandler] A merge found no monster of the next level; nothing is "
          "placed.");
      return {};
    }
    // The merge has destroyed both source monsters, so from here on only the result may be
    // touched.
    result = {merged, true};
  }
  SnapToSlot(*result.deployedMonster, slot);
  EventBus::Broadcast(VibrationPeek{});
  slot.Deploy(result.deployedMonster);
  _monsters.Deploy(*result.deployedMonster);
  // Announced after the slot and the manager have the monster; slots drop their emphasis and the
  // level-up pointers stop on this event.
  EventBus::Broadcast(MonsterDeployed{});
  return result;
}

}  // namespace dusk
