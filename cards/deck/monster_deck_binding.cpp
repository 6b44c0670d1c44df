/*
 * Builds the one deck a house scene plays with, from the collaborators it is handed and the tables
 * at its authored paths. Bind checks the collaborators, loads the overrides and creates either
 * deck behind the common IMonsterDeck pointer; later calls return that pointer and ignore their
 * argument.
 */
#include "cards/deck/monster_deck_binding.h"

#include "engine/core/format.h"
#include "engine/core/log.h"

namespace dusk {

IMonsterDeck* MonsterDeckBinding::Bind(const Collaborators& c) {
  if (_deck) return _deck;
  // Finds the first absent collaborator. The last three are needed only by the newer deck's draw,
  // so the older deck binds without them.
  const char* missing = !c.cardSystem                       ? "the card collection"
                        : !c.monsterInfoProvider            ? "the monster records"
                        : _useDeckV2 && !c.dragPoints       ? "the placement slots"
                        : _useDeckV2 && !c.deployedMonsters ? "the placed monsters"
                        : _useDeckV2 && !c.currentHouse     ? "the current house"
                                                            : nullptr;
  if (missing) {
    engine::Log::Error(
        engine::Format("[MonsterDeckBinding] \"{0}\" cannot build the deck without {1}.",
                       gameObject().Name(), missing));
    return nullptr;
  }
  _deckOverrider = DeckOverrider::Load(_deckOverridePath, c.monsterInfoProvider);
  if (_useDeckV2) {
    _cardPriorityDataList = CardPriorityDataList::Load(_cardPriorityPath);
    // Made before the deck, which is constructed with it, and after the priority table it is
    // given.
    _drawProvider = std::make_unique<DefaultDrawProvider>(
        *c.deployedMonsters, *c.dragPoints, *c.monsterInfoProvider, _cardPriorityDataList,
        *c.cardSystem, c.currentHouse);
    _deckV2 = std::make_unique<MonsterDeckV2>(*c.cardSystem, *_drawProvider, c.presenterV2);
    _deck = _deckV2.get();
  } else {
    _deckV1 = std::make_unique<MonsterDeckV1>(*c.cardSystem, c.presenterV1);
    _deck = _deckV1.get();
  }
  return _deck;
}

void MonsterDeckBinding::OnDestroy() {
  // The pointer is null when the older deck was bound or binding failed.
  if (_deckV2) _deckV2->Dispose();
}

}  // namespace dusk
