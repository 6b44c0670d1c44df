// The older deck: one card state per collection entry, spending spare cards.
#include "cards/deck/monster_deck_v1.h"

#include <gtest/gtest.h>

#include <vector>

#include "cards/card_test_support.h"
#include "engine/core/log.h"
#include "framework/event_bus.h"
#include "framework/game_events.h"

namespace dusk {
namespace {

using testing::CardWorld;

TEST(MonsterDeckV1, PlaysSpareCardsAgainstTheAllowanceAndTakesThemBack) {
  engine::LogCapture log;
  CardWorld world({1101, 1201});
  world.cards.AcquireCard(1101, 2);
  world.cards.AcquireCard(2101, 1);
  MonsterDeckV1 deck(world.cards, nullptr);
  std::vector<int> played;
  int everyCardPlayed = 0;
  engine::rx::CompositeDisposable subs;
  engine::rx::AddTo(EventBus::GetSubject<MonsterCardPlayed>().Subscribe(
                        [&](const MonsterCardPlayed& e) { played.push_back(e.playableCountLeft); }),
                    subs);
  engine::rx::AddTo(
      deck.OnEveryCardPlayed().Subscribe([&](engine::rx::Unit) { ++everyCardPlayed; }), subs);

  deck.InitializeDeck({2201, 2201});  // ignored: this deck always deals the collection
  ASSERT_EQ(deck.CardStates().size(), 5u);
  EXPECT_EQ(deck.CardStates()[0].MonsterId, 1101);
  EXPECT_EQ(deck.CardStates()[0].CardCount, 2);
  EXPECT_TRUE(deck.CardStates()[2].IsOpen());   // 2101, one spare card
  EXPECT_FALSE(deck.CardStates()[1].IsOpen());  // 1201, none
  EXPECT_TRUE(deck.IsCardLeft());

  deck.SetMaxPlayableCount(2);
  deck.UseCard(0);
  deck.UseCard(1);  // no spare card: nothing is played
  deck.UseCard(2);
  EXPECT_EQ(played, (std::vector<int>{1, 0}));
  EXPECT_EQ(everyCardPlayed, 1);
  EXPECT_EQ(deck.CardStates()[1].CardCount, 0);

  // A removed monster of merge level 2.
  deck.ReturnToDeck(2101, 2);
  deck.AddPlayableCardCount(2);
  EXPECT_EQ(deck.CardStates()[2].CardCount, 2);
  EXPECT_EQ(deck.LeftPlayableCount(), 2);

  deck.UseCard(0);
  deck.ResetCards();
  EXPECT_EQ(deck.LeftPlayableCount(), 2);
  EXPECT_TRUE(deck.IsCardLeft());
  // The replayed house has every card it was composed with again.
  EXPECT_EQ(deck.CardStates()[0].CardCount, 2);
  EXPECT_EQ(deck.CardStates()[2].CardCount, 1);
  // Once the kinds' spare cards are all played, the deployment ends, allowance or not.
  deck.SetMaxPlayableCount(5);
  for (int id : {0, 0, 2}) deck.UseCard(id);
  EXPECT_FALSE(deck.IsCardLeft());
  EXPECT_EQ(deck.LeftPlayableCount(), 2);
  EXPECT_EQ(everyCardPlayed, 2);
  int opened = 0;
  engine::rx::AddTo(deck.OnEveryCardPlayed().Subscribe([&](engine::rx::Unit) { ++opened; }),
                    subs);
  EXPECT_EQ(opened, 1);
}

}  // namespace
}  // namespace dusk
