// The test house played through its three waves with the scene's own deck binding, slots and
// the shipped tables: a scripted player puts each dealt card on a free slot of its place, or
// onto a placed monster of its kind, as the drag of a card will.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "cards/card_test_support.h"
#include "cards/deck/monster_deck_binding.h"
#include "cards/dragpoint/drag_point_manager.h"
#include "cards/draw/deployed_monster_query.h"
#include "engine/core/engine.h"
#include "engine/core/log.h"
#include "engine/core/random.h"
#include "engine/core/scene.h"
#include "engine/nav/nav_mesh_service.h"
#include "engine/resources/component_registry.h"
#include "engine/resources/template.h"
#include "framework/event_bus.h"
#include "framework/game_events.h"
#include "stage/house_play_controller.h"
#include "stage/house_scene_root.h"
#include "stage/stage_components.h"

namespace dusk {
namespace {

// A placed monster as the slots and the draw see it.
class PlacedMonster final : public engine::Component, public IDeployable {
 public:
  int id = 0;
  int mergeLevel = 1;
  int Id() const override { return id; }
};

// Placed monsters of a kind can take another card up to the third merge level.
class SlotMonsters final : public IDeployedMonsterQuery {
 public:
  static constexpr int MERGE_LEVEL_MAX = 3;
  explicit SlotMonsters(DragPointManager& slots) : _slots(slots) {}
  bool CanMergeWithDeployed(int monsterId) const override {
    for (DragPointGroup* group : _slots.DragPointGroups())
      for (DragPoint* point : group->DragPoints())
        if (auto* m = dynamic_cast<PlacedMonster*>(point->Deployed()))
          if (m->id == monsterId && m->mergeLevel < MERGE_LEVEL_MAX) return true;
    return false;
  }

 private:
  DragPointManager& _slots;
};

struct Outcome {
  std::optional<HouseEndType> ended;
  // Per wave, cards played; and dealt cards that fit no slot of the open groups.
  std::map<int, int> playedInWave;
  int unplaceable = 0;
  std::vector<int> firstHand;
  int errors = 0;
};

Outcome PlayHouse(int house, uint64_t seed) {
  engine::LogCapture log;
  RegisterStageComponents(engine::ComponentRegistry::Global());
  engine::Engine e;
  engine::Random::InitState(seed);
  engine::Scene& scene = e.CreateScene("House_Test");
  Outcome out;
  if (!engine::LoadSceneContent(scene, "House_Test")) {
    ADD_FAILURE() << "the test house does not load";
    return out;
  }
  e.Service<engine::NavMeshService>().BuildForScene(scene);
  auto* controller = scene.FindObjectOfType<HousePlayController>(true);
  auto* root = scene.FindObjectOfType<HouseSceneRoot>(true);
  auto* slots = scene.FindObjectOfType<DragPointManager>(true);
  auto* binding = scene.FindObjectOfType<MonsterDeckBinding>(true);
  if (!controller || !root || !slots || !binding) {
    ADD_FAILURE() << "the test house lacks its controller, root, slots or deck binding";
    return out;
  }

  // A player who has reached `house` for the first time: the kinds of the houses before it
  // are unlocked, this house's kind comes with its start.
  MonsterInfoProvider info;
  info.Initialize();
  testing::MemoryDeckDataSaver saver;
  saver.stored.unlockedIds = {1101};
  MonsterCardSystem cards(info, saver);
  cards.Initialize();
  for (int h = 2; h < house; ++h) {
    int unlocked = -1;
    cards.TryUnlockMonster(h, unlocked);
  }
  while (!cards.recentlyUnlocked.empty()) cards.recentlyUnlocked.pop();

  SlotMonsters placed(*slots);
  MonsterDeckBinding::Collaborators c;
  c.cardSystem = &cards;
  c.monsterInfoProvider = &info;
  c.dragPoints = slots;
  c.deployedMonsters = &placed;
  c.currentHouse = [controller] { return controller->GetCurrent().house; };
  IMonsterDeck* deck = binding->Bind(c);
  MonsterDeckV2* deckV2 = binding->DeckV2();
  if (!deck || !deckV2) {
    ADD_FAILURE() << "the scene's binding gives no deck";
    return out;
  }
  DeckOverrider overrides = DeckOverrider::Load(DeckOverrider::RESOURCE_PATH, &info);
  root->Bind(HouseSceneRoot::Bindings{.monsterUnlocker = &cards,
                                      .deck = deck,
                                      .deckOverrider = &overrides,
                                      .dragPoints = slots});

  bool deploying = false;
  engine::rx::CompositeDisposable subs;
  engine::rx::AddTo(EventBus::GetSubject<LevelStart>().Subscribe([&](const LevelStart&) {
    deploying = true;
    if (out.firstHand.empty())
      for (const DeckCard* card : deckV2->Hand()) out.firstHand.push_back(card->monsterId);
  }),
                    subs);
  engine::rx::AddTo(EventBus::GetSubject<HuntingPhaseStart>().Subscribe(
                        [&](const HuntingPhaseStart&) { deploying = false; }),
                    subs);
  engine::rx::AddTo(controller->OnHouseEnd().Subscribe([&](HouseEndType t) { out.ended = t; }),
                    subs);

  // One card a frame: the first card of the hand that fits, else a new hand.
  auto playOne = [&] {
    for (DeckCard* card : deckV2->Hand()) {
      const LocatePlaceType place = info.GetMonsterPlaceType(card->monsterId);
      DragPoint* free = nullptr;
      DragPoint* merge = nullptr;
      for (DragPointGroup* group : slots->DragPointGroups()) {
        if (!group->IsActivated()) continue;
        for (DragPoint* point : group->DragPoints()) {
          if (point->GetLocatePlaceType() != place) continue;
          auto* m = dynamic_cast<PlacedMonster*>(point->Deployed());
          if (!m && !free) free = point;
          if (m && !merge && m->id == card->monsterId &&
              m->mergeLevel < SlotMonsters::MERGE_LEVEL_MAX)
            merge = point;
        }
      }
      DragPoint* target = free ? free : merge;
      if (!target) continue;
      PlacedMonster& monster = scene.CreateObject("Monster").AddComponent<PlacedMonster>();
      monster.id = card->monsterId;
      if (auto* old = dynamic_cast<PlacedMonster*>(target->Deployed())) {
        monster.mergeLevel = old->mergeLevel + 1;
        engine::Destroy(old->gameObject());
      }
      target->Deploy(&monster);
      EventBus::Broadcast(MonsterDeployed{});
      ++out.playedInWave[controller->GetCurrent().wave];
      deck->UseCard(card->cardId);
      return;
    }
    ++out.unplaceable;
    deckV2->Shuffle();
  };

  controller->StartHouse(StageData{.house = house, .wave = 1});
  const double until = e.Time().time + 120;
  while (!out.ended && e.Time().time < until) {
    if (deploying && deckV2->IsCardLeft() && deckV2->LeftPlayableCount() > 0) playOne();
    e.Frame();
  }
  out.errors = log.Count(engine::LogLevel::Error);
  return out;
}

TEST(TestHouseDeck, EachDealtCardFindsItsPlaceAndEveryWaveSpendsItsAllowance) {
  struct Case {
    int house;
    std::multiset<int> firstHandHolds;
  };
  // The tutorial houses deal what their hints point at; house 9 deals by free slots alone.
  const std::vector<Case> cases = {
      {1, {1101, 1101, 1101}},
      {2, {1101, 1201}},
      {3, {1101, 1201, 2101}},
      {4, {1101, 1301}},
      {9, {}},
  };
  for (const Case& c : cases) {
    for (uint64_t seed : {1u, 2u, 3u}) {
      SCOPED_TRACE("house " + std::to_string(c.house) + ", seed " + std::to_string(seed));
      const Outcome out = PlayHouse(c.house, seed);
      ASSERT_TRUE(out.ended.has_value());
      EXPECT_EQ(*out.ended, HouseEndType::Clear);
      // The test house allows two cards by wave 1, three by wave 2 and four by wave 3.
      EXPECT_EQ(out.playedInWave, (std::map<int, int>{{1, 2}, {2, 1}, {3, 1}}));
      EXPECT_EQ(out.unplaceable, 0);
      std::multiset<int> hand(out.firstHand.begin(), out.firstHand.end());
      EXPECT_EQ(hand.size(), 3u);
      EXPECT_TRUE(std::includes(hand.begin(), hand.end(), c.firstHandHolds.begin(),
                                c.firstHandHolds.end()));
      EXPECT_EQ(out.errors, 0);
    }
  }
}

}  // namespace
}  // namespace dusk
