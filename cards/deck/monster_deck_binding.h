#pragma once
// The deck's binding group of a house scene: which deck the house plays with (the scene
// flag `useDeckV2`), and the authored tables the deck and its draw read. The house's
// composition root calls Bind once with the house's collaborators and hands the result on.
#include <memory>
#include <string>

#include "cards/deck/monster_deck_interfaces.h"
#include "cards/deck/monster_deck_v1.h"
#include "cards/deck/monster_deck_v2.h"
#include "cards/deck/monster_deck_v2_presenter.h"
#include "cards/draw/card_priority.h"
#include "cards/draw/deck_overrider.h"
#include "cards/draw/default_draw_provider.h"
#include "engine/core/object.h"
#include "engine/resources/archive.h"

namespace dusk {

class IDeployedMonsterQuery;
class IDragPointCounter;
class MonsterCardSystem;
class MonsterInfoProvider;

class MonsterDeckBinding final : public engine::Component {
 public:
  // What the house hands the binding; everything must outlive the scene object.
  struct Collaborators {
    MonsterCardSystem* cardSystem = nullptr;
    const MonsterInfoProvider* monsterInfoProvider = nullptr;
    const IDragPointCounter* dragPoints = nullptr;
    const IDeployedMonsterQuery* deployedMonsters = nullptr;
    DefaultDrawProvider::CurrentHouse currentHouse;
    // Either may be null: a house shown without its hand view.
    IMonsterDeckV2Presenter* presenterV2 = nullptr;
    IMonsterDeckV1Presenter* presenterV1 = nullptr;
  };

  // Loads the tables and builds the deck the flag names. Null, with an error naming what is
  // missing, when a collaborator is absent; a second call returns the deck already bound.
  IMonsterDeck* Bind(const Collaborators& collaborators);

  IMonsterDeck* Deck() const { return _deck; }
  // The deck the shuffle button talks to; null while the older deck is bound.
  MonsterDeckV2* DeckV2() const { return _deckV2.get(); }
  // Valid once bound.
  const IDeckOverrider& DeckOverrides() const { return _deckOverrider; }
  IDeckOverrider& DeckOverrides() { return _deckOverrider; }
  const CardPriorityDataList& CardPriorities() const { return _cardPriorityDataList; }
  bool UseDeckV2() const { return _useDeckV2; }

  void OnDestroy() override;

  void Serialize(engine::Archive& ar) {
    ar.Field("useDeckV2", _useDeckV2);
    ar.Field("cardPriorityDataList", _cardPriorityPath);
    ar.Field("deckOverrides", _deckOverridePath);
  }

 private:
  bool _useDeckV2 = true;
  std::string _cardPriorityPath{CardPriorityDataList::RESOURCE_PATH};
  std::string _deckOverridePath{DeckOverrider::RESOURCE_PATH};

  CardPriorityDataList _cardPriorityDataList;
  DeckOverrider _deckOverrider;
  std::unique_ptr<DefaultDrawProvider> _drawProvider;
  std::unique_ptr<MonsterDeckV2> _deckV2;
  std::unique_ptr<MonsterDeckV1> _deckV1;
  IMonsterDeck* _deck = nullptr;
};

}  // namespace dusk
