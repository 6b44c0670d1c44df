#pragma once
// Takes a placed monster off the house and gives its cards back: a monster of merge level L
// was made of L cards, so L played cards of its kind return to the draw pile and may be
// played again in this wave.
#include "cards/drag/placeable_monster.h"

namespace dusk {

class DragPointManager;
class IMonsterDeck;

class RemoveMonsterController {
 public:
  RemoveMonsterController(IMonsterDeck& deck, DragPointManager& dragPoints,
                          IMonsterPlacement& monsters)
      : _deck(deck), _dragPoints(dragPoints), _monsters(monsters) {}

  void RemoveMonster(IPlaceableMonster& monster);

 private:
  IMonsterDeck& _deck;
  DragPointManager& _dragPoints;
  IMonsterPlacement& _monsters;
};

}  // namespace dusk
