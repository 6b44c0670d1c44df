/*
 * Picks cards from the draw pile, by scripted rules first and by the free slots and the hand
 * afterwards. GetFirstHand must run first in a house: it builds the rule list that later
 * GetCardToDraw calls index by deal number. Both point _deck and _hand at the caller's vectors for
 * the length of the call, and the selection methods read these together with _selectedCards. Each
 * selection narrows the pile by a condition and passes to a looser one when nothing fits, down to
 * any card left.
 */
#include "cards/draw/default_draw_provider.h"

#include <algorithm>
#include <utility>

#include "cards/collection/monster_card_system.h"
#include "cards/dragpoint/drag_point_counter.h"
#include "cards/draw/deployed_monster_query.h"
#include "cards/info/monster_info_provider.h"
#include "engine/core/format.h"
#include "engine/core/log.h"
#include "engine/core/random.h"

namespace dusk {

namespace {

// _hand stores only an address, so the empty hand of a first deal needs an object that outlives
// the call.
const std::vector<DeckCard*> kNoCards;

// Higher types first: named kinds, then places, then anything.
int SortRank(CardPriorityType type) {
  switch (type) {
    case CardPriorityType::FixedId:
      return 0;
    case CardPriorityType::Locate:
      return 1;
    case CardPriorityType::None:
      break;
  }
  return 2;
}

}  // namespace

DefaultDrawProvider::DefaultDrawProvider(const IDeployedMonsterQuery& deployedMonsters,
                                         const IDragPointCounter& dragPoints,
                                         const MonsterInfoProvider& monsterInfoProvider,
                                         const CardPriorityDataList& cardPriorityDataList,
                                         MonsterCardSystem& cardSystem, CurrentHouse currentHouse)
    : _deployedMonsters(deployedMonsters),
      _dragPointManager(dragPoints),
      _monsterInfoProvider(monsterInfoProvider),
      _cardPriorityDataList(cardPriorityDataList),
      _cardSystem(cardSystem),
      _currentHouse(std::move(currentHouse)) {}

// ---------------------------------------------------------------- the house's rules

void DefaultDrawProvider::BuildHousePriorities(int n) {
  // Replaces the rules of the previous house; a missing house callback counts as house 0.
  _firstCardsPriorities =
      _cardPriorityDataList.GetCardPriorities(_currentHouse ? _currentHouse() : 0);

  // A kind the player has just been given must show up at once.
  while (!_cardSystem.recentlyUnlocked.empty()) {
    // Reading empties the collection's queue, so each unlocked kind is considered for one first
    // hand only. A kind the table already names gets no second rule.
    const int monsterId = _cardSystem.recentlyUnlocked.front();
    _cardSystem.recentlyUnlocked.pop();
    const bool ruled = std::any_of(_firstCardsPriorities.begin(), _firstCardsPriorities.end(),
                                   [monsterId](const CardPriority& p) {
                                     return p.priorityType == CardPriorityType::FixedId &&
                                            p.fixedMonsterId == monsterId;
                                   });
    if (!ruled) _firstCardsPriorities.push_back(CardPriority::Fixed(monsterId));
  }

  // The rest of the first hand fits the room the first wave offers.
  const int floors =
      _dragPointManager.GetAvailableDragPointsCountInFirstWave(LocatePlaceType::Floor);
  const int walls = _dragPointManager.GetAvailableDragPointsCountInFirstWave(LocatePlaceType::Wall);
  // The roomier place goes first and the two then alternate. With 2 floor slots, 3 wall slots, no
  // rules yet and n = 3, the list becomes Wall, Floor, Wall; a tie starts with Floor.
  LocatePlaceType next = floors < walls ? LocatePlaceType::Wall : LocatePlaceType::Floor;
  while (static_cast<int>(_firstCardsPriorities.size()) < n) {
    // Tested before the floors, so a first wave with no slots at all asks for Floor.
    if (walls == 0) {
      _firstCardsPriorities.push_back(CardPriority::Location(LocatePlaceType::Floor));
    } else if (floors == 0) {
      _firstCardsPriorities.push_back(CardPriority::Location(LocatePlaceType::Wall));
    } else {
      _firstCardsPriorities.push_back(CardPriority::Location(next));
      next = next == LocatePlaceType::Floor ? LocatePlaceType::Wall : LocatePlaceType::Floor;
    }
  }
}

// ---------------------------------------------------------------- dealing

std::vector<DeckCard*> DefaultDrawProvider::GetFirstHand(const std::vector<Card*>& deck) {
  _deck = &deck;
  _hand = &kNoCards;
  _selectedCards.clear();
  // A pile smaller than the hand limits the number of rules used, so no rule is left without a
  // card.
  const int n = std::min(static_cast<int>(deck.size()), FIRST_HAND_MAX);
  BuildHousePriorities(n);

  // BuildHousePriorities has padded the list to at least n, which keeps this range valid. Sorting
  // a copy leaves the member in deal order, which GetCardToDraw relies on.
  std::vector<CardPriority> rules(_firstCardsPriorities.begin(), _firstCardsPriorities.begin() + n);
  // The strictest rules choose first, before a looser one can take their card by chance: Locate,
  // None, FixedId runs as FixedId, Locate, None. The stable sort keeps rules of equal rank in
  // authored order.
  std::stable_sort(rules.begin(), rules.end(), [](const CardPriority& a, const CardPriority& b) {
    return SortRank(a.priorityType) < SortRank(b.priorityType);
  });
  for (const CardPriority& rule : rules)
    if (Card* card = SelectCardByPriority(rule)) _selectedCards.push_back(card);

  // The hand is not shown in the order the rules chose it: no card keeps its place.
  std::vector<Card*> hand = _selectedCards;
  const int size = static_cast<int>(hand.size());
  for (int i = 0; i + 1 < size; ++i) {
    // Drawing from i + 1 rather than i is what moves every card: A, B, C can only become B, C, A
    // or C, A, B. A single card skips the loop and stays.
    const int j = engine::Random::Range(i + 1, size);
    std::swap(hand[static_cast<size_t>(i)], hand[static_cast<size_t>(j)]);
  }
  // The pointers lead into the caller's vectors and must not outlive the call.
  _selectedCards.clear();
  _deck = nullptr;
  _hand = nullptr;
  return hand;
}

DeckCard* DefaultDrawProvider::GetCardToDraw(const std::vector<Card*>& deck,
                                             const std::vector<Card*>& hand, int order) {
  _deck = &deck;
  _hand = &hand;
  Card* card = nullptr;
  // `order` counts from 1 and includes the first hand: after three cards, the next draw has order
  // 4 and reads index 3. Past the end of the list, or with priorities ignored, the choice falls to
  // GetPriority.
  if (!_ignorePriority && order >= 1 && static_cast<int>(_firstCardsPriorities.size()) >= order) {
    // The hand counts as chosen, so "a kind not chosen" means a kind not in the hand.
    _selectedCards = hand;
    card = SelectCardByPriority(_firstCardsPriorities[static_cast<size_t>(order - 1)]);
    _selectedCards.clear();
  } else {
    const CardPriority rule = GetPriority(hand);
    if (rule.priorityType == CardPriorityType::Locate) {
      // A place rule from GetPriority holds even while priorities are ignored; the flag only
      // changes what happens when there is none.
      card = SelectByLocationExclusiveInHand(rule.fixedLocatePlace);
    } else {
      card = _ignorePriority ? SelectTotalRandom() : SelectMergableWithDeployed();
    }
  }
  _deck = nullptr;
  _hand = nullptr;
  return card;
}

// Steers the draw by what is free now, not by the first wave. With only floor slots free it asks
// for floor cards until the hand holds two.
CardPriority DefaultDrawProvider::GetPriority(const std::vector<Card*>& hand) const {
  const int floors = _dragPointManager.GetAvailableDragPointsCount(LocatePlaceType::Floor);
  const int walls = _dragPointManager.GetAvailableDragPointsCount(LocatePlaceType::Wall);
  int f = 0;
  int w = 0;
  for (const Card* card : hand) (PlaceOf(card) == LocatePlaceType::Wall ? w : f) += 1;

  if (floors > 0 && walls == 0)
    return f < 2 ? CardPriority::Location(LocatePlaceType::Floor) : CardPriority::None();
  if (floors == 0 && walls > 0)
    return w == 1 && f == 1 ? CardPriority::Location(LocatePlaceType::Wall) : CardPriority::None();
  // Room of both kinds, or none at all: balance the hand.
  if (f > 1) return CardPriority::Location(LocatePlaceType::Wall);
  // Reached only with at most one floor card in hand, so too many floor cards are answered before
  // too many wall cards. A hand of two floor and one wall asks for Wall, one of each asks for
  // nothing.
  if (w > 1) return CardPriority::Location(LocatePlaceType::Floor);
  return CardPriority::None();
}

// ---------------------------------------------------------------- selections

DeckCard* DefaultDrawProvider::SelectCardByPriority(const CardPriority& priority) {
  switch (priority.priorityType) {
    case CardPriorityType::Locate:
      return SelectByLocationExclusive(priority.fixedLocatePlace);
    case CardPriorityType::FixedId:
      return SelectByFixedId(priority.fixedMonsterId);
    case CardPriorityType::None:
      break;
  }
  return SelectRandomExclusive();
}

// The shared core of the random selections. Condition is any callable taking a card; _candidates
// is refilled on every call, so nothing may hold on to its contents.
template <class Condition>
DeckCard* DefaultDrawProvider::RandomCandidate(Condition condition) {
  _candidates.clear();
  if (_deck)
    for (Card* card : *_deck)
      if (CardNotSelected(card) && condition(card)) _candidates.push_back(card);
  if (_candidates.empty()) return nullptr;
  // The index is valid because Range leaves out its upper bound: 4 candidates give 0 to 3.
  return _candidates[static_cast<size_t>(
      engine::Random::Range(0, static_cast<int>(_candidates.size())))];
}

DeckCard* DefaultDrawProvider::SelectByFixedId(int monsterId) {
  // Takes the first match in pile order without a random draw.
  if (_deck)
    for (Card* card : *_deck)
      if (CardNotSelected(card) && card->monsterId == monsterId) return card;
  // A kind the pile lacks (an authored deck without it) still gets a card for its place.
  return SelectByLocationExclusive(_monsterInfoProvider.GetMonsterPlaceType(monsterId));
}

// Prefers a kind not chosen yet, then allows a repeated kind of the same place, then gives up the
// place.
DeckCard* DefaultDrawProvider::SelectByLocationExclusive(LocatePlaceType place) {
  if (Card* card = RandomCandidate(
          [&](const Card* c) { return PlaceOf(c) == place && MonsterNotSelected(c->monsterId); }))
    return card;
  return SelectByLocation(place);
}

DeckCard* DefaultDrawProvider::SelectByLocation(LocatePlaceType place) {
  if (Card* card = RandomCandidate([&](const Card* c) { return PlaceOf(c) == place; })) return card;
  return SelectRandomExclusive();
}

// Avoids repeating a kind as long as the pile offers another one.
DeckCard* DefaultDrawProvider::SelectRandomExclusive() {
  if (Card* card = RandomCandidate([&](const Card* c) { return MonsterNotSelected(c->monsterId); }))
    return card;
  return SelectTotalRandom();
}

// The end of every fallback chain. It gives null only when each card of the pile is already chosen
// or the pile is empty, and callers must expect that.
DeckCard* DefaultDrawProvider::SelectTotalRandom() {
  Card* card = RandomCandidate([](const Card*) { return true; });
  if (!card)
    engine::Log::Error(
        "[DefaultDrawProvider] Asked for a card from a pile with none left to give.");
  return card;
}

// Compares with the hand instead of _selectedCards, which is empty during an unscripted draw. Its
// fallbacks go to a mergeable card before any card, unlike SelectByLocationExclusive.
DeckCard* DefaultDrawProvider::SelectByLocationExclusiveInHand(LocatePlaceType place) {
  if (Card* card = RandomCandidate([&](const Card* c) {
        return PlaceOf(c) == place && IsMonsterExclusiveInHand(c->monsterId);
      }))
    return card;
  return SelectByLocation_FallbackToMergable(place);
}

DeckCard* DefaultDrawProvider::SelectByLocation_FallbackToMergable(LocatePlaceType place) {
  if (Card* card = RandomCandidate([&](const Card* c) { return PlaceOf(c) == place; })) return card;
  return SelectMergableWithDeployed();
}

DeckCard* DefaultDrawProvider::SelectMergableWithDeployed() {
  if (Card* card = RandomCandidate(
          [&](const Card* c) { return _deployedMonsters.CanMergeWithDeployed(c->monsterId); }))
    return card;
  return SelectTotalRandom();
}

// ---------------------------------------------------------------- conditions

bool DefaultDrawProvider::CardNotSelected(const Card* card) const {
  return std::find(_selectedCards.begin(), _selectedCards.end(), card) == _selectedCards.end();
}

bool DefaultDrawProvider::MonsterNotSelected(int monsterId) const {
  return std::none_of(_selectedCards.begin(), _selectedCards.end(),
                      [monsterId](const Card* c) { return c->monsterId == monsterId; });
}

bool DefaultDrawProvider::IsMonsterExclusiveInHand(int monsterId) const {
  if (!_hand) return true;
  return std::none_of(_hand->begin(), _hand->end(),
                      [monsterId](const Card* c) { return c->monsterId == monsterId; });
}

LocatePlaceType DefaultDrawProvider::PlaceOf(const Card* card) const {
  return _monsterInfoProvider.GetMonsterPlaceType(card->monsterId);
}

bool DefaultDrawProvider::CanPlayNow(const DeckCard& card) const {
  // Checked before slots and merges, so neither can make an unplaceable kind playable. The set
  // insertion succeeds only the first time for a kind, which limits the error to one line.
  if (!_deployedMonsters.CanBePlaced(card.monsterId)) {
    // Held for ever, such a card would keep the deployment waiting: it counts as one with
    // nowhere to go, so a hand of nothing else ends the deployment.
    if (_reportedUnplaceable.insert(card.monsterId).second)
      engine::Log::Error(engine::Format(
          "[DefaultDrawProvider] Monster {0} ({1}) has a record but no level 1 template; its "
          "cards cannot be played.",
          card.monsterId, _monsterInfoProvider.GetMonsterEventName(card.monsterId).value_or("?")));
    return false;
  }
  // A kind without a record is treated as a floor monster.
  const MonsterInfo* info = _monsterInfoProvider.FindMonsterInfo(card.monsterId);
  const LocatePlaceType place = info ? info->locatePlaceType : LocatePlaceType::Floor;
  // A full house does not block a card that can merge, since merging needs no free slot.
  return _dragPointManager.GetAvailableDragPointsCount(place) > 0 ||
         _deployedMonsters.CanMergeWithDeployed(card.monsterId);
}

}  // namespace dusk
