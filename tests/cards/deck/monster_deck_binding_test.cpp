// The house's deck binding: the scene flag picks the deck, the shipped tables are read, and
// a missing collaborator is named instead of crashing.
#include "cards/deck/monster_deck_binding.h"

#include <gtest/gtest.h>

#include "cards/card_test_support.h"
#include "cards/dragpoint/drag_point_counter.h"
#include "cards/draw/deployed_monster_query.h"
#include "engine/core/engine.h"
#include "engine/core/log.h"
#include "engine/core/scene.h"

namespace dusk {
namespace {

// Bind only needs a counter that is there; no test here depends on a free slot.
struct NoSlots final : IDragPointCounter {
  int GetAvailableDragPointsCount(LocatePlaceType) const override { return 0; }
  int GetAvailableDragPointsCountInFirstWave(LocatePlaceType) const override { return 0; }
};
struct NothingPlaced final : IDeployedMonsterQuery {
  bool CanMergeWithDeployed(int) const override { return false; }
};

class BindingTest : public ::testing::Test {
 protected:
  // Sets the flag through the component's JSON fields, as scene data would. This has to come
  // before Bind, which chooses the deck by it.
  MonsterDeckBinding& Binding(bool useDeckV2) {
    engine::GameObject& obj = scene.CreateObject("DeckBinding");
    MonsterDeckBinding& binding = obj.AddComponent<MonsterDeckBinding>();
    nlohmann::json fields = {{"useDeckV2", useDeckV2}};
    EXPECT_TRUE(engine::FieldsFromJson(fields, binding));
    return binding;
  }
  MonsterDeckBinding::Collaborators All() {
    // The last two collaborators are left null and Bind still returns a deck, so they are
    // optional, unlike the slot counter.
    return {&world.cards, &world.info, &slots, &placed, [] { return 1; }, nullptr, nullptr};
  }

  // Declared first, so it already captures while the engine, the scene and the card world are
  // built.
  engine::LogCapture log;
  engine::Engine e;
  engine::Scene& scene = e.CreateScene("House");
  testing::CardWorld world{{1101}};
  NoSlots slots;
  NothingPlaced placed;
};

TEST_F(BindingTest, TheNewDeckDealsHouseOnesAuthoredDeck) {
  MonsterDeckBinding& binding = Binding(true);
  IMonsterDeck* deck = binding.Bind(All());
  ASSERT_NE(deck, nullptr);
  ASSERT_EQ(binding.DeckV2(), deck);
  EXPECT_EQ(binding.Bind(All()), deck);  // bound once
  deck->InitializeDeck(binding.DeckOverrides().GetDeckOverride(1));
  // House 1's authored deck is dealt as three cards in hand and three left to draw.
  EXPECT_EQ(binding.DeckV2()->Hand().size(), 3u);
  EXPECT_EQ(binding.DeckV2()->DrawPile().size(), 3u);
  EXPECT_EQ(log.Count(engine::LogLevel::Error), 0);
}

TEST_F(BindingTest, TheSceneFlagBindsTheOlderDeck) {
  MonsterDeckBinding& binding = Binding(false);
  IMonsterDeck* deck = binding.Bind(All());
  ASSERT_NE(deck, nullptr);
  EXPECT_EQ(binding.DeckV2(), nullptr);
  // DeckV2() is null for this deck, so only the cast can tell which class was bound.
  EXPECT_NE(dynamic_cast<MonsterDeckV1*>(deck), nullptr);
}

TEST_F(BindingTest, AMissingCollaboratorIsNamed) {
  MonsterDeckBinding& binding = Binding(true);
  MonsterDeckBinding::Collaborators c = All();
  // Everything else stays in place, so the single error logged must be about the slot counter.
  c.dragPoints = nullptr;
  EXPECT_EQ(binding.Bind(c), nullptr);
  ASSERT_EQ(log.Count(engine::LogLevel::Error), 1);
  bool named = false;
  for (const engine::LogLine& line : log.Lines())
    named = named || line.text.find("placement slots") != std::string::npos;
  EXPECT_TRUE(named);
}

}  // namespace
}  // namespace dusk
