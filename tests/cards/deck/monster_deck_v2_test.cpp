// The in-house deck with a draw that deals in pile order, so each test can say which card
// comes next, and a hand view that writes down what it is told.
#include "cards/deck/monster_deck_v2.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "cards/card_test_support.h"
#include "engine/core/log.h"
#include "framework/event_bus.h"
#include "framework/game_events.h"

namespace dusk {
namespace {

using testing::CardWorld;

// First hand: the first cards of the pile; each draw: the first card of the pile.
class PileOrderDraw final : public ICardDrawProvider {
 public:
  std::vector<DeckCard*> GetFirstHand(const std::vector<DeckCard*>& deck) override {
    const size_t n = std::min<size_t>(deck.size(), 3);
    return {deck.begin(), deck.begin() + static_cast<long>(n)};
  }
  DeckCard* GetCardToDraw(const std::vector<DeckCard*>& deck, const std::vector<DeckCard*>&,
                          int order) override {
    orders.push_back(order);
    ignoredAtDraw.push_back(ignore);
    return deck.front();
  }
  void SetIgnorePriority(bool value) override { ignore = value; }
  bool CanPlayNow(const DeckCard&) const override { return roomToPlay; }

  bool ignore = false;
  bool roomToPlay = true;
  std::vector<int> orders;
  std::vector<bool> ignoredAtDraw;
};

class RecordingPresenter final : public IMonsterDeckV2Presenter {
 public:
  void InitializeHand(const std::vector<DeckCard*>& hand) override {
    calls.push_back("InitializeHand(" + std::to_string(hand.size()) + ")");
  }
  void ClearHand() override { calls.push_back("ClearHand"); }
  void DrawCard(const DeckCard& card) override {
    calls.push_back("DrawCard(" + std::to_string(card.cardId) + ")");
  }
  void UseCard(int cardId) override { calls.push_back("UseCard(" + std::to_string(cardId) + ")"); }
  void SetHandCount(int count) override {
    calls.push_back("SetHandCount(" + std::to_string(count) + ")");
  }
  void UpdateCardLevel(const DeckCard& card) override {
    calls.push_back("UpdateCardLevel(" + std::to_string(card.cardId) + ")");
  }
  void SetMonsterLeftCount(int count) override {
    calls.push_back("SetMonsterLeftCount(" + std::to_string(count) + ")");
  }
  std::vector<std::string> Take() { return std::exchange(calls, {}); }
  std::vector<std::string> calls;
};

std::vector<int> Ids(const std::vector<DeckCard*>& pile) {
  std::vector<int> ids;
  for (const DeckCard* card : pile) ids.push_back(card->cardId);
  return ids;
}
std::vector<int> Kinds(const std::vector<DeckCard*>& pile) {
  std::vector<int> kinds;
  for (const DeckCard* card : pile) kinds.push_back(card->monsterId);
  return kinds;
}

class DeckTest : public ::testing::Test {
 protected:
  explicit DeckTest(std::set<int> unlocked = {1101, 1201}, std::map<int, int> levels = {})
      : world(std::move(unlocked), std::move(levels)) {
    engine::rx::AddTo(
        EventBus::GetSubject<MonsterCardPlayed>().Subscribe(
            [this](const MonsterCardPlayed& e) { played.push_back(e.playableCountLeft); }),
        subs);
    engine::rx::AddTo(
        EventBus::GetSubject<ShuffleHand>().Subscribe([this](const ShuffleHand&) { ++shuffles; }),
        subs);
    engine::rx::AddTo(
        deck.OnEveryCardPlayed().Subscribe([this](engine::rx::Unit) { ++everyCardPlayed; }), subs);
  }

  engine::LogCapture log;
  CardWorld world;
  PileOrderDraw draw;
  RecordingPresenter view;
  MonsterDeckV2 deck{world.cards, draw, &view};
  engine::rx::CompositeDisposable subs;
  std::vector<int> played;
  int shuffles = 0;
  int everyCardPlayed = 0;
};

TEST_F(DeckTest, ComposesTwoCardsPerUnlockedKindAndDealsThree) {
  deck.InitializeDeck({});
  EXPECT_EQ(Ids(deck.Hand()), (std::vector<int>{0, 1, 2}));
  EXPECT_EQ(Kinds(deck.Hand()), (std::vector<int>{1101, 1101, 1201}));
  EXPECT_EQ(Ids(deck.DrawPile()), (std::vector<int>{3}));
  EXPECT_EQ(deck.CardDrawCount(), 3);
  EXPECT_EQ(view.Take(), (std::vector<std::string>{"InitializeHand(3)", "SetHandCount(3)"}));
  EXPECT_TRUE(deck.IsCardLeft());
}

TEST(DeckComposition, OverridesAndSmallCollections) {
  struct Case {
    const char* name;
    std::set<int> unlocked;
    std::vector<int> override;
    std::vector<int> handKinds;
    std::vector<int> pileKinds;
  };
  const std::vector<Case> cases = {
      {"one kind unlocked", {1101}, {}, {1101, 1101}, {}},
      // Authored decks name kinds the player need not own, and repeat them.
      {"override", {1101}, {2101, 1301, 2101, 1101}, {2101, 1301, 2101}, {1101}},
      {"nothing at all", {}, {}, {}, {}},
  };
  for (const Case& c : cases) {
    engine::LogCapture log;
    CardWorld world(c.unlocked, {{1301, 3}});
    PileOrderDraw draw;
    RecordingPresenter view;
    MonsterDeckV2 deck(world.cards, draw, &view);
    deck.InitializeDeck(c.override);
    EXPECT_EQ(Kinds(deck.Hand()), c.handKinds) << c.name;
    EXPECT_EQ(Kinds(deck.DrawPile()), c.pileKinds) << c.name;
    EXPECT_EQ(deck.CardDrawCount(), static_cast<int>(c.handKinds.size())) << c.name;
    EXPECT_EQ(deck.IsCardLeft(), !c.handKinds.empty()) << c.name;
    for (const DeckCard* card : deck.Hand()) {
      EXPECT_EQ(card->monsterLevel, world.cards.GetLevel(card->monsterId)) << c.name;
      EXPECT_EQ(card->power, world.cards.GetPower(card->monsterId)) << c.name;
    }
  }
}

TEST_F(DeckTest, PlayingWithAnEmptyPileShrinksTheHand) {
  deck.InitializeDeck({});
  deck.SetMaxPlayableCount(5);
  view.Take();
  deck.UseCard(1);
  EXPECT_EQ(view.Take(),
            (std::vector<std::string>{"UseCard(1)", "DrawCard(3)", "SetMonsterLeftCount(4)"}));
  EXPECT_EQ(Ids(deck.Hand()), (std::vector<int>{0, 2, 3}));
  EXPECT_EQ(draw.orders, (std::vector<int>{4}));

  deck.UseCard(0);
  EXPECT_EQ(view.Take(),
            (std::vector<std::string>{"UseCard(0)", "SetHandCount(2)", "SetMonsterLeftCount(3)"}));
  EXPECT_EQ(Ids(deck.Hand()), (std::vector<int>{2, 3}));
  EXPECT_EQ(Ids(deck.UsedCards()), (std::vector<int>{1, 0}));
  EXPECT_EQ(played, (std::vector<int>{4, 3}));
}

TEST_F(DeckTest, TheAllowanceRunsOutOnTheRightCardAndCountsAcrossWaves) {
  deck.InitializeDeck({});
  deck.SetMaxPlayableCount(2);
  deck.UseCard(0);
  EXPECT_EQ(everyCardPlayed, 0);
  deck.UseCard(1);
  EXPECT_EQ(played, (std::vector<int>{1, 0}));
  EXPECT_EQ(everyCardPlayed, 1);

  // Wave 2 allows five cards in the house: three more.
  view.Take();
  deck.SetMaxPlayableCount(5);
  EXPECT_EQ(view.Take(), (std::vector<std::string>{"SetMonsterLeftCount(3)"}));
  deck.UseCard(2);
  EXPECT_EQ(everyCardPlayed, 1);
  EXPECT_EQ(deck.LeftPlayableCount(), 2);
}

TEST_F(DeckTest, ADeploymentWithNoRoomForAnyCardOfTheHandEndsAtOnce) {
  deck.InitializeDeck({});
  deck.SetMaxPlayableCount(6);
  // Every open slot taken and nothing to merge with: a hand that can go nowhere.
  draw.roomToPlay = false;
  int told = 0;
  engine::rx::AddTo(deck.OnEveryCardPlayed().Subscribe([&](engine::rx::Unit) { ++told; }), subs);
  EXPECT_EQ(told, 1);
  EXPECT_TRUE(deck.IsCardLeft()) << "the cards stay in the hand for the next wave";
  // With room again, the next deployment waits for the player.
  draw.roomToPlay = true;
  int waits = 0;
  engine::rx::AddTo(deck.OnEveryCardPlayed().Subscribe([&](engine::rx::Unit) { ++waits; }), subs);
  EXPECT_EQ(waits, 0);
}

TEST_F(DeckTest, AHandLeftWithNowhereToGoEndsTheDeploymentOnceTheMonsterStands) {
  deck.InitializeDeck({});
  deck.SetMaxPlayableCount(6);
  // The card is played while its monster is still on the way to the slot: the slot looks free.
  deck.UseCard(0);
  EXPECT_EQ(everyCardPlayed, 0);
  // Then the monster takes the last open slot, and what the hand holds fits nowhere.
  draw.roomToPlay = false;
  EventBus::Broadcast(MonsterDeployed{});
  EXPECT_EQ(everyCardPlayed, 1);
  EXPECT_TRUE(deck.IsCardLeft());
  // A placement that leaves room tells nothing, nor does one after the allowance was spent
  // (the play that spent it has told already).
  draw.roomToPlay = true;
  EventBus::Broadcast(MonsterDeployed{});
  deck.SetMaxPlayableCount(1);
  draw.roomToPlay = false;
  EventBus::Broadcast(MonsterDeployed{});
  EXPECT_EQ(everyCardPlayed, 1);
}

TEST_F(DeckTest, ADeploymentNeverWaitsForACardThatCannotCome) {
  // Asked for before any allowance, the stream waits.
  int early = 0;
  engine::rx::AddTo(deck.OnEveryCardPlayed().Subscribe([&](engine::rx::Unit) { ++early; }), subs);
  deck.InitializeDeck({});
  EXPECT_EQ(early, 0);

  // Four cards in the house and six allowed: the last card in the hand ends the deployment.
  deck.SetMaxPlayableCount(6);
  for (int id : {0, 1, 2}) deck.UseCard(id);
  EXPECT_EQ(everyCardPlayed, 0);
  deck.UseCard(3);
  EXPECT_FALSE(deck.IsCardLeft());
  EXPECT_EQ(deck.LeftPlayableCount(), 2);
  EXPECT_EQ(everyCardPlayed, 1);

  // The next wave opens with an empty hand: its deployment is told at once, and only once.
  deck.SetMaxPlayableCount(8);
  int nextWave = 0;
  engine::rx::AddTo(
      deck.OnEveryCardPlayed().Subscribe([&](engine::rx::Unit) { ++nextWave; }), subs);
  EXPECT_EQ(nextWave, 1);

  // A wave whose allowance is already spent opens the same way, with cards still in hand.
  deck.ReturnToDeck(1101, 2);
  ASSERT_TRUE(deck.IsCardLeft());
  deck.SetMaxPlayableCount(2);
  int spent = 0;
  engine::rx::AddTo(deck.OnEveryCardPlayed().Subscribe([&](engine::rx::Unit) { ++spent; }), subs);
  EXPECT_EQ(spent, 1);
  // Cards back in hand and room in the allowance: the next deployment waits again.
  deck.SetMaxPlayableCount(4);
  int waits = 0;
  engine::rx::AddTo(deck.OnEveryCardPlayed().Subscribe([&](engine::rx::Unit) { ++waits; }), subs);
  EXPECT_EQ(waits, 0);
}

TEST_F(DeckTest, ARemovedMonsterGivesItsOldestCardsBack) {
  deck.InitializeDeck({});
  deck.SetMaxPlayableCount(4);
  deck.UseCard(0);  // 1101
  deck.UseCard(2);  // 1201
  deck.UseCard(1);  // 1101
  ASSERT_EQ(deck.LeftPlayableCount(), 1);
  view.Take();

  // A merge-level 2 bed is removed: both bed cards go back.
  deck.ReturnToDeck(1101, 2);
  deck.AddPlayableCardCount(2);
  EXPECT_EQ(Ids(deck.UsedCards()), (std::vector<int>{2}));
  EXPECT_EQ(deck.LeftPlayableCount(), 3);
  EXPECT_EQ(Ids(deck.Hand()), (std::vector<int>{3, 0, 1}));
  EXPECT_EQ(view.Take(), (std::vector<std::string>{"DrawCard(0)", "DrawCard(1)", "SetHandCount(3)",
                                                   "SetMonsterLeftCount(3)"}));
}

TEST_F(DeckTest, ALevelUpRaisesEveryCardOfTheKindInAllPiles) {
  deck.InitializeDeck({1101, 1201, 1201, 1101, 1101});
  deck.SetMaxPlayableCount(5);
  deck.UseCard(0);  // a bed to the played pile; the bed 3 comes into the hand
  ASSERT_EQ(Kinds(deck.UsedCards()), (std::vector<int>{1101}));
  ASSERT_EQ(Kinds(deck.DrawPile()), (std::vector<int>{1101}));
  view.Take();

  EventBus::Broadcast(MonsterLevelUp{.monsterId = 1101, .monsterLevel = 3});
  for (const std::vector<DeckCard*>* pile : {&deck.Hand(), &deck.DrawPile(), &deck.UsedCards()}) {
    for (const DeckCard* card : *pile) {
      const bool bed = card->monsterId == 1101;
      EXPECT_EQ(card->monsterLevel, bed ? 3 : 1) << card->cardId;
      EXPECT_EQ(card->power, bed ? 144 : 110) << card->cardId;
    }
  }
  // Only the hand is shown.
  EXPECT_EQ(view.Take(), (std::vector<std::string>{"UpdateCardLevel(3)"}));

  deck.Dispose();
  EventBus::Broadcast(MonsterLevelUp{.monsterId = 1101, .monsterLevel = 4});
  EXPECT_EQ(deck.Hand()[2]->monsterLevel, 3);
}

TEST_F(DeckTest, ResetGathersEveryCardAndDealsWithoutPriorities) {
  deck.InitializeDeck({});
  deck.SetMaxPlayableCount(4);
  deck.UseCard(0);
  deck.UseCard(1);
  view.Take();
  draw.ignoredAtDraw.clear();

  deck.ResetCards();
  EXPECT_TRUE(deck.UsedCards().empty());
  EXPECT_EQ(deck.Hand().size() + deck.DrawPile().size(), 4u);
  EXPECT_EQ(deck.Hand().size(), 3u);
  EXPECT_EQ(draw.ignoredAtDraw, (std::vector<bool>{true, true, true}));
  EXPECT_FALSE(draw.ignore);
  ASSERT_FALSE(view.calls.empty());
  EXPECT_EQ(view.calls.front(), "ClearHand");
  EXPECT_EQ(view.calls.back(), "SetHandCount(3)");
  // Draw numbers keep counting through a reset.
  EXPECT_EQ(deck.CardDrawCount(), 7);
  EXPECT_EQ(deck.LeftPlayableCount(), 4);
}

TEST_F(DeckTest, ShuffleRedealsTheHandAndLeavesThePlayedCards) {
  deck.InitializeDeck({});
  deck.SetMaxPlayableCount(4);
  deck.UseCard(0);
  const std::vector<int> usedBefore = Ids(deck.UsedCards());
  draw.ignoredAtDraw.clear();
  deck.Shuffle();
  EXPECT_EQ(Ids(deck.UsedCards()), usedBefore);
  EXPECT_EQ(deck.Hand().size(), 3u);
  EXPECT_EQ(draw.ignoredAtDraw, (std::vector<bool>{true, true, true}));
  EXPECT_EQ(deck.LeftPlayableCount(), 3);
  EXPECT_EQ(shuffles, 1);
}

TEST_F(DeckTest, PlayingACardNotInTheHandPlaysNothing) {
  deck.InitializeDeck({});
  deck.SetMaxPlayableCount(1);
  deck.UseCard(3);  // still in the draw pile
  deck.UseCard(42);
  EXPECT_TRUE(deck.UsedCards().empty());
  EXPECT_TRUE(played.empty());
  EXPECT_EQ(everyCardPlayed, 0);
  EXPECT_EQ(log.Count(engine::LogLevel::Warning), 2);
}

// A draw that names a card of its own making must not put a stranger into the hand.
class StrayDraw final : public ICardDrawProvider {
 public:
  std::vector<DeckCard*> GetFirstHand(const std::vector<DeckCard*>& deck) override {
    return {&stray, deck.front(), deck.front()};
  }
  DeckCard* GetCardToDraw(const std::vector<DeckCard*>&, const std::vector<DeckCard*>&,
                          int) override {
    return &stray;
  }
  void SetIgnorePriority(bool) override {}
  DeckCard stray{99, 1101, 1, 100};
};

TEST(DeckWithBrokenDraw, DealsOnlyCardsOfItsOwnPile) {
  engine::LogCapture log;
  CardWorld world({1101, 1201});
  StrayDraw draw;
  MonsterDeckV2 deck(world.cards, draw, nullptr);
  deck.InitializeDeck({});
  EXPECT_EQ(Ids(deck.Hand()), (std::vector<int>{0}));
  deck.SetMaxPlayableCount(3);
  deck.UseCard(0);
  EXPECT_EQ(Ids(deck.Hand()), (std::vector<int>{1}));
  EXPECT_GE(log.Count(engine::LogLevel::Error), 3);
}

}  // namespace
}  // namespace dusk
