#pragma once
// Decides which card of the draw pile the deck deals: cards the player can actually use.
// Monsters for the kinds of free slots, the kind the house just unlocked, a card that merges
// with a placed monster and, early in a house, what the designers scripted per deal.
#include <functional>
#include <set>
#include <vector>

#include "cards/deck/card_draw_provider.h"
#include "cards/deck/deck_card.h"
#include "cards/draw/card_priority.h"
#include "framework/shared_types.h"

namespace dusk {

class IDeployedMonsterQuery;
class IDragPointCounter;
class MonsterCardSystem;
class MonsterInfoProvider;

class DefaultDrawProvider final : public ICardDrawProvider {
 public:
  using Card = DeckCard;
  // The number of the house being played.
  using CurrentHouse = std::function<int()>;

  static constexpr int FIRST_HAND_MAX = 3;

  // All must outlive the provider. The card collection gives the kinds unlocked since the last
  // first hand, which the provider takes out of it.
  DefaultDrawProvider(const IDeployedMonsterQuery& deployedMonsters,
                      const IDragPointCounter& dragPoints,
                      const MonsterInfoProvider& monsterInfoProvider,
                      const CardPriorityDataList& cardPriorityDataList,
                      MonsterCardSystem& cardSystem, CurrentHouse currentHouse);

  // ICardDrawProvider
  std::vector<Card*> GetFirstHand(const std::vector<Card*>& deck) override;
  Card* GetCardToDraw(const std::vector<Card*>& deck, const std::vector<Card*>& hand,
                      int order) override;
  void SetIgnorePriority(bool ignore) override { _ignorePriority = ignore; }
  bool CanPlayNow(const DeckCard& card) const override;

  // The house's rules as the first hand built them.
  const std::vector<CardPriority>& FirstCardsPriorities() const { return _firstCardsPriorities; }
  // The rule a draw without a scripted one follows, from the free slots and the hand.
  CardPriority GetPriority(const std::vector<Card*>& hand) const;

 private:
  void BuildHousePriorities(int n);
  Card* SelectCardByPriority(const CardPriority& priority);

  // Each builds its candidates from the pile in pile order, leaving out cards already chosen,
  // and falls back as the table of selections says when none fits.
  Card* SelectByFixedId(int monsterId);
  Card* SelectByLocationExclusive(LocatePlaceType place);
  Card* SelectByLocation(LocatePlaceType place);
  Card* SelectRandomExclusive();
  Card* SelectTotalRandom();
  Card* SelectByLocationExclusiveInHand(LocatePlaceType place);
  Card* SelectByLocation_FallbackToMergable(LocatePlaceType place);
  Card* SelectMergableWithDeployed();

  template <class Condition>
  Card* RandomCandidate(Condition condition);
  bool CardNotSelected(const Card* card) const;
  bool MonsterNotSelected(int monsterId) const;
  bool IsMonsterExclusiveInHand(int monsterId) const;
  LocatePlaceType PlaceOf(const Card* card) const;

  const IDeployedMonsterQuery& _deployedMonsters;
  const IDragPointCounter& _dragPointManager;
  const MonsterInfoProvider& _monsterInfoProvider;
  const CardPriorityDataList& _cardPriorityDataList;
  MonsterCardSystem& _cardSystem;
  CurrentHouse _currentHouse;

  std::vector<CardPriority> _firstCardsPriorities;
  std::vector<Card*> _selectedCards;
  std::vector<Card*> _candidates;
  const std::vector<Card*>* _deck = nullptr;
  const std::vector<Card*>* _hand = nullptr;
  bool _ignorePriority = false;
  // Kinds already reported as unplaceable: once a house, not once a frame.
  mutable std::set<int> _reportedUnplaceable;
};

}  // namespace dusk
