// The test house played through its own composition root: cards dealt into the house
// screen's hand are dragged with a finger onto the house's slots, two of them merged, and the
// hunt starts once the wave's allowance is spent.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "cards/card_test_support.h"
#include "cards/deck/card_draw_provider.h"
#include "cards/deck/monster_deck_v2.h"
#include "cards/drag/deployment_context.h"
#include "cards/dragpoint/drag_point.h"
#include "cards/selection/monster_selection.h"
#include "cards/selection/monster_selection_ui.h"
#include "engine/core/engine.h"
#include "framework/event_bus.h"
#include "framework/game_events.h"
#include "engine/core/log.h"
#include "engine/core/scene.h"
#include "engine/input/input.h"
#include "engine/nav/nav_mesh_service.h"
#include "engine/render/camera.h"
#include "engine/resources/component_registry.h"
#include "engine/resources/template.h"
#include "engine/resources/template_ref.h"
#include "engine/ui/rect_transform.h"
#include "engine/ui/ui_system.h"
#include "stage/house_fsm.h"
#include "stage/house_play_controller.h"
#include "stage/house_scene_root.h"
#include "stage/monster/monster.h"
#include "stage/monster/monster_manager.h"
#include "stage/stage_components.h"
#include "stage/ui/monster_card_ui_data.h"
#include "stage/ui/monster_deck_ui.h"
#include "stage/ui/stage_ui.h"
#include "stage/wave/wave_manager.h"

namespace {

using engine::Vec2;
using engine::Vec3;

constexpr int kBed = 1101;
constexpr int kRing = 2501;

// Deals the cards in the order the deck holds them, so the test knows its hand.
class InOrder final : public dusk::ICardDrawProvider {
 public:
  std::vector<dusk::DeckCard*> GetFirstHand(const std::vector<dusk::DeckCard*>& deck) override {
    return {deck.begin(), deck.begin() + std::min<size_t>(3, deck.size())};
  }
  dusk::DeckCard* GetCardToDraw(const std::vector<dusk::DeckCard*>& deck,
                                const std::vector<dusk::DeckCard*>&, int) override {
    return deck.front();
  }
  void SetIgnorePriority(bool) override {}
};

class TestHouseDeployment : public ::testing::Test {
 protected:
  TestHouseDeployment() {
    dusk::RegisterStageComponents(engine::ComponentRegistry::Global());
    engine::ui::UiSystem::Of(e).SetScreenSize({540, 960});
    e.Service<engine::input::Input>().SetScreenSize(540, 960);
    scene = &e.CreateScene("House_Test");
    e.SetActiveScene(*scene);
    EXPECT_TRUE(engine::LoadSceneContent(*scene, "House_Test"));
    e.Service<engine::NavMeshService>().BuildForScene(*scene);
    // The house's own test monsters would stand in the way of the player's.
    if (engine::GameObject* testMonsters = scene->Find("HouseRoot/TestMonsters"))
      e.DestroyImmediate(*testMonsters);
    controller = scene->FindObjectOfType<dusk::HousePlayController>(true);
    root = scene->FindObjectOfType<dusk::HouseSceneRoot>(true);
    fsm = scene->FindObjectOfType<dusk::HouseFSM>(true);
    EXPECT_TRUE(controller && root && fsm);

    auto t = engine::TemplateRef("UI/StageUI").Get();
    EXPECT_NE(t, nullptr);
    screen = engine::Instantiate(*t, *scene)->GetComponent<dusk::StageUI>();
    screen->Setup({.houseWaveController = controller});
    screen->UseDeckView(true);
    hand = screen->HandV2();
    cardData = &screen->gameObject().AddComponent<dusk::MonsterCardUIDataProvider>();
    cardData->Initialize(&world.info);
    hand->Initialize({.cardData = cardData});
    deck = std::make_unique<dusk::MonsterDeckV2>(world.cards, draw, hand);
    root->Bind({.deck = deck.get(),
                .stageUI = screen,
                .waveDataPresenter = screen->Top(),
                .huntingResetUI = screen->Top()});
  }

  // The house goes while the deck it was bound to still stands, as a house scene is unloaded
  // before anything persistent.
  ~TestHouseDeployment() override {
    e.UnloadScene(*scene);
    e.Frame();
  }

  template <class F>
  bool FramesUntil(F done, int frames) {
    for (int i = 0; i < frames; ++i) {
      if (done()) return true;
      e.Frame();
    }
    return done();
  }
  void Send(engine::input::PointerKind kind, const Vec2& at) {
    e.Service<engine::input::Input>().InjectPointer({kind, 0, at});
    e.Frame();
  }
  // A pointer path: down on the card, a few steps towards the point, up there.
  void Drag(const Vec2& from, const Vec2& to) {
    Send(engine::input::PointerKind::Down, from);
    for (int i = 1; i <= 4; ++i) Send(engine::input::PointerKind::Move, from + (to - from) * (i / 4.0f));
    Send(engine::input::PointerKind::Up, to);
  }
  Vec2 ScreenOf(const Vec3& world) {
    const Vec3 p = engine::ui::WorldToScreenPoint(*engine::render::Camera::Main(e), world);
    return {p.x, p.y};
  }
  dusk::DragPoint& Slot(const char* name) {
    engine::GameObject* obj = scene->Find(std::string("HouseRoot/DragPoints/") + name);
    EXPECT_NE(obj, nullptr) << name;
    return *obj->GetComponent<dusk::DragPoint>();
  }
  // The hand card of a kind that the finger can take, once the hand has settled.
  Vec2 CardOf(int kind) {
    dusk::MonsterPlayCard* found = nullptr;
    EXPECT_TRUE(FramesUntil(
        [&] {
          found = nullptr;
          for (dusk::MonsterPlayCard* c : hand->Hand())
            if (c->MonsterId() == kind && !c->IsVanishing() && !c->IsMoving() && c->ReceivesPointer())
              found = c;
          return found != nullptr;
        },
        120))
        << "no card of kind " << kind;
    if (!found) return {};
    const engine::ui::UiRect& r = found->Rect()->ScreenRect();
    return (r.min + r.max) * 0.5f;
  }
  void DragCard(int kind, dusk::DragPoint& slot) { Drag(CardOf(kind), ScreenOf(slot.transform().Position())); }

  engine::LogCapture log;
  engine::Engine e;
  engine::Scene* scene = nullptr;
  dusk::HousePlayController* controller = nullptr;
  dusk::HouseSceneRoot* root = nullptr;
  dusk::HouseFSM* fsm = nullptr;
  dusk::StageUI* screen = nullptr;
  dusk::MonsterDeckUIV2* hand = nullptr;
  dusk::MonsterCardUIDataProvider* cardData = nullptr;
  dusk::testing::CardWorld world{{kBed, kRing},
                                 {},
                                 {dusk::testing::Kind(kBed, dusk::LocatePlaceType::Floor, 1),
                                  dusk::testing::Kind(kRing, dusk::LocatePlaceType::Wall, 1)}};
  InOrder draw;
  std::unique_ptr<dusk::MonsterDeckV2> deck;
};

// The effect and sound ids asked for, in order.
struct EffectTrail {
  EffectTrail() {
    subs.Add(dusk::EventBus::GetSubject<dusk::PlayFX>().Subscribe(
        [this](const dusk::PlayFX& e) { effects.push_back(e.effectId); }));
    subs.Add(dusk::EventBus::GetSubject<dusk::PlaySFX>().Subscribe(
        [this](const dusk::PlaySFX& e) { sounds.push_back(e.sfxId); }));
  }
  ~EffectTrail() { subs.Clear(); }
  // Whether `ids` occur in this order among the effects since `from`.
  bool InOrder(size_t from, std::vector<int> ids) const {
    size_t next = 0;
    for (size_t i = from; i < effects.size() && next < ids.size(); ++i)
      if (effects[i] == ids[next]) ++next;
    return next == ids.size();
  }
  std::vector<int> effects;
  std::vector<int> sounds;
  engine::rx::CompositeDisposable subs;
};

TEST_F(TestHouseDeployment, ThreeCardsDraggedOntoSlotsTwoMergedAndTheHuntStarts) {
  // The hand card's authored effects: snap 14, placed 11, merge 12, merge text 13, merge
  // hint 15; the hold sound 421; the level-up pointer is effect 6.
  EffectTrail fx;
  // Wave 2 lets three cards be played and opens the first two slot groups.
  controller->StartHouse({.house = 5, .wave = 2, .isFrontierHouse = true});
  ASSERT_TRUE(FramesUntil([this] { return screen->CurrentStateName() == "Deploying"; }, 600));
  ASSERT_EQ(deck->LeftPlayableCount(), 3);

  dusk::DragPoint& floor = Slot("DragPointGroup1/FloorSlot1_1");
  dusk::DragPoint& wallSlot = Slot("DragPointGroup1/WallSlot1_1");
  DragCard(kBed, floor);
  auto* bed = dynamic_cast<dusk::Monster*>(floor.Deployed());
  ASSERT_NE(bed, nullptr);
  EXPECT_EQ(bed->Level(), 1);
  EXPECT_TRUE(fx.InOrder(0, {14, 11}));
  DragCard(kRing, wallSlot);
  ASSERT_NE(wallSlot.Deployed(), nullptr);
  EXPECT_EQ(deck->LeftPlayableCount(), 1);
  EXPECT_FALSE(fsm->IsHuntingPhase());

  const size_t beforeMerge = fx.effects.size();
  DragCard(kBed, floor);
  EXPECT_TRUE(fx.InOrder(beforeMerge, {6, 14, 15, 12, 13}));
  EXPECT_EQ(std::count(fx.sounds.begin(), fx.sounds.end(), 421), 3);
  auto* merged = dynamic_cast<dusk::Monster*>(floor.Deployed());
  ASSERT_NE(merged, nullptr);
  EXPECT_EQ(merged->Id(), kBed);
  EXPECT_EQ(merged->Level(), 2);
  EXPECT_EQ(deck->LeftPlayableCount(), 0);

  ASSERT_TRUE(FramesUntil([this] { return fsm->IsHuntingPhase(); }, 120));
  auto* ring = dynamic_cast<dusk::Monster*>(wallSlot.Deployed());
  ASSERT_NE(ring, nullptr);
  EXPECT_TRUE(FramesUntil([&] { return merged->IsInHunting() && ring->IsInHunting(); }, 10));
  EXPECT_EQ(root->Monsters()->GetDeployedMonsters().size(), 2u);
}

// Tapping a placed monster during deployment selects it from house 5 on only.
class SelectionByHouse : public TestHouseDeployment, public ::testing::WithParamInterface<int> {};

TEST_P(SelectionByHouse, APlacedMonsterIsSelectableFromHouseFiveOn) {
  const int house = GetParam();
  controller->StartHouse({.house = house, .wave = 2, .isFrontierHouse = true});
  ASSERT_TRUE(FramesUntil([this] { return screen->CurrentStateName() == "Deploying"; }, 600));
  dusk::DragPoint& floor = Slot("DragPointGroup1/FloorSlot1_1");
  DragCard(kBed, floor);
  auto* bed = dynamic_cast<dusk::Monster*>(floor.Deployed());
  ASSERT_NE(bed, nullptr);
  e.Frame();
  const Vec2 at = ScreenOf(bed->gameObject().transform().Position() + Vec3{0, 0.5f, 0});
  Send(engine::input::PointerKind::Down, at);
  Send(engine::input::PointerKind::Up, at);

  auto* context = root->gameObject().GetComponent<dusk::DeploymentContext>();
  ASSERT_NE(context, nullptr);
  ASSERT_NE(context->Services().selection, nullptr);
  const bool selected = context->Services().selection->Selected() != nullptr;
  auto* toolbox = scene->FindObjectOfType<dusk::MonsterSelectionUI>(true);
  ASSERT_NE(toolbox, nullptr);
  EXPECT_EQ(selected, house >= 5);
  EXPECT_EQ(toolbox->IsShown(), house >= 5);
}

INSTANTIATE_TEST_SUITE_P(Houses, SelectionByHouse, ::testing::Values(2, 4, 5));

}  // namespace
