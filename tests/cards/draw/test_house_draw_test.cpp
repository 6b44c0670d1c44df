// The draw on the test house's own slots: the first hand fits the first group's room, and
// later draws follow what the open groups still offer.
#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <string>
#include <vector>

#include "cards/card_test_support.h"
#include "cards/deck/monster_deck_v2.h"
#include "cards/dragpoint/drag_point_manager.h"
#include "cards/draw/default_draw_provider.h"
#include "cards/draw/deck_overrider.h"
#include "cards/draw/deployed_monster_query.h"
#include "engine/core/engine.h"
#include "engine/core/log.h"
#include "engine/core/random.h"
#include "engine/core/scene.h"
#include "engine/resources/component_registry.h"
#include "engine/resources/template.h"
#include "stage/stage_components.h"

namespace dusk {
namespace {

struct NothingPlaced final : IDeployedMonsterQuery {
  bool CanMergeWithDeployed(int) const override { return false; }
};

class Bed final : public engine::Component, public IDeployable {
 public:
  int Id() const override { return 1101; }
};

TEST(TestHouseDraw, TheFirstHandFitsTheFirstGroupAndDrawsFollowTheFreeSlots) {
  engine::LogCapture log;
  RegisterStageComponents(engine::ComponentRegistry::Global());
  engine::Engine e;
  engine::Scene& scene = e.CreateScene("House_Test");
  ASSERT_TRUE(engine::LoadSceneContent(scene, "House_Test"));
  DragPointManager* slots = scene.FindObjectOfType<DragPointManager>(true);
  ASSERT_NE(slots, nullptr);

  // A house without scripted deals: two floor slots and one wall slot open with wave 1.
  testing::CardWorld world({1101, 1201, 2101});
  NothingPlaced placed;
  const CardPriorityDataList noRules;
  for (uint64_t seed = 1; seed <= 10; ++seed) {
    engine::Random::InitState(seed);
    DefaultDrawProvider draw(placed, *slots, world.info, noRules, world.cards, [] { return 9; });
    MonsterDeckV2 deck(world.cards, draw, nullptr);
    deck.InitializeDeck({});
    std::vector<int> kinds;
    for (const DeckCard* card : deck.Hand()) kinds.push_back(card->monsterId);
    std::sort(kinds.begin(), kinds.end());
    EXPECT_EQ(kinds, (std::vector<int>{1101, 1201, 2101})) << "seed " << seed;

    // Wave 1 fills both floor slots: only the wall slot is left, and the hand holds one
    // floor card and one wall card, so the next card is for the wall.
    slots->SetupDragPoints(1);
    std::vector<engine::GameObject*> monsters;
    int floorsFilled = 0;
    for (DragPoint* point : slots->DragPointGroups()[0]->DragPoints()) {
      if (point->GetLocatePlaceType() != LocatePlaceType::Floor) continue;
      engine::GameObject& obj = scene.CreateObject("Bed");
      point->Deploy(&obj.AddComponent<Bed>());
      monsters.push_back(&obj);
      ++floorsFilled;
    }
    ASSERT_EQ(floorsFilled, 2);
    deck.SetMaxPlayableCount(3);
    const DeckCard* floorCard = nullptr;
    for (const DeckCard* card : deck.Hand())
      if (card->monsterId != 2101) floorCard = card;
    deck.UseCard(floorCard->cardId);
    EXPECT_EQ(deck.Hand().back()->monsterId, 2101) << "seed " << seed;
    slots->ResetDragPoints();
    for (engine::GameObject* m : monsters) engine::Destroy(*m);
    e.Frame();
  }
  EXPECT_EQ(log.Count(engine::LogLevel::Error), 0);
}

// The shipped tables played in the test house, as each tutorial house starts for a player
// who has just reached it: the first hand and the first draw after it give the cards the
// house's tutorial points at.
TEST(TestHouseDraw, TheShippedTablesDealEachTutorialHouseItsCards) {
  engine::LogCapture log;
  RegisterStageComponents(engine::ComponentRegistry::Global());
  engine::Engine e;
  engine::Scene& scene = e.CreateScene("House_Test");
  ASSERT_TRUE(engine::LoadSceneContent(scene, "House_Test"));
  DragPointManager* slots = scene.FindObjectOfType<DragPointManager>(true);
  ASSERT_NE(slots, nullptr);
  MonsterInfoProvider info;
  info.Initialize();
  const CardPriorityDataList priorities = CardPriorityDataList::Load();
  const DeckOverrider overrides = DeckOverrider::Load(DeckOverrider::RESOURCE_PATH, &info);

  struct Case {
    int house;
    // Kinds every first hand of the house holds, and the kind of the first draw after it
    // (0: any).
    std::multiset<int> firstHandHolds;
    int fourthCard;
  };
  const std::vector<Case> cases = {
      {1, {1101, 1101, 1101}, 1101},  // beds alone
      {2, {1101, 1201}, 0},           // the new kind, and the bed to compare it with
      {3, {1101, 1201, 2101}, 2101},  // the wall kind for the wall slot, floor kinds for the floor
      {4, {1101, 1301}, 1101},        // a second bed comes to merge with the first
  };
  NothingPlaced placed;
  for (const Case& c : cases) {
    for (uint64_t seed = 1; seed <= 8; ++seed) {
      SCOPED_TRACE("house " + std::to_string(c.house) + ", seed " + std::to_string(seed));
      engine::Random::InitState(seed);
      testing::MemoryDeckDataSaver saver;
      saver.stored.unlockedIds = {1101};
      MonsterCardSystem cards(info, saver);
      cards.Initialize();
      // Reaching each house in turn unlocks its kind; the last one is still to be dealt.
      for (int house = 2; house <= c.house; ++house) {
        int unlocked = -1;
        cards.TryUnlockMonster(house, unlocked);
        if (house < c.house) {
          while (!cards.recentlyUnlocked.empty()) cards.recentlyUnlocked.pop();
        }
      }
      DefaultDrawProvider draw(placed, *slots, info, priorities, cards,
                               [&c] { return c.house; });
      MonsterDeckV2 deck(cards, draw, nullptr);
      deck.InitializeDeck(overrides.GetDeckOverride(c.house));
      ASSERT_EQ(deck.Hand().size(), 3u);
      std::multiset<int> hand;
      for (const DeckCard* card : deck.Hand()) hand.insert(card->monsterId);
      EXPECT_TRUE(std::includes(hand.begin(), hand.end(), c.firstHandHolds.begin(),
                                c.firstHandHolds.end()));
      deck.SetMaxPlayableCount(2);
      deck.UseCard(deck.Hand().front()->cardId);
      if (c.fourthCard != 0) {
        EXPECT_EQ(deck.Hand().back()->monsterId, c.fourthCard);
      }
    }
  }
  EXPECT_EQ(log.Count(engine::LogLevel::Error), 0);
}

}  // namespace
}  // namespace dusk
