// The card draw: first-hand rules from free slots and new kinds, the scripted deals, the
// draw table and its selections, on piles built by hand.
#include "cards/draw/default_draw_provider.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "cards/card_test_support.h"
#include "cards/deck/monster_deck_v2.h"
#include "cards/dragpoint/drag_point_counter.h"
#include "cards/draw/deployed_monster_query.h"
#include "engine/core/log.h"
#include "engine/core/random.h"

namespace dusk {
namespace {

using testing::CardWorld;
// Drives DefaultDrawProvider with hand-built piles, fake slot counts and a fake merge query, so a
// draw depends on the numbers a test sets and on the random seed. Provider() builds it over the
// fixture's members, and later changes to slots or deployed show in the next call. GetFirstHand
// works out FirstCardsPriorities, and GetCardToDraw then looks up its deal number there, so the
// first hand comes before any draw that should follow a script. Random choices are repeated over
// many seeds. Two tests put a MonsterDeckV2 on top to cover resets and cards that can go nowhere.
constexpr LocatePlaceType kFloor = LocatePlaceType::Floor;
constexpr LocatePlaceType kWall = LocatePlaceType::Wall;

// Holds two separate pairs of counts: the first-wave pair shapes the first hand, the open pair
// shapes later draws. A test that needs both has to set both. Any place other than Floor is
// answered with the wall count.
struct FakeSlots final : IDragPointCounter {
  int firstFloor = 0, firstWall = 0, openFloor = 0, openWall = 0;
  int GetAvailableDragPointsCount(LocatePlaceType t) const override {
    return t == kFloor ? openFloor : openWall;
  }
  int GetAvailableDragPointsCountInFirstWave(LocatePlaceType t) const override {
    return t == kFloor ? firstFloor : firstWall;
  }
};

// With both sets empty nothing merges and every kind can be placed, so a test names just the
// exceptions.
struct FakeDeployed final : IDeployedMonsterQuery {
  std::set<int> mergeable;
  std::set<int> withoutTemplate;
  bool CanMergeWithDeployed(int monsterId) const override { return mergeable.count(monsterId) > 0; }
  bool CanBePlaced(int monsterId) const override { return withoutTemplate.count(monsterId) == 0; }
};

// Cards of the given kinds, ids from 0, and the pile that points at them.
struct Pile {
  explicit Pile(const std::vector<int>& kinds) {
    for (int kind : kinds) {
      // The size is read before the push, so kinds {1101, 1201, 1201} get card ids 0, 1 and 2. A
      // position handed to TakeHand is therefore also a card id.
      owned.push_back(
          std::make_unique<DeckCard>(DeckCard{static_cast<int>(owned.size()), kind, 1, 100}));
      cards.push_back(owned.back().get());
    }
  }
  // Takes the cards of these positions out of the pile, as a hand.
  std::vector<DeckCard*> TakeHand(const std::vector<int>& positions) {
    std::vector<DeckCard*> hand;
    for (int p : positions) hand.push_back(owned[static_cast<size_t>(p)].get());
    // Only the pointers leave the pile. The cards stay in owned, so the returned hand is valid as
    // long as this Pile lives.
    std::erase_if(
        cards, [&](DeckCard* c) { return std::find(hand.begin(), hand.end(), c) != hand.end(); });
    return hand;
  }
  // Cards are held by unique_ptr so that their addresses stay put when this vector grows; cards
  // and the hands point straight at them.
  std::vector<std::unique_ptr<DeckCard>> owned;
  std::vector<DeckCard*> cards;
};

// Keeps the order of the cards and their repeats, which the tests on dealing order rely on.
std::vector<int> Kinds(const std::vector<DeckCard*>& cards) {
  std::vector<int> kinds;
  for (const DeckCard* card : cards) kinds.push_back(card->monsterId);
  return kinds;
}

class DrawTest : public ::testing::Test {
 protected:
  // The five kinds with records: 1101, 1201 and 1301 go on the floor, 2101 and 2201 on the wall.
  DrawTest() : world({1101, 1201, 2101, 1301, 2201}) {}

  // Replaces both the table and the provider, so a reference from an earlier call is dead after
  // the next one. The house is passed as a function that reads the member when it is called.
  DefaultDrawProvider& Provider(std::vector<HouseCardPriorityData> table = {}) {
    priorities = CardPriorityDataList(std::move(table));
    provider = std::make_unique<DefaultDrawProvider>(deployed, slots, world.info, priorities,
                                                     world.cards, [this] { return house; });
    return *provider;
  }
  LocatePlaceType PlaceOf(int kind) const { return world.info.GetMonsterPlaceType(kind); }

  engine::LogCapture log;
  CardWorld world;
  FakeSlots slots;
  FakeDeployed deployed;
  CardPriorityDataList priorities;
  // Declared after the objects it is built over, so it is destroyed before them.
  std::unique_ptr<DefaultDrawProvider> provider;
  // The tables in these tests use 4 as their house, so their rules apply without setting this.
  int house = 4;
};

TEST_F(DrawTest, FirstHandRulesFollowTheFreeSlotsOfTheFirstGroup) {
  struct Case {
    int floors, walls;
    std::vector<LocatePlaceType> places;
  };
  // With room on both sides the rules alternate, starting with the side that has more free slots,
  // or the floor on a tie: 1 floor and 2 walls give wall, floor, wall. With room on one side all
  // three rules name it, even when it has fewer than three slots. With no room at all they name
  // the floor.
  const std::vector<Case> cases = {
      {2, 1, {kFloor, kWall, kFloor}}, {1, 2, {kWall, kFloor, kWall}},
      {3, 3, {kFloor, kWall, kFloor}}, {3, 0, {kFloor, kFloor, kFloor}},
      {0, 2, {kWall, kWall, kWall}},   {0, 0, {kFloor, kFloor, kFloor}},
  };
  for (const Case& c : cases) {
    slots.firstFloor = c.floors;
    slots.firstWall = c.walls;
    Pile pile({1101, 1101, 1201, 1201, 2101, 2101});
    DefaultDrawProvider& draw = Provider();
    // The hand itself does not matter here; the call is what fills FirstCardsPriorities.
    draw.GetFirstHand(pile.cards);
    std::vector<CardPriority> expected;
    for (LocatePlaceType p : c.places) expected.push_back(CardPriority::Location(p));
    EXPECT_EQ(draw.FirstCardsPriorities(), expected)
        << c.floors << " floor, " << c.walls << " wall";
  }
}

TEST_F(DrawTest, FirstHandFitsTheSlotsWithDistinctKinds) {
  slots.firstFloor = 2;
  slots.firstWall = 1;
  for (uint64_t seed = 1; seed <= 40; ++seed) {
    engine::Random::InitState(seed);
    Pile pile({1101, 1101, 1201, 1201, 2101, 2101});
    std::vector<DeckCard*> hand = Provider().GetFirstHand(pile.cards);
    ASSERT_EQ(hand.size(), 3u);
    const std::vector<int> kinds = Kinds(hand);
    // Two floor slots and one wall slot give the rules floor, wall, floor, so exactly one wall
    // card. The pile has pairs of 1101, 1201 and 2101, so three different kinds means one of each.
    EXPECT_EQ(std::count_if(kinds.begin(), kinds.end(), [&](int k) { return PlaceOf(k) == kWall; }),
              1)
        << "seed " << seed;
    EXPECT_EQ(std::set<int>(kinds.begin(), kinds.end()).size(), 3u) << "seed " << seed;
  }
}

TEST_F(DrawTest, FirstHandNeverLeavesACardWhereItWasChosen) {
  // Two named kinds: chosen bed then carpet, dealt carpet then bed.
  const std::vector<HouseCardPriorityData> table = {
      {4, {CardPriority::Fixed(1101), CardPriority::Fixed(1201)}}};
  for (uint64_t seed = 1; seed <= 10; ++seed) {
    engine::Random::InitState(seed);
    Pile two({1101, 1201});
    // Two cards have a single order in which neither keeps its place, the swap, so the result is
    // the same for any seed. The pile runs out after two, which is why the hand is shorter than
    // three.
    EXPECT_EQ(Kinds(Provider(table).GetFirstHand(two.cards)), (std::vector<int>{1201, 1101}));
  }
}

TEST_F(DrawTest, ANewKindIsDealtInTheFirstHandOfItsHouse) {
  slots.firstFloor = 2;
  slots.firstWall = 1;
  world.cards.recentlyUnlocked.push(1301);
  Pile pile({1101, 1101, 1201, 1201, 2101, 2101, 1301, 1301});
  DefaultDrawProvider& draw = Provider();
  const std::vector<int> kinds = Kinds(draw.GetFirstHand(pile.cards));
  EXPECT_NE(std::find(kinds.begin(), kinds.end(), 1301), kinds.end());
  // The rule for the new kind goes ahead of the place rules taken from the slots. Dealing also
  // empties the list of new kinds, so none of them is left over for a later hand.
  EXPECT_EQ(draw.FirstCardsPriorities().front(), CardPriority::Fixed(1301));
  EXPECT_TRUE(world.cards.recentlyUnlocked.empty());
}

TEST_F(DrawTest, ANewKindAfterThreeScriptedRulesComesWithTheFirstDraw) {
  world.cards.recentlyUnlocked.push(1301);
  world.cards.recentlyUnlocked.push(1101);  // already named by the table: no second rule
  const std::vector<HouseCardPriorityData> table = {
      {4, {CardPriority::Location(kWall), CardPriority::Fixed(1101), CardPriority::Fixed(1201)}}};
  Pile pile({1101, 1201, 2101, 1201, 1301});
  DefaultDrawProvider& draw = Provider(table);
  std::vector<DeckCard*> hand = draw.GetFirstHand(pile.cards);
  // Three scripted rules plus one for 1301. 1101 is also newly unlocked, but the table already
  // names it, so it adds nothing.
  ASSERT_EQ(draw.FirstCardsPriorities().size(), 4u);
  EXPECT_EQ(draw.FirstCardsPriorities()[3], CardPriority::Fixed(1301));
  std::vector<int> kinds = Kinds(hand);
  // Sorted because the dealing order differs from the order of choosing. The wall rule can only
  // find 2101 here, and the other two rules name their kinds.
  std::sort(kinds.begin(), kinds.end());
  EXPECT_EQ(kinds, (std::vector<int>{1101, 1201, 2101}));

  // The next call must get a pile of undealt cards, so the hand is taken out first. That leaves
  // 1201 and 1301.
  std::erase_if(pile.cards,
                [&](DeckCard* c) { return std::find(hand.begin(), hand.end(), c) != hand.end(); });
  // Deals are counted from 1, so deal 4 uses the rule at index 3. Without that rule 1201 could
  // come as well.
  EXPECT_EQ(draw.GetCardToDraw(pile.cards, hand, 4)->monsterId, 1301);
}

TEST_F(DrawTest, TheDrawTableRows) {
  struct Case {
    int floors, walls;
    std::vector<int> hand;
    CardPriority rule;
  };
  const CardPriority floor = CardPriority::Location(kFloor);
  const CardPriority wall = CardPriority::Location(kWall);
  const CardPriority none = CardPriority::None();
  // With floor room only, the rule is floor until the hand has two floor cards. With wall room
  // only, it is wall for a hand of one floor and one wall card. Room of both and room of neither
  // share one rule: ask for the place with fewer cards in hand, or nothing when they are even. So
  // 2 floor cards and 1 wall card give wall.
  const std::vector<Case> cases = {
      {2, 0, {1101, 2101, 2201}, floor},  // floor room only, one floor card
      {2, 0, {1101, 1201, 2101}, none},   // ... two floor cards
      {0, 1, {1101, 2101, 1201}, none},   // wall room only, two floor cards
      {0, 1, {1101, 2101}, wall},         // ... one of each
      {0, 1, {2101, 2201}, none},
      {1, 1, {1101, 1201}, wall},  // room of both: balance the hand
      {0, 0, {1101, 1201, 2101}, wall},
      {1, 1, {1101, 2101, 2201}, floor},
      {0, 0, {2101, 2201}, floor},
      {1, 1, {1101, 2101}, none},
      {1, 1, {}, none},
  };
  // One provider serves all the rows, so the slot counts must be read anew on each call.
  DefaultDrawProvider& draw = Provider();
  for (const Case& c : cases) {
    slots.openFloor = c.floors;
    slots.openWall = c.walls;
    Pile handCards(c.hand);
    EXPECT_EQ(draw.GetPriority(handCards.cards), c.rule)
        << c.floors << " floor, " << c.walls << " wall, hand of " << c.hand.size();
  }
}

TEST_F(DrawTest, DrawsFollowTheTableWithTheirFallbacks) {
  DefaultDrawProvider& draw = Provider();
  // Floor room only and two floor cards in hand: a card that merges with a placed monster.
  slots.openFloor = 2;
  // 2201 belongs on the wall and no wall slot is open, yet it is the one chosen, because it can
  // merge.
  deployed.mergeable = {2201};
  for (uint64_t seed = 1; seed <= 20; ++seed) {
    engine::Random::InitState(seed);
    Pile pile({1101, 1201, 1201, 2101, 2201, 1301});
    std::vector<DeckCard*> hand = pile.TakeHand({0, 1});
    EXPECT_EQ(draw.GetCardToDraw(pile.cards, hand, 10)->monsterId, 2201) << "seed " << seed;
  }
  // ... and any card when nothing merges.
  deployed.mergeable.clear();
  std::set<int> seen;
  for (uint64_t seed = 1; seed <= 40; ++seed) {
    engine::Random::InitState(seed);
    Pile pile({1101, 1201, 1201, 2101, 2201, 1301});
    std::vector<DeckCard*> hand = pile.TakeHand({0, 1});
    seen.insert(draw.GetCardToDraw(pile.cards, hand, 10)->monsterId);
  }
  // The pile left over holds the floor kinds 1201 and 1301 and the wall kinds 2101 and 2201. Three
  // different kinds or more prove that the choice is not limited to one place.
  EXPECT_GT(seen.size(), 2u);

  // No free slot and two floor cards: a wall card of a kind the hand lacks.
  slots.openFloor = 0;
  for (uint64_t seed = 1; seed <= 20; ++seed) {
    engine::Random::InitState(seed);
    Pile pile({1101, 1201, 2101, 2101, 2201, 1301});
    // The hand is 1101, 1201 and 2101, two floor cards against one wall card, so the rule is wall.
    // Of the wall cards left, 2101 is already in hand and 2201 remains.
    std::vector<DeckCard*> hand = pile.TakeHand({0, 1, 2});
    EXPECT_EQ(draw.GetCardToDraw(pile.cards, hand, 10)->monsterId, 2201) << "seed " << seed;
  }
}

TEST_F(DrawTest, EverySelectionFallsBackInItsTurn) {
  struct Case {
    const char* what;
    // A scripted rule for the fourth deal; none: the draw works the rule out itself.
    std::optional<CardPriority> rule;
    int openFloor, openWall;
    std::vector<int> hand, pile;
    std::set<int> mergeable;
    bool ignorePriority;
    // The kinds the card may be of; every one of them is dealt for some seed.
    std::set<int> kinds;
    int cardId;  // the exact card when the choice is not random, else -1
  };
  const CardPriority floor = CardPriority::Location(kFloor);
  const CardPriority wall = CardPriority::Location(kWall);
  // For example, Fixed(2201) with no 2201 in the pile falls back to that kind's place, the wall;
  // with 1101 in hand and 1101, 2101 and 1201 in the pile, 2101 is the one match. In the first
  // case the pile's cards have ids 0, 1 and 2, so the first 1201 is card 1.
  const std::vector<Case> cases = {
      {"named kind: its first card in pile order", CardPriority::Fixed(1201), 0, 0, {},
       {1101, 1201, 1201}, {}, false, {1201}, 1},
      {"named kind missing: its place, a kind not in hand", CardPriority::Fixed(2201), 0, 0,
       {1101}, {1101, 2101, 1201}, {}, false, {2101}, -1},
      {"place, a kind not in hand", floor, 0, 0, {1101, 1201}, {1101, 1201, 1301, 2101}, {},
       false, {1301}, -1},
      {"place, every kind in hand: any of the place", floor, 0, 0, {1101, 1201},
       {1101, 1201, 2101}, {}, false, {1101, 1201}, -1},
      {"no card of the place: a kind not in hand", wall, 0, 0, {1101}, {1101, 1201}, {}, false,
       {1201}, -1},
      {"no card of the place, only kinds in hand: anything", wall, 0, 0, {1101}, {1101, 1101},
       {}, false, {1101}, -1},
      {"no rule: a kind not in hand", CardPriority::None(), 0, 0, {1101, 2101},
       {1101, 2101, 1201}, {}, false, {1201}, -1},
      {"floor room, one floor card: a floor kind not in hand", std::nullopt, 2, 0, {1101, 2101},
       {1101, 1201, 2101}, {}, false, {1201}, -1},
      {"... every floor kind in hand: any floor card", std::nullopt, 2, 0, {1101, 2101},
       {1101, 2201}, {}, false, {1101}, -1},
      {"... no floor card: one that merges", std::nullopt, 2, 0, {1101, 2101}, {2101, 2201},
       {2201}, false, {2201}, -1},
      {"... nothing merges: anything", std::nullopt, 2, 0, {1101, 2101}, {2101, 2201}, {}, false,
       {2101, 2201}, -1},
      {"floor room, two floor cards: one that merges", std::nullopt, 2, 0, {1101, 1201},
       {2101, 2201}, {2101}, false, {2101}, -1},
      {"... while refilling after a reset: anything", std::nullopt, 2, 0, {1101, 1201},
       {2101, 2201}, {2101}, true, {2101, 2201}, -1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::vector<HouseCardPriorityData> table;
    if (c.rule) {
      // Three None rules fill the deals of the first hand, so the rule under test lands on deal 4.
      // With an empty table, deal 4 has no scripted rule and the draw works from slots and hand.
      table = {{4, {CardPriority::None(), CardPriority::None(), CardPriority::None(), *c.rule}}};
    }
    DefaultDrawProvider& draw = Provider(table);
    Pile firstPile({1101, 1101, 1101});
    // Needed for its effect on the rules; these cards play no further part.
    draw.GetFirstHand(firstPile.cards);
    slots.openFloor = c.openFloor;
    slots.openWall = c.openWall;
    deployed.mergeable = c.mergeable;
    // The last two cases differ only in this flag and the expected kinds: with it on, the
    // mergeable 2101 loses its preference and 2201 is dealt too.
    draw.SetIgnorePriority(c.ignorePriority);
    std::set<int> seen;
    for (uint64_t seed = 1; seed <= 16; ++seed) {
      engine::Random::InitState(seed);
      Pile hand(c.hand);
      Pile pile(c.pile);
      DeckCard* card = draw.GetCardToDraw(pile.cards, hand.cards, 4);
      ASSERT_NE(card, nullptr);
      // Hand and pile are built separately and both number their cards from 0, so an id cannot
      // tell them apart. Comparing pointers shows that the card came from the pile.
      ASSERT_NE(std::find(pile.cards.begin(), pile.cards.end(), card), pile.cards.end());
      EXPECT_EQ(c.kinds.count(card->monsterId), 1u) << "dealt " << card->monsterId;
      if (c.cardId >= 0) {
        EXPECT_EQ(card->cardId, c.cardId);
      }
      seen.insert(card->monsterId);
    }
    // The check inside the loop rejects kinds that are not allowed; this one also fails when an
    // allowed kind did not turn up in 16 seeds.
    EXPECT_EQ(seen, c.kinds);
  }
  EXPECT_EQ(log.Count(engine::LogLevel::Error), 0);
}

TEST_F(DrawTest, ResetsNeverConsultTheTable) {
  // The table wants a wall card for every deal; the refill after a reset only looks at the
  // free slots (floor room only) and the hand.
  std::vector<CardPriority> walls(12, CardPriority::Location(kWall));
  const std::vector<HouseCardPriorityData> table = {{4, walls}};
  // Without the table, three floor slots and no wall slot would make the first hand all floor
  // cards, so an all-wall hand shows that the script wins over the slots.
  slots.firstFloor = slots.openFloor = 3;
  Provider(table);
  MonsterDeckV2 deck(world.cards, *provider, nullptr);
  deck.InitializeDeck({1101, 1101, 1201, 1201, 2101, 2101, 2201, 2201});
  for (const DeckCard* card : deck.Hand()) EXPECT_EQ(PlaceOf(card->monsterId), kWall);
  deck.SetMaxPlayableCount(8);
  deck.UseCard(deck.Hand().front()->cardId);
  EXPECT_EQ(PlaceOf(deck.Hand().back()->monsterId), kWall);  // draw 4 follows the table

  for (uint64_t round = 0; round < 10; ++round) {
    engine::Random::InitState(round);
    deck.ResetCards();
    // Draws 1 and 2 of the refill want floor cards (fewer than two in hand), whatever the
    // table says for those numbers.
    ASSERT_EQ(deck.Hand().size(), 3u);
    // The third card is left unchecked: with two floor cards in hand the rule becomes none, and
    // any kind may come.
    EXPECT_EQ(PlaceOf(deck.Hand()[0]->monsterId), kFloor) << "round " << round;
    EXPECT_EQ(PlaceOf(deck.Hand()[1]->monsterId), kFloor) << "round " << round;
  }
}

TEST_F(DrawTest, APileOfOneKindAlwaysGivesThatKind) {
  // Every rule type, every fallback chain: a wall-only room, a named kind the pile lacks,
  // merges that cannot be made.
  slots.firstWall = 3;
  slots.openWall = 2;
  // The five rules cover deals 1 to 5; deals 6 and 7 go by the open slots and the hand.
  const std::vector<HouseCardPriorityData> table = {
      {4,
       {CardPriority::Fixed(2201), CardPriority::Location(kWall), CardPriority::None(),
        CardPriority::Fixed(1101), CardPriority::Location(kWall)}}};
  DefaultDrawProvider& draw = Provider(table);
  Pile pile({1101, 1101, 1101, 1101, 1101, 1101});
  std::vector<DeckCard*> hand = draw.GetFirstHand(pile.cards);
  ASSERT_EQ(hand.size(), 3u);
  // Compares pointers, since the kinds are all alike: no card may be dealt twice in one hand.
  EXPECT_EQ(std::set<DeckCard*>(hand.begin(), hand.end()).size(), 3u);
  std::erase_if(pile.cards,
                [&](DeckCard* c) { return std::find(hand.begin(), hand.end(), c) != hand.end(); });
  for (int order = 4; order <= 7; ++order) {
    // Only the last draw runs as a refill after a reset. The drawn cards are not taken out, so
    // each round sees the same three cards in the pile.
    draw.SetIgnorePriority(order == 7);
    DeckCard* card = draw.GetCardToDraw(pile.cards, hand, order);
    ASSERT_NE(card, nullptr) << order;
    EXPECT_EQ(card->monsterId, 1101);
    EXPECT_NE(std::find(pile.cards.begin(), pile.cards.end(), card), pile.cards.end());
  }
  EXPECT_EQ(log.Count(engine::LogLevel::Error), 0);
}

TEST_F(DrawTest, CardsOfAKindWithoutATemplateNeverHoldUpTheDeployment) {
  // 1201 has a record but the content forgot its monster: its cards can go nowhere.
  deployed.withoutTemplate = {1201};
  slots.firstFloor = slots.openFloor = 3;
  struct Case {
    const char* name;
    std::vector<int> deck;
    bool endsAtOnce;
  };
  const Case cases[] = {
      {"only cards of the kind", {1201, 1201, 1201, 1201}, true},
      {"the kind among placeable ones", {1201, 1201, 1101, 1101}, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    log.Clear();
    // Provider, deck and log all start afresh for each case, so the single error expected below
    // belongs to this case alone.
    Provider();
    MonsterDeckV2 deck(world.cards, *provider, nullptr);
    deck.InitializeDeck(c.deck);
    deck.SetMaxPlayableCount(4);
    for (const DeckCard* card : deck.Hand())
      EXPECT_EQ(provider->CanPlayNow(*card), card->monsterId != 1201) << card->monsterId;
    int told = 0;
    // Subscribing comes after the deck is set up and no card is played in between. A deck whose
    // cards can all go nowhere has already ended, and it must still tell a late subscriber at
    // once. In the second case a hand of three out of two and two holds at least one 1101, so the
    // deck goes on.
    engine::rx::Disposable subscription =
        deck.OnEveryCardPlayed().Subscribe([&](engine::rx::Unit) { ++told; });
    EXPECT_EQ(told, c.endsAtOnce ? 1 : 0);
    subscription.Dispose();
    // Told once per kind, however often the hand is looked at.
    EXPECT_EQ(log.Count(engine::LogLevel::Error), 1);
    EXPECT_TRUE(log.Contains(engine::LogLevel::Error, "Monster 1201 ("));
  }
}

}  // namespace
}  // namespace dusk
