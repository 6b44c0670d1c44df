/*
 * Plays a house with one stack of cards per monster kind instead of single cards. InitializeDeck
 * copies the collection's counts into _states and keeps a second copy in _composedCounts for
 * replays. UseCard takes from a stack and counts the play against the wave's allowance, then
 * informs the hand view, the event bus and finally those waiting for the deployment to end. The
 * presenter may be null, and the deck then works without a view.
 */
#include "cards/deck/monster_deck_v1.h"

#include <algorithm>

#include "cards/collection/monster_card_system.h"
#include "engine/core/format.h"
#include "engine/core/log.h"
#include "framework/event_bus.h"
#include "framework/game_events.h"

namespace dusk {

namespace {
constexpr const char* kTag = "[MonsterDeckV1]";
}

MonsterDeckV1::MonsterDeckV1(const MonsterCardSystem& cardSystem,
                             IMonsterDeckV1Presenter* presenter)
    : _cardSystem(cardSystem), _presenter(presenter) {}

// Ignores the override: this deck is always composed from the player's own collection.
void MonsterDeckV1::InitializeDeck(const std::vector<int>& /*overrideDeck*/) {
  _states.clear();
  _composedCounts.clear();
  int position = 0;
  for (const MonsterCardData& entry : _cardSystem.GetDeck()) {
    // A stack's CardId is its index in _states and in _composedCounts. UseCard, AcquireCard and
    // ResetCards index by it, so neither list may be reordered on its own.
    _states.push_back({position++, entry.monsterId, entry.count, 0});
    _composedCounts.push_back(entry.count);
  }
  _playedCount = 0;
  if (_presenter) _presenter->SetCardStates(_states);
}

bool MonsterDeckV1::NothingLeftToPlay() const {
  // Until SetMaxPlayableCount has been called there is no allowance to be used up, so the
  // deployment does not count as over.
  return _allowanceGiven && (LeftPlayableCount() <= 0 || !IsCardLeft());
}

engine::rx::Observable<engine::rx::Unit> MonsterDeckV1::OnEveryCardPlayed() const {
  // As in the newer deck: a deployment never waits for a card that cannot come.
  if (NothingLeftToPlay())
    return engine::rx::Merge(engine::rx::Observable<engine::rx::Unit>::Return(engine::rx::Unit{}),
                             _onEveryCardPlayed.AsObservable());
  return _onEveryCardPlayed.AsObservable();
}

// The pointer leads into _states and is invalid once InitializeDeck rebuilds the list.
MonsterCardStateData* MonsterDeckV1::StateOf(int monsterId) {
  auto it =
      std::find_if(_states.begin(), _states.end(),
                   [monsterId](const MonsterCardStateData& s) { return s.MonsterId == monsterId; });
  return it == _states.end() ? nullptr : &*it;
}

void MonsterDeckV1::ShowLeftCount() {
  if (_presenter) _presenter->SetMonsterLeftCount(LeftPlayableCount());
}

void MonsterDeckV1::UseCard(int cardId) {
  if (cardId < 0 || cardId >= static_cast<int>(_states.size()) ||
      _states[static_cast<size_t>(cardId)].CardCount <= 0) {
    // A card that is not there is not played: the count of a kind never goes below zero.
    engine::Log::Warning(
        engine::Format("{0} Card {1} has no card left to play; nothing is played.", kTag, cardId));
    return;
  }
  MonsterCardStateData& state = _states[static_cast<size_t>(cardId)];
  // Both counts change before anyone is told, so the view and the listeners see the state after
  // the play.
  --state.CardCount;
  ++_playedCount;
  if (_presenter) _presenter->UpdateCardState(state);
  ShowLeftCount();
  EventBus::Broadcast(MonsterCardPlayed{.playableCountLeft = LeftPlayableCount()});
  // Comes last, so the view and the event bus have heard of the card before the deployment is
  // reported over.
  if (NothingLeftToPlay()) _onEveryCardPlayed.OnNext(engine::rx::Unit{});
}

void MonsterDeckV1::ReturnToDeck(int monsterId, int count) {
  MonsterCardStateData* state = StateOf(monsterId);
  if (!state) {
    engine::Log::Warning(engine::Format(
        "{0} Monster {1} is not in the collection; its cards cannot go back.", kTag, monsterId));
    return;
  }
  // Only the stack grows. The allowance is given back separately through AddPlayableCardCount, so
  // a returned card does not by itself permit another play.
  state->CardCount += count;
  if (_presenter) _presenter->UpdateCardState(*state);
}

void MonsterDeckV1::AcquireCard(int monsterId, int count) {
  MonsterCardStateData* state = StateOf(monsterId);
  // Raises the replay count too, or ResetCards would take the new cards away: a stack composed
  // with 3 that acquires 2 is reset to 5.
  if (state) _composedCounts[static_cast<size_t>(state->CardId)] += count;
  // For an unknown kind this call logs the warning and changes nothing.
  ReturnToDeck(monsterId, count);
}

void MonsterDeckV1::AddPlayableCardCount(int count) {
  // Giving cards back undoes plays instead of raising the maximum: 4 played with 1 given back
  // counts as 3.
  _playedCount -= count;
  ShowLeftCount();
}

void MonsterDeckV1::SetMaxPlayableCount(int count) {
  // The count is a running total for the house, so _playedCount is kept from wave to wave and not
  // cleared here.
  _playableCountMax = count;
  _allowanceGiven = true;
  ShowLeftCount();
}

void MonsterDeckV1::ResetCards() {
  // The replay removes every placed monster, so the cards they were made of come back;
  // otherwise each retry would leave the player fewer cards than the house started with.
  for (MonsterCardStateData& state : _states) {
    state.CardCount = _composedCounts[static_cast<size_t>(state.CardId)];
    state.UsedCount = 0;
  }
  // The allowance maximum stays as it was set; only the plays made against it are forgotten.
  _playedCount = 0;
  if (_presenter) _presenter->SetCardStates(_states);
  ShowLeftCount();
}

bool MonsterDeckV1::IsCardLeft() const {
  return std::any_of(_states.begin(), _states.end(),
                     [](const MonsterCardStateData& s) { return s.CardCount > s.UsedCount; });
}

}  // namespace dusk
