#pragma once
// The older in-house deck, still bound when a house scene switches `useDeckV2` off: one card
// state per entry of the player's collection, paged through by its view, spending the
// player's spare cards of each kind. It has no draw, no hand limit and no shuffle.
#include <vector>

#include "cards/deck/monster_deck_interfaces.h"
#include "cards/deck/monster_deck_v1_presenter.h"
#include "engine/rx/rx.h"

namespace dusk {

class MonsterCardSystem;

class MonsterDeckV1 final : public IMonsterDeck {
 public:
  // Both must outlive the deck; `presenter` may be null (no hand view).
  MonsterDeckV1(const MonsterCardSystem& cardSystem, IMonsterDeckV1Presenter* presenter);

  engine::rx::Observable<engine::rx::Unit> OnEveryCardPlayed() const override;
  // The override list is not used: this deck always deals the player's collection.
  void InitializeDeck(const std::vector<int>& overrideDeck) override;
  void AcquireCard(int monsterId, int count) override;
  void ReturnToDeck(int monsterId, int count) override;
  void UseCard(int cardId) override;
  // Every card the house was composed with is playable again and the allowance is whole.
  void ResetCards() override;
  void SetMaxPlayableCount(int count) override;
  void AddPlayableCardCount(int count) override;
  bool IsCardLeft() const override;

  int LeftPlayableCount() const { return _playableCountMax - _playedCount; }
  // The wave's deployment cannot go on: its allowance is spent, or no card is left.
  bool NothingLeftToPlay() const;
  const std::vector<MonsterCardStateData>& CardStates() const { return _states; }

 private:
  MonsterCardStateData* StateOf(int monsterId);
  void ShowLeftCount();

  const MonsterCardSystem& _cardSystem;
  IMonsterDeckV1Presenter* _presenter;
  engine::rx::Subject<engine::rx::Unit> _onEveryCardPlayed;
  std::vector<MonsterCardStateData> _states;
  // Each state's cards as the house was composed (and acquired since): a replayed wave
  // starts from them again, since its monsters are gone.
  std::vector<int> _composedCounts;
  int _playableCountMax = 0;
  int _playedCount = 0;
  bool _allowanceGiven = false;
};

}  // namespace dusk
