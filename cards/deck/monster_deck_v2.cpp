#include "cards/deck/monster_deck_v2.h"

#include <algorithm>

#include "cards/collection/monster_card_system.h"
#include "engine/core/engine.h"
#include "engine/core/format.h"
#include "engine/core/log.h"
#include "engine/core/random.h"
#include "framework/event_bus.h"
#include "framework/game_events.h"

namespace dusk {

namespace {

using engine::Format;
using engine::Log;

constexpr const char* kTag = "[MonsterDeckV2]";

bool Holds(const std::vector<DeckCard*>& pile, const DeckCard* card) {
  return std::find(pile.begin(), pile.end(), card) != pile.end();
}

void MoveCard(std::vector<DeckCard*>& from, std::vector<DeckCard*>& to, DeckCard* card) {
  from.erase(std::find(from.begin(), from.end(), card));
  to.push_back(card);
}

}  // namespace

MonsterDeckV2::MonsterDeckV2(const MonsterCardSystem& cardSystem, ICardDrawProvider& drawProvider,
                             IMonsterDeckV2Presenter* presenter)
    : _cardSystem(cardSystem), _drawProvider(drawProvider), _presenter(presenter) {}

MonsterDeckV2::~MonsterDeckV2() { Dispose(); }

bool MonsterDeckV2::NothingLeftToPlay() const {
  if (!_allowanceGiven) return false;
  if (LeftPlayableCount() <= 0 || _hand.empty()) return true;
  // Every open slot taken and no card of the hand able to merge: waiting for a card to be
  // played would wait forever, since nothing the player holds can go anywhere.
  return std::none_of(_hand.begin(), _hand.end(),
                      [this](const Card* card) { return card && _drawProvider.CanPlayNow(*card); });
}

engine::rx::Observable<engine::rx::Unit> MonsterDeckV2::OnEveryCardPlayed() const {
  // A deployment that opens with nothing to play would otherwise wait forever: the player
  // cannot start the hunt by hand.
  if (NothingLeftToPlay())
    return engine::rx::Merge(engine::rx::Observable<engine::rx::Unit>::Return(engine::rx::Unit{}),
                             _onEveryCardPlayed.AsObservable());
  return _onEveryCardPlayed.AsObservable();
}

void MonsterDeckV2::Dispose() { _levelUpSubscription.Clear(); }

MonsterDeckV2::Card& MonsterDeckV2::AddCard(int monsterId, int level, int power) {
  _cards.push_back(std::make_unique<Card>(Card{_nextCardId++, monsterId, level, power}));
  Card& card = *_cards.back();
  _deck.push_back(&card);
  return card;
}

void MonsterDeckV2::InitializeDeck(const std::vector<int>& overrideDeck) {
  if (_isInitialized) {
    // Composing on top of a composed deck would deal every card twice under reused ids.
    Log::Warning(
        Format("{0} The deck was already composed; it is composed again from scratch.", kTag));
    _hand.clear();
    _deck.clear();
    _usedCards.clear();
    _cards.clear();
    _cardDrawCount = 0;
    _nextCardId = 0;
    if (_presenter) _presenter->ClearHand();
  }
  _isInitialized = true;

  if (!overrideDeck.empty()) {
    // An authored deck: its kinds need not be unlocked, and a kind named twice gives two.
    for (int monsterId : overrideDeck)
      AddCard(monsterId, _cardSystem.GetLevel(monsterId), _cardSystem.GetPower(monsterId));
  } else {
    _nextCardId = 0;
    for (const MonsterCardData& entry : _cardSystem.GetDeck()) {
      if (!entry.isUnlocked) continue;
      for (int i = 0; i < CARDS_PER_KIND; ++i) AddCard(entry.monsterId, entry.level, entry.power);
    }
  }
  if (_deck.empty())
    Log::Warning(
        Format("{0} The house starts with no card: no kind is unlocked and the house has "
               "no deck of its own.",
               kTag));

  std::vector<Card*> firstHand =
      _deck.empty() ? std::vector<Card*>() : _drawProvider.GetFirstHand(_deck);
  for (Card* card : firstHand) {
    // Only distinct cards of the pile: a hand must never hold a card twice or one from nowhere.
    if (!Holds(_deck, card) || static_cast<int>(_hand.size()) >= HAND_MAX) {
      Log::Error(
          Format("{0} The draw named a first-hand card that is not in the draw pile; it is "
                 "left out.",
                 kTag));
      continue;
    }
    MoveCard(_deck, _hand, card);
  }
  _cardDrawCount = static_cast<int>(_hand.size());
  if (_presenter) {
    _presenter->InitializeHand(_hand);
    _presenter->SetHandCount(static_cast<int>(_hand.size()));
  }

  _levelUpSubscription.Clear();
  _levelUpSubscription.Add(EventBus::GetSubject<MonsterLevelUp>().Subscribe(
      [this](const MonsterLevelUp& e) { OnMonsterLevelUp(e.monsterId, e.monsterLevel); }));
  // A card is played before its monster takes the slot, so the check after the play still
  // sees that slot free. Once the monster stands there, a hand that can go nowhere any more
  // (every open slot taken, nothing to merge with) must end the deployment, or the house would
  // wait for ever. Spent allowances and empty hands were told already by the play itself.
  _levelUpSubscription.Add(
      EventBus::GetSubject<MonsterDeployed>().Subscribe([this](const MonsterDeployed&) {
        if (LeftPlayableCount() > 0 && !_hand.empty() && NothingLeftToPlay())
          _onEveryCardPlayed.OnNext(engine::rx::Unit{});
      }));
}

void MonsterDeckV2::OnMonsterLevelUp(int monsterId, int level) {
  const int power = _cardSystem.GetPowerAtLevel(monsterId, level);
  for (Card* card : _hand) {
    if (card->monsterId != monsterId) continue;
    card->monsterLevel = level;
    card->power = power;
    if (_presenter) _presenter->UpdateCardLevel(*card);
  }
  for (std::vector<Card*>* pile : {&_deck, &_usedCards}) {
    for (Card* card : *pile) {
      if (card->monsterId != monsterId) continue;
      card->monsterLevel = level;
      card->power = power;
    }
  }
}

MonsterDeckV2::Card* MonsterDeckV2::DrawOne() {
  if (_deck.empty()) return nullptr;
  Card* card = _drawProvider.GetCardToDraw(_deck, _hand, _cardDrawCount + 1);
  if (!Holds(_deck, card)) {
    Log::Error(
        Format("{0} The draw named a card that is not in the draw pile; the first card of "
               "the pile is dealt instead.",
               kTag));
    card = _deck.front();
  }
  ++_cardDrawCount;
  MoveCard(_deck, _hand, card);
  return card;
}

void MonsterDeckV2::DrawToFullHand() {
  while (!_deck.empty() && static_cast<int>(_hand.size()) < HAND_MAX) {
    Card* card = DrawOne();
    if (_presenter) _presenter->DrawCard(*card);
  }
  if (_presenter) _presenter->SetHandCount(static_cast<int>(_hand.size()));
}

void MonsterDeckV2::UseCard(int cardId) {
  auto it = std::find_if(_hand.begin(), _hand.end(),
                         [cardId](const Card* card) { return card->cardId == cardId; });
  if (it == _hand.end()) {
    // Nothing is played: counting a card that was never in the hand would spend the allowance
    // for nothing.
    Log::Warning(Format("{0} Card {1} is not in the hand; nothing is played.", kTag, cardId));
    return;
  }
  Card* played = *it;
  _hand.erase(it);
  _usedCards.push_back(played);
  if (_presenter) _presenter->UseCard(cardId);

  Card* drawn = DrawOne();
  if (_presenter) {
    if (drawn) {
      _presenter->DrawCard(*drawn);
    } else {
      _presenter->SetHandCount(static_cast<int>(_hand.size()));
    }
    _presenter->SetMonsterLeftCount(LeftPlayableCount());
  }
  EventBus::Broadcast(MonsterCardPlayed{.playableCountLeft = LeftPlayableCount()});
  if (LeftPlayableCount() > 0 && _hand.empty())
    Log::Info(
        Format("{0} The last card was played with {1} of the allowance left; the "
               "deployment ends with what is placed.",
               kTag, LeftPlayableCount()));
  if (NothingLeftToPlay()) _onEveryCardPlayed.OnNext(engine::rx::Unit{});
}

void MonsterDeckV2::ReturnToDeck(int monsterId, int count) {
  int moved = 0;
  for (auto it = _usedCards.begin(); it != _usedCards.end() && moved < count;) {
    if ((*it)->monsterId == monsterId) {
      _deck.push_back(*it);
      it = _usedCards.erase(it);
      ++moved;
    } else {
      ++it;
    }
  }
  if (moved < count)
    Log::Warning(Format("{0} {1} cards of monster {2} were to go back, but only {3} were played.",
                        kTag, count, monsterId, moved));
  DrawToFullHand();
}

void MonsterDeckV2::AddPlayableCardCount(int /*count*/) {
  // The allowance follows the played pile, which ReturnToDeck has already shrunk.
  if (_presenter) _presenter->SetMonsterLeftCount(LeftPlayableCount());
}

void MonsterDeckV2::SetMaxPlayableCount(int count) {
  _playableCountMax = count;
  _allowanceGiven = true;
  if (_presenter) _presenter->SetMonsterLeftCount(LeftPlayableCount());
}

void MonsterDeckV2::AcquireCard(int monsterId, int count) {
  for (int i = 0; i < count; ++i)
    AddCard(monsterId, _cardSystem.GetLevel(monsterId), _cardSystem.GetPower(monsterId));
  DrawToFullHand();
}

void MonsterDeckV2::ReseedForNewHand() {
  const engine::Engine* e = engine::Engine::Current();
  const uint64_t frame = e ? static_cast<uint64_t>(e->Time().frameCount) : 0;
  engine::Random::InitState(frame * 0x9E3779B97F4A7C15ull + ++_reseedCount);
}

void MonsterDeckV2::GatherHandIntoDeck() {
  _deck.insert(_deck.end(), _hand.begin(), _hand.end());
  _hand.clear();
  if (_presenter) _presenter->ClearHand();
}

void MonsterDeckV2::ResetCards() {
  _deck.insert(_deck.end(), _usedCards.begin(), _usedCards.end());
  _usedCards.clear();
  ReseedForNewHand();
  GatherHandIntoDeck();
  _drawProvider.SetIgnorePriority(true);
  DrawToFullHand();
  _drawProvider.SetIgnorePriority(false);
}

void MonsterDeckV2::Shuffle() {
  ReseedForNewHand();
  GatherHandIntoDeck();
  _drawProvider.SetIgnorePriority(true);
  DrawToFullHand();
  _drawProvider.SetIgnorePriority(false);
  EventBus::Broadcast(ShuffleHand{});
}

}  // namespace dusk
