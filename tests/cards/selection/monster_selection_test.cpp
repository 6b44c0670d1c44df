// Picking placed monsters with a tap, the toolbox over them, and removing them with their
// cards given back to the deck.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "cards/card_test_support.h"
#include "cards/deck/card_draw_provider.h"
#include "cards/deck/monster_deck_v2.h"
#include "cards/deployment_test_scene.h"
#include "cards/selection/monster_selection.h"
#include "cards/selection/monster_selection_presenter.h"
#include "cards/selection/monster_selection_target.h"
#include "cards/selection/monster_selection_toolbox.h"
#include "cards/selection/monster_selection_ui.h"
#include "cards/selection/monster_selector.h"
#include "engine/ui/button.h"

namespace deploytest {
namespace {

using Strings = std::vector<std::string>;

// The screen's toolbox, a panel with a remove and a close button, on a canvas above the
// hand; and a tap catcher over the whole screen on a canvas below it.
class Selection : public DeploymentScene {
 protected:
  // Loads the screen from JSON, finds its three components and wires them to a presenter and a
  // selection of the fixture's own. The remover comes from the base scene, so removal acts on the
  // same floors and recording deck that the tests inspect. The selection starts inactive; a test
  // must call Activate() before taps pick anything.
  Selection() {
    using nlohmann::json;
    // Anchors at opposite corners with a zero size delta make a rect exactly as large as its
    // parent, which is how the tap catcher covers its canvas.
    auto stretch = json{{"anchorMin", {0, 0}}, {"anchorMax", {1, 1}}, {"sizeDelta", {0, 0}}};
    // With x at -56 and 56 and a width of 104, the buttons span -108 to -4 and 4 to 108 about the
    // toolbox's middle. That leaves a gap of 8 between them and fits the toolbox's width of 236,
    // so a tap on one centre cannot hit the other.
    auto button = [](const char* name, const char* id, float x) {
      return json{{"name", name},
                  {"id", id},
                  {"components",
                   {{{"type", "RectTransform"},
                     {"fields", {{"anchoredPosition", {x, 0}}, {"sizeDelta", {104, 48}}}}},
                    {{"type", "Image"}},
                    {{"type", "Button"}}}}};
    };
    // The refs "box", "remove" and "close" must match the ids given to the objects, or the
    // components load without their links. The toolbox is anchored to the lower left corner with
    // its pivot at the middle of its bottom edge; that pivot is the point the tests compare with
    // the monster's toolbox point.
    const json screen = {
        {"objects",
         {{{"name", "SelectorCanvas"},
           {"components", {{{"type", "Canvas"}, {"fields", {{"sortingOrder", -1}}}}}},
           {"children",
            {{{"name", "Selector"},
              {"components",
               {{{"type", "RectTransform"}, {"fields", stretch}},
                {{"type", "Image"}, {"fields", {{"color", "#00000000"}}}},
                {{"type", "MonsterSelector"}}}}}}}},
          {{"name", "SelectionCanvas"},
           {"components",
            {{{"type", "Canvas"}, {"fields", {{"sortingOrder", 1}}}},
             {{"type", "MonsterSelectionUI"}, {"fields", {{"toolbox", {{"ref", "box"}}}}}}}},
           {"children",
            {{{"name", "Toolbox"},
              {"id", "box"},
              {"components",
               {{{"type", "RectTransform"},
                 {"fields",
                  {{"anchorMin", {0, 0}}, {"anchorMax", {0, 0}}, {"pivot", {0.5, 0}},
                   {"sizeDelta", {236, 64}}}}},
                {{"type", "MonsterSelectionToolbox"},
                 {"fields",
                  {{"removeButton", {{"ref", "remove"}}}, {"closeButton", {{"ref", "close"}}}}}}}},
              {"children", {button("Remove", "remove", -56), button("Close", "close", 56)}}}}}}}}};
    engine::ContentReport report;
    EXPECT_TRUE(engine::LoadSceneContentJson(scene, screen, "selection screen", &report));
    selector = scene.FindObjectOfType<dusk::MonsterSelector>(true);
    ui = scene.FindObjectOfType<dusk::MonsterSelectionUI>(true);
    toolbox = scene.FindObjectOfType<dusk::MonsterSelectionToolbox>(true);
    EXPECT_TRUE(selector && ui && toolbox);
    removeButton = toolbox->RemoveButton();
    closeButton = toolbox->CloseButton();

    // The order matters: the selection is built on the presenter, and both Bind calls need the
    // finished selection.
    presenter = std::make_unique<dusk::MonsterSelectionPresenter>(ui);
    selection = std::make_unique<dusk::MonsterSelection>(*presenter, *remover);
    selector->Bind(*selection);
    toolbox->Bind(*selection);
    e.Frame();
  }
  // The selection goes first, while the presenter it was built on and the objects of the base
  // scene still stand.
  ~Selection() override { selection.reset(); }

  // A placed monster's pick volume stands once the monster is placed.
  dusk::MonsterSelectionTarget& TargetOf(dusk::Monster& m) {
    e.Frame();
    auto* target = m.gameObject().GetComponentInChildren<dusk::MonsterSelectionTarget>();
    EXPECT_NE(target, nullptr);
    return *target;
  }
  // Press and release fall on the same screen point, so no drag lies between them.
  void Tap(const Vec2& at) {
    Send(engine::input::PointerKind::Down, at);
    Send(engine::input::PointerKind::Up, at);
  }
  // Reads the rect as it stands on the screen now, so the toolbox must have been put in place
  // first; the tests run a frame between Select() and this call. A rect from (100, 40) to (204,
  // 88) gives (152, 64).
  Vec2 CentreOf(const engine::ui::Button& b) const {
    const engine::ui::UiRect& r = b.gameObject().GetComponent<engine::ui::RectTransform>()->ScreenRect();
    return (r.min + r.max) * 0.5f;
  }

  // These pointers are only borrowed: the objects belong to the scene, and the constructor looks
  // them up once the screen is loaded.
  dusk::MonsterSelector* selector = nullptr;
  dusk::MonsterSelectionToolbox* toolbox = nullptr;
  dusk::MonsterSelectionUI* ui = nullptr;
  engine::ui::Button* removeButton = nullptr;
  engine::ui::Button* closeButton = nullptr;
  // Declared before the selection, which refers to it; members are destroyed in reverse order, so
  // the presenter outlives the selection.
  std::unique_ptr<dusk::MonsterSelectionPresenter> presenter;
  std::unique_ptr<dusk::MonsterSelection> selection;
};

// Makes the same tap twice, before and after Activate(), so that the activation alone accounts for
// the difference.
TEST_F(Selection, TappingAPlacedMonsterSelectsItOnlyWhileTheSelectionIsActive) {
  dusk::Monster& bed = PlaceOn(*floorB, kBed, 2);
  dusk::MonsterSelectionTarget& target = TargetOf(bed);

  // As in houses 1 to 4: nothing happens.
  Tap(ScreenOf(bed.gameObject().transform().Position() + Vec3{0, 0.5f, 0}));
  EXPECT_EQ(selection->Selected(), nullptr);
  EXPECT_FALSE(ui->IsShown());
  EXPECT_FALSE(trail.Has("MonsterSelected 1101"));

  selection->Activate();
  Tap(ScreenOf(bed.gameObject().transform().Position() + Vec3{0, 0.5f, 0}));
  EXPECT_EQ(selection->Selected(), &target);
  EXPECT_TRUE(ui->IsShown());
  // Must be checked before the frames below run, as the bounce is over by then.
  EXPECT_TRUE(target.IsPunching());
  EXPECT_TRUE(target.IsOutlined());
  EXPECT_TRUE(trail.Has("MonsterSelected 1101"));
  // The toolbox pops open over the monster's toolbox point (where it stands once its bounce
  // is over).
  for (int i = 0; i < 20; ++i) e.Frame();
  // Both scales must have settled at 1 before positions are compared, since a monster still
  // bouncing would carry its toolbox point along with it.
  EXPECT_NEAR(toolbox->transform().LocalScale().x, 1.0f, 1e-3f);
  EXPECT_NEAR(bed.gameObject().transform().LocalScale().x, 1.0f, 1e-3f);
  // The toolbox point lies in the world and the pivot on the screen, so the point is projected
  // first; they may differ by one pixel.
  const Vec2 point = ScreenOf(target.ToolboxPoint().Position());
  const Vec2 pivot = toolbox->gameObject().GetComponent<engine::ui::RectTransform>()->PivotScreenPosition();
  EXPECT_NEAR(pivot.x, point.x, 1.0f);
  EXPECT_NEAR(pivot.y, point.y, 1.0f);

  // A tap on the bare floor drops the selection.
  Tap(ScreenOf(Vec3{-1.2f, 0, -1.5f}));
  EXPECT_EQ(selection->Selected(), nullptr);
  EXPECT_FALSE(ui->IsShown());
  EXPECT_FALSE(target.IsOutlined());
}

// Checks the whole rect and not just the pivot: a pivot held at x = 0 would still leave half of
// the width, 118 of 236, off the screen.
TEST_F(Selection, TheToolboxOfAMonsterAtTheEdgeOfTheScreenStaysWhollyOnIt) {
  dusk::Monster& bed = PlaceOn(*floorA, kBed, 1);
  dusk::MonsterSelectionTarget& target = TargetOf(bed);
  // Its toolbox point far to the left of the view.
  target.ToolboxPoint().SetPosition({-30, 0, 0});
  // Makes sure the point really is off the screen; otherwise the checks below would pass without
  // the toolbox ever having been held back.
  ASSERT_LT(ScreenOf(target.ToolboxPoint().Position()).x, 0.0f);
  selection->Activate();
  selection->Select(target);
  for (int i = 0; i < 20; ++i) e.Frame();
  const engine::ui::UiRect& r =
      toolbox->gameObject().GetComponent<engine::ui::RectTransform>()->ScreenRect();
  EXPECT_GE(r.min.x, -0.5f);
  EXPECT_LE(r.max.x, kPhone.x + 0.5f);
  EXPECT_GE(r.min.y, -0.5f);
  EXPECT_LE(r.max.y, kPhone.y + 0.5f);
}

TEST_F(Selection, APresenterMadeBeforeTheScreenFindsTheToolboxWhenAMonsterIsPicked) {
  dusk::Monster& bed = PlaceOn(*floorB, kBed, 1);
  dusk::MonsterSelectionTarget& target = TargetOf(bed);
  // Given no UI, only the scene to search, so it has to find the toolbox by itself when the first
  // target arrives. The presenter is driven directly here, which is why the selection need not be
  // active.
  dusk::MonsterSelectionPresenter early(nullptr, &scene);
  early.SetSelectedMonsterTarget(&target);
  EXPECT_TRUE(ui->IsShown());
  EXPECT_TRUE(target.IsPunching());
  early.SetSelectedMonsterTarget(nullptr);
  EXPECT_FALSE(ui->IsShown());
}

TEST_F(Selection, PickingUpACardClosesTheToolbox) {
  dusk::Monster& bed = PlaceOn(*floorB, kBed, 1);
  selection->Activate();
  selection->Select(TargetOf(bed));
  ASSERT_TRUE(ui->IsShown());
  // The checks come while the card is still in hand, which shows that picking it up closes the
  // toolbox, not dropping it. LetGo() then ends the drag.
  PickUpAndCarry({ScreenOf(*floorA)});
  EXPECT_EQ(selection->Selected(), nullptr);
  EXPECT_FALSE(ui->IsShown());
  LetGo(ScreenOf(*floorA));
}

TEST_F(Selection, TheRemoveButtonTakesTheMonsterOffAndGivesItsCardsBack) {
  // Level 2 matters: the deck is expected to get back two cards and two plays, one of each per
  // level.
  dusk::Monster& bed = PlaceOn(*floorB, kBed, 2);
  selection->Activate();
  selection->Select(TargetOf(bed));
  // Lets the toolbox take its place over the monster before the button's centre is read.
  e.Frame();
  Tap(CentreOf(*removeButton));
  e.Frame();

  EXPECT_TRUE(floorB->IsFree());
  EXPECT_TRUE(monsterManager->GetDeployedMonsters(kBed).empty());
  EXPECT_EQ(MonstersInScene(), 0);
  // The whole call list is compared, so an extra call or a changed order fails too.
  EXPECT_EQ(deck.calls, (Strings{"ReturnToDeck 1101 2", "AddPlayableCardCount 2"}));
  EXPECT_EQ(trail.names.back(), "MonsterRemoved 1101");
  EXPECT_EQ(selection->Selected(), nullptr);
  EXPECT_FALSE(ui->IsShown());
}

TEST_F(Selection, TheCloseButtonAndTheBackKeyOnlyCloseTheToolbox) {
  dusk::Monster& bed = PlaceOn(*floorB, kBed, 1);
  selection->Activate();
  selection->Select(TargetOf(bed));
  e.Frame();
  Tap(CentreOf(*closeButton));
  EXPECT_FALSE(ui->IsShown());
  EXPECT_EQ(floorB->Deployed(), &bed);

  selection->Select(TargetOf(bed));
  ASSERT_TRUE(ui->IsShown());
  // The key is held for one frame so that the input is seen, then released so that it doesn't stay
  // down.
  e.Service<engine::input::Input>().InjectKey(engine::input::Key::Escape, true);
  e.Frame();
  e.Service<engine::input::Input>().InjectKey(engine::input::Key::Escape, false);
  e.Frame();
  EXPECT_FALSE(ui->IsShown());
  // Covers both ways of closing: neither gave a card back.
  EXPECT_TRUE(deck.calls.empty());
}

TEST_F(Selection, DeactivatingDropsTheSelectionAndRemovingDoesNothingThen) {
  dusk::Monster& bed = PlaceOn(*floorB, kBed, 1);
  selection->Activate();
  selection->Select(TargetOf(bed));
  selection->Deactivate();
  EXPECT_EQ(selection->Selected(), nullptr);
  EXPECT_FALSE(ui->IsShown());
  // With nothing selected this must leave the monster on its floor and the deck untouched.
  selection->RemoveSelectedMonster();
  EXPECT_EQ(floorB->Deployed(), &bed);
  EXPECT_TRUE(deck.calls.empty());
}

// The real deck: the oldest played cards of the kind go back to the draw pile and the wave
// may play them again.
class InOrder final : public dusk::ICardDrawProvider {
 public:
  // Takes the first three cards in deck order, or all of them if there are fewer; std::min keeps
  // the end iterator inside a short deck.
  std::vector<dusk::DeckCard*> GetFirstHand(const std::vector<dusk::DeckCard*>& deck) override {
    return {deck.begin(), deck.begin() + std::min<size_t>(3, deck.size())};
  }
  // Needs a deck with at least one card, since front() of an empty vector is undefined.
  dusk::DeckCard* GetCardToDraw(const std::vector<dusk::DeckCard*>& deck,
                                const std::vector<dusk::DeckCard*>&, int) override {
    return deck.front();
  }
  void SetIgnorePriority(bool) override {}
};

TEST_F(DeploymentScene, RemovingAMonsterOfLevelThreeGivesThreeCardsBackToTheDrawPile) {
  dusk::testing::CardWorld world({kBed});
  InOrder draw;
  dusk::MonsterDeckV2 realDeck(world.cards, draw, nullptr);
  realDeck.InitializeDeck({kBed, kCarpet, kBed, kBed, kCarpet});
  realDeck.SetMaxPlayableCount(4);
  // Plays three beds. The hand is searched anew each time because playing a card changes it; the
  // iterator is used up before UseCard() and never after.
  for (int i = 0; i < 3; ++i) {
    const auto& hand = realDeck.Hand();
    auto bed = std::find_if(hand.begin(), hand.end(),
                            [](const dusk::DeckCard* c) { return c->monsterId == kBed; });
    ASSERT_NE(bed, hand.end());
    realDeck.UseCard((*bed)->cardId);
  }
  // Four plays allowed, three spent.
  ASSERT_EQ(realDeck.LeftPlayableCount(), 1);
  // Placed at level 3 directly; it stands for the three beds just played.
  dusk::Monster& merged = PlaceOn(*floorA, kBed, 3);
  dusk::RemoveMonsterController removal(realDeck, *slots, *placement);
  removal.RemoveMonster(merged);
  e.Frame();

  // The one play left and the three given back make 4 again.
  EXPECT_EQ(realDeck.LeftPlayableCount(), 4);
  EXPECT_TRUE(realDeck.UsedCards().empty());
  int beds = 0;
  // Returned cards may lie in either pile, so both are counted. Each matching card adds 1, and the
  // total must be the three beds the deck began with.
  for (const auto* pile : {&realDeck.Hand(), &realDeck.DrawPile()})
    for (const dusk::DeckCard* c : *pile) beds += c->monsterId == kBed;
  EXPECT_EQ(beds, 3);
  EXPECT_TRUE(floorA->IsFree());
  EXPECT_EQ(MonstersInScene(), 0);
  EXPECT_EQ(trail.names.back(), "MonsterRemoved 1101");
}

}  // namespace
}  // namespace deploytest
