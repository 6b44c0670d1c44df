#pragma once
// The deck of one house: a draw pile, a hand of at most three cards and a pile of played
// cards. It is composed when the house starts, refills the hand after every played card,
// limits each wave to its allowance of playable cards, takes cards back when a placed
// monster is removed and gathers everything back when a wave is retried. The draw provider
// decides which card comes next; the presenter shows the hand.
#include <cstdint>
#include <memory>
#include <vector>

#include "cards/deck/card_draw_provider.h"
#include "cards/deck/deck_card.h"
#include "cards/deck/monster_deck_interfaces.h"
#include "cards/deck/monster_deck_v2_presenter.h"
#include "engine/rx/rx.h"

namespace dusk {

class MonsterCardSystem;

class MonsterDeckV2 final : public IMonsterDeck {
 public:
  using Card = DeckCard;

  static constexpr int HAND_MAX = 3;
  // An entry of the player's collection gives this many cards to a house without override.
  static constexpr int CARDS_PER_KIND = 2;

  // All must outlive the deck. `presenter` may be null in a house shown without the hand
  // (headless runs); everything else behaves the same.
  MonsterDeckV2(const MonsterCardSystem& cardSystem, ICardDrawProvider& drawProvider,
                IMonsterDeckV2Presenter* presenter);
  ~MonsterDeckV2() override;
  MonsterDeckV2(const MonsterDeckV2&) = delete;
  MonsterDeckV2& operator=(const MonsterDeckV2&) = delete;

  // IMonsterDeck
  engine::rx::Observable<engine::rx::Unit> OnEveryCardPlayed() const override;
  void InitializeDeck(const std::vector<int>& overrideDeck) override;
  void AcquireCard(int monsterId, int count) override;
  void ReturnToDeck(int monsterId, int count) override;
  void UseCard(int cardId) override;
  void ResetCards() override;
  void SetMaxPlayableCount(int count) override;
  void AddPlayableCardCount(int count) override;
  bool IsCardLeft() const override { return !_hand.empty(); }

  // A new hand from the same cards; the played pile and the allowance are untouched.
  void Shuffle();
  // Ends the level-up and deployment subscriptions.
  void Dispose();

  int LeftPlayableCount() const { return _playableCountMax - static_cast<int>(_usedCards.size()); }
  // The wave's deployment cannot go on: its allowance is spent, or the hand is empty.
  bool NothingLeftToPlay() const;
  int CardDrawCount() const { return _cardDrawCount; }
  const std::vector<Card*>& Hand() const { return _hand; }
  const std::vector<Card*>& DrawPile() const { return _deck; }
  const std::vector<Card*>& UsedCards() const { return _usedCards; }

 private:
  Card& AddCard(int monsterId, int level, int power);
  // Null when the draw pile is empty.
  Card* DrawOne();
  void DrawToFullHand();
  void GatherHandIntoDeck();
  void ReseedForNewHand();
  void OnMonsterLevelUp(int monsterId, int level);

  const MonsterCardSystem& _cardSystem;
  ICardDrawProvider& _drawProvider;
  IMonsterDeckV2Presenter* _presenter;

  engine::rx::Subject<engine::rx::Unit> _onEveryCardPlayed;
  int _playableCountMax = 0;
  int _nextCardId = 0;
  int _cardDrawCount = 0;
  // Every card of the house, owned here at a fixed address; the piles point into it.
  std::vector<std::unique_ptr<Card>> _cards;
  std::vector<Card*> _hand;
  std::vector<Card*> _deck;
  std::vector<Card*> _usedCards;
  engine::rx::CompositeDisposable _levelUpSubscription;
  bool _isInitialized = false;
  // Set by the first allowance: before it, nothing has been asked of the player yet.
  bool _allowanceGiven = false;
  // Two new hands within one frame must still get different seeds.
  uint64_t _reseedCount = 0;
};

}  // namespace dusk
