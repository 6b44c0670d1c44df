// The built-in player on the persistent result screens: it presses what a person would press,
// by tapping where the button shows, and leaves alone what is hidden or covered.
#include <gtest/gtest.h>

#include "engine/input/input.h"
#include "engine/ui/button.h"
#include "engine/ui/canvas.h"
#include "engine/ui/graphic.h"
#include "engine/ui/rect_transform.h"
#include "framework/event_bus.h"
#include "framework/game_events.h"
#include "flow/autoplay/built_in_player.h"
#include "stage/ui/coin_conveyor.h"
#include "stage/ui/coin_ui.h"
#include "stage/ui/fail_ui.h"
#include "stage/ui/house_clear_ui.h"
#include "stage/ui/stage_clear_parts.h"
#include "stage/ui/stage_ui_test_scene.h"

using namespace stageuitest;

namespace dusk {
namespace {

// The house behind the screen: a payout choice counts the coins in, as the controller does.
class PayingChoices final : public IHouseClearChoices {
 public:
  HouseClearUI* screen = nullptr;
  void GoToNextStage() override { calls.push_back("GoToNextStage"); }
  void RetryThisStage() override { calls.push_back("RetryThisStage"); }
  void TryEarnCoinBoost(int multiplier) override {
    calls.push_back("TryEarnCoinBoost x" + std::to_string(multiplier));
  }
  void JustEarnCoin() override {
    calls.push_back("JustEarnCoin");
    screen->PlayCoinEarn({.amount = 100, .balance = 600});
  }
  std::vector<std::string> calls;
};

class PlayerOnResultScreens : public ScreenTest {
 protected:
  PlayerOnResultScreens()
      : root(Load()),
        clear(*root.GetComponentInChildren<HouseClearUI>(true)),
        fail(*root.GetComponentInChildren<FailUI>(true)) {
    root.GetComponentInChildren<CoinUI>(true)->Initialize(nullptr);
    root.GetComponentInChildren<CoinConveyor>(true)->Initialize();
    fail.Initialize();
    choices.screen = &clear;
    clear.Setup({.choices = &choices});
    player = &engine.PersistentScene().CreateObject("Player").AddComponent<BuiltInPlayer>();
    player->Setup({.houseClear = &clear, .fail = &fail});
    // Every press the interface routes, as the input layer hands them over.
    Frames(1);
  }

  static engine::GameObject& Load() {
    engine::GameObject* r = engine::TemplateRef("UI/ResultScreens").Instantiate();
    if (!r) throw std::runtime_error("no result screens");
    return *r;
  }

  HouseClearData Cleared(int stars, bool rewardedAd) {
    HouseClearData d;
    d.SetStar(stars).SetCoinEarn(100).SetCoinBalance(600).SetRewardedAdEnabled(rewardedAd);
    return d;
  }

  // A see-through cover over the whole screen that stops every pointer.
  engine::GameObject& Cover() {
    engine::GameObject& cover = engine.PersistentScene().CreateObject("Cover");
    auto& canvas = cover.AddComponent<engine::ui::Canvas>();
    canvas.sortingOrder = 1000;
    cover.AddComponent<engine::ui::GraphicRaycaster>();
    engine::GameObject& pane = engine.PersistentScene().CreateObject("Pane", &cover.transform());
    auto& rect = pane.AddComponent<engine::ui::RectTransform>();
    rect.anchorMin = {0, 0};
    rect.anchorMax = {1, 1};
    pane.AddComponent<engine::ui::Image>().color = {0, 0, 0, 0};
    return cover;
  }

  PayingChoices choices;
  engine::GameObject& root;
  HouseClearUI& clear;
  FailUI& fail;
  BuiltInPlayer* player = nullptr;
};

TEST_F(PlayerOnResultScreens, TakesThePayoutThenGoesOnOnceTheChestHasOpened) {
  clear.Show(Cleared(3, false));
  ASSERT_TRUE(FramesUntil([&] { return !choices.calls.empty(); }, 1));
  EXPECT_EQ(choices.calls, (std::vector<std::string>{"JustEarnCoin"}));
  EXPECT_EQ(player->LastPressed(), "Button");
  // It waits for the coins to come out of the chest before it leaves.
  ASSERT_TRUE(FramesUntil([&] { return choices.calls.size() == 2; }, 10));
  EXPECT_GE(clear.CoinFlightsStarted(), 1);
  EXPECT_EQ(choices.calls.back(), "GoToNextStage");
  EXPECT_EQ(player->LastPressed(), "Next");
  EXPECT_EQ(player->Taps(), 2);
}

TEST_F(PlayerOnResultScreens, DeclinesTheAdvertisementAndNeverRetries) {
  clear.Show(Cleared(2, true));
  const double shownAt = Now();
  ASSERT_TRUE(FramesUntil([&] { return !choices.calls.empty(); }, 5));
  // The decline button comes 3.5 seconds after the screen for two stars.
  EXPECT_NEAR(Now() - shownAt, HouseClearUI::DeclineDelay(2, false), 0.1);
  EXPECT_EQ(player->LastPressed(), "DeclineButton");
  ASSERT_TRUE(FramesUntil([&] { return choices.calls.size() == 2; }, 10));
  EXPECT_EQ(choices.calls, (std::vector<std::string>{"JustEarnCoin", "GoToNextStage"}));
}

TEST_F(PlayerOnResultScreens, PressesNothingThatIsCoveredAndGoesOnWhenTheCoverLifts) {
  engine::GameObject& cover = Cover();
  clear.Show(Cleared(3, false));
  Frames(120);
  EXPECT_TRUE(choices.calls.empty());
  EXPECT_EQ(player->Taps(), 0);
  engine.Destroy(cover);
  ASSERT_TRUE(FramesUntil([&] { return choices.calls.size() == 2; }, 10));
}

TEST_F(PlayerOnResultScreens, PressesNothingWhileTheScreenIsLocked) {
  clear.Show(Cleared(3, false));
  clear.LockInteractions();
  Frames(60);
  EXPECT_TRUE(choices.calls.empty());
  clear.UnlockInteractions();
  ASSERT_TRUE(FramesUntil([&] { return !choices.calls.empty(); }, 1));
}

TEST_F(PlayerOnResultScreens, RestartsAfterAFailureAndOnlyThen) {
  int completed = 0;
  engine::rx::Disposable sub = fail.OnComplete().Subscribe([&](engine::rx::Unit) { ++completed; });
  Frames(30);
  EXPECT_EQ(player->Taps(), 0);  // a closed panel is not played
  fail.Run();
  ASSERT_TRUE(FramesUntil([&] { return completed == 1; }, 1));
  EXPECT_FALSE(fail.IsOpen());
  EXPECT_EQ(player->LastPressed(), "Restart");
  Frames(30);
  EXPECT_EQ(completed, 1);
  EXPECT_EQ(player->Taps(), 1);
  // The tap was a finger's down and up, and the finger is off the screen again.
  EXPECT_FALSE(engine.Service<engine::input::Input>().IsPointerDown(BuiltInPlayer::FINGER));
  sub.Dispose();
}

// A hand card that writes down the drag it is given, as the drag handler would take it.
class DragRecorder final : public engine::Component,
                           public engine::ui::IBeginDragHandler,
                           public engine::ui::IDragHandler,
                           public engine::ui::IEndDragHandler {
 public:
  void OnBeginDrag(engine::ui::PointerEventData& d) override {
    calls.push_back({"begin", d.position});
  }
  void OnDrag(engine::ui::PointerEventData& d) override { calls.push_back({"drag", d.position}); }
  void OnEndDrag(engine::ui::PointerEventData& d) override { calls.push_back({"end", d.position}); }
  std::vector<std::pair<std::string, engine::Vec2>> calls;
};

TEST_F(PlayerOnResultScreens, DragsACardFromTheHandToWhereTheSlotShowsWhileTheHouseDeploys) {
  // A card of the hand at the bottom of the screen.
  engine::GameObject& hand = engine.PersistentScene().CreateObject("Hand");
  hand.AddComponent<engine::ui::Canvas>();
  hand.AddComponent<engine::ui::GraphicRaycaster>();
  engine::GameObject& cardObject = engine.PersistentScene().CreateObject("Card", &hand.transform());
  auto& rect = cardObject.AddComponent<engine::ui::RectTransform>();
  rect.anchorMin = rect.anchorMax = {0.5f, 0};
  rect.sizeDelta = {100, 140};
  rect.anchoredPosition = {0, 100};
  cardObject.AddComponent<engine::ui::Image>();
  auto& card = cardObject.AddComponent<DragRecorder>();
  Frames(1);
  const engine::Vec2 cardCentre = rect.ScreenRect().Center();

  bool deploying = false;
  std::vector<SlotView> slots = {SlotView{.placeType = LocatePlaceType::Floor, .world = {1, 0, 2}}};
  player->SetDeploymentView(BuiltInPlayer::DeploymentView{
      .isDeploying = [&] { return deploying; },
      .hand =
          [&] {
            return std::vector<HandCardView>{{1101, LocatePlaceType::Floor, cardCentre}};
          },
      .slots = [&] { return slots; },
      .project =
          [](const engine::Vec3&) {
            return std::optional<engine::Vec2>({300, 700});
          }});
  Frames(30);
  EXPECT_TRUE(card.calls.empty());  // not while the house hunts
  deploying = true;
  ASSERT_TRUE(
      FramesUntil([&] { return !card.calls.empty() && card.calls.back().first == "end"; }, 2));
  EXPECT_EQ(player->CardsPlayed(), 1);
  EXPECT_EQ(card.calls.front().first, "begin");
  EXPECT_NEAR(card.calls.back().second.x, 300, 1e-3);
  EXPECT_NEAR(card.calls.back().second.y, 700, 1e-3);
  // The finger crossed the screen on its way, above the card.
  EXPECT_GE(card.calls.size(), 5u);
  EXPECT_GT(card.calls[2].second.y, cardCentre.y);
  // Once the slot is taken nothing more is dragged.
  slots[0].deployedId = 1101;
  const size_t calls = card.calls.size();
  Frames(60);
  EXPECT_EQ(card.calls.size(), calls);
  EXPECT_EQ(player->CardsPlayed(), 1);
}

// Where a house's monster picker sits: behind everything, it takes the taps nothing else took.
class TapCatcher final : public engine::Component, public engine::ui::IPointerClickHandler {
 public:
  void OnPointerClick(engine::ui::PointerEventData& d) override {
    if (onTap) onTap(d.position);
  }
  std::function<void(const engine::Vec2&)> onTap;
};

TEST_F(PlayerOnResultScreens, MakesRoomByTappingTheMonsterAndItsToolboxsRemoveButton) {
  // The house screen: the picker over the whole screen, a hand card at the bottom and the
  // toolbox's remove button, shown once the monster is picked.
  engine::GameObject& screen = engine.PersistentScene().CreateObject("HouseScreen");
  screen.AddComponent<engine::ui::Canvas>();
  screen.AddComponent<engine::ui::GraphicRaycaster>();
  auto child = [&](const char* name) -> engine::GameObject& {
    return engine.PersistentScene().CreateObject(name, &screen.transform());
  };
  engine::GameObject& picker = child("Picker");
  auto& pickerRect = picker.AddComponent<engine::ui::RectTransform>();
  pickerRect.anchorMin = {0, 0};
  pickerRect.anchorMax = {1, 1};
  picker.AddComponent<engine::ui::Image>().color = {0, 0, 0, 0};
  auto& catcher = picker.AddComponent<TapCatcher>();
  engine::GameObject& cardObject = child("Card");
  auto& cardRect = cardObject.AddComponent<engine::ui::RectTransform>();
  cardRect.anchorMin = cardRect.anchorMax = {0.5f, 0};
  cardRect.sizeDelta = {100, 140};
  cardRect.anchoredPosition = {0, 100};
  cardObject.AddComponent<engine::ui::Image>();
  auto& card = cardObject.AddComponent<DragRecorder>();
  engine::GameObject& removeObject = child("Remove");
  auto& removeRect = removeObject.AddComponent<engine::ui::RectTransform>();
  removeRect.anchorMin = removeRect.anchorMax = {0.5f, 0.5f};
  removeRect.sizeDelta = {120, 60};
  removeRect.anchoredPosition = {0, 300};
  removeObject.AddComponent<engine::ui::Image>();
  auto& remove = removeObject.AddComponent<engine::ui::Button>();
  removeObject.SetActive(false);
  Frames(1);
  const engine::Vec2 cardCentre = cardRect.ScreenRect().Center();

  // A route along x; a bed that the hand can merge into, and a lone carpet far off the route
  // on the only other floor slot. The hand's other card, a new kind, fits nowhere.
  const DeploymentStrategy::Projector project = [](const engine::Vec3& w) {
    return std::optional<engine::Vec2>({70 + w.x * 20, 420 + w.z * 20 + w.y * 20});
  };
  std::vector<SlotView> slots = {
      SlotView{.deployedId = 1101, .level = 1, .canMerge = true, .world = {5, 0, 0},
               .body = {5, 0.6f, 0}},
      SlotView{.deployedId = 1201, .level = 1, .canMerge = true, .world = {15, 0, 3},
               .body = {15, 0.6f, 3}}};
  std::vector<HandCardView> hand = {{1601, LocatePlaceType::Floor, cardCentre},
                                    {1101, LocatePlaceType::Floor, cardCentre}};
  const engine::Vec2 carpetOnScreen = *project(slots[1].body);
  catcher.onTap = [&](const engine::Vec2& at) {
    if (glm::distance(at, carpetOnScreen) < 2) removeObject.SetActive(true);
  };
  int removed = 0;
  engine::rx::Disposable sub = remove.OnClick().Subscribe([&](engine::rx::Unit) {
    ++removed;
    removeObject.SetActive(false);
    slots[1].deployedId = 0;  // the carpet's card goes back to the deck and its slot is free
    slots[1].level = 0;
  });
  player->SetDeploymentView(BuiltInPlayer::DeploymentView{
      .isDeploying = [] { return true; },
      .hand = [&] { return hand; },
      .slots = [&] { return slots; },
      .routes = [] { return std::vector<RouteView>{{{0, 0, 0}, {20, 0, 0}}}; },
      .project = project,
      .canRemove = [] { return true; },
      .tapsHouse = [](const engine::Vec2&) { return true; },
      .removeButton = [&](const engine::Vec3& body) -> engine::ui::Button* {
        return removeObject.ActiveSelf() && body == slots[1].body ? &remove : nullptr;
      }});

  ASSERT_TRUE(FramesUntil([&] { return removed == 1; }, 5));
  EXPECT_EQ(player->MonstersRemoved(), 1);
  EXPECT_EQ(player->CardsPlayed(), 0) << "room is made before anything is played";
  // Then the card the room was made for goes onto the freed slot.
  ASSERT_TRUE(
      FramesUntil([&] { return !card.calls.empty() && card.calls.back().first == "end"; }, 2));
  EXPECT_EQ(player->CardsPlayed(), 1);
  EXPECT_NEAR(glm::distance(card.calls.back().second, *project(slots[1].world)), 0, 1e-3);
  // The house took the card. Once in a deployment: with a card stuck again, nothing more is
  // removed and the merge is played instead.
  EventBus::Broadcast(MonsterDeployed{});
  slots[1].deployedId = 1601;
  slots[1].level = 1;
  hand = {{1701, LocatePlaceType::Floor, cardCentre}, {1101, LocatePlaceType::Floor, cardCentre}};
  const size_t calls = card.calls.size();
  ASSERT_TRUE(FramesUntil(
      [&] { return card.calls.size() > calls && card.calls.back().first == "end"; }, 2));
  EXPECT_EQ(removed, 1);
  EXPECT_EQ(player->MonstersRemoved(), 1);
  EXPECT_NEAR(glm::distance(card.calls.back().second, *project(slots[0].world)), 0, 1e-3);
  sub.Dispose();
}

TEST_F(PlayerOnResultScreens, ASlotThatRefusesADropIsLeftAndAKindRefusedTwiceStaysInHand) {
  engine::GameObject& handObject = engine.PersistentScene().CreateObject("Hand");
  handObject.AddComponent<engine::ui::Canvas>();
  handObject.AddComponent<engine::ui::GraphicRaycaster>();
  engine::GameObject& cardObject =
      engine.PersistentScene().CreateObject("Card", &handObject.transform());
  auto& rect = cardObject.AddComponent<engine::ui::RectTransform>();
  rect.anchorMin = rect.anchorMax = {0.5f, 0};
  rect.sizeDelta = {100, 140};
  rect.anchoredPosition = {0, 100};
  cardObject.AddComponent<engine::ui::Image>();
  auto& card = cardObject.AddComponent<DragRecorder>();
  Frames(1);
  const engine::Vec2 cardCentre = rect.ScreenRect().Center();

  // Three free slots beside the route, the best first; the house takes no drop at all.
  const std::vector<SlotView> slots = {SlotView{.world = {5, 0, 0.5f}},
                                       SlotView{.world = {10, 0, 1}},
                                       SlotView{.world = {15, 0, 2}}};
  const DeploymentStrategy::Projector project = [](const engine::Vec3& w) {
    return std::optional<engine::Vec2>({70 + w.x * 20, 420 + w.z * 20});
  };
  player->SetDeploymentView(BuiltInPlayer::DeploymentView{
      .isDeploying = [] { return true; },
      .hand = [&] { return std::vector<HandCardView>{{1101, LocatePlaceType::Floor, cardCentre}}; },
      .slots = [&] { return slots; },
      .routes = [] { return std::vector<RouteView>{{{0, 0, 0}, {20, 0, 0}}}; },
      .project = project});
  std::vector<engine::Vec2> drops;
  FramesUntil(
      [&] {
        if (!card.calls.empty() && card.calls.back().first == "end" &&
            (drops.empty() || drops.back() != card.calls.back().second))
          drops.push_back(card.calls.back().second);
        return false;
      },
      4);
  // Two slots tried, one drop each, and the kind then given up.
  ASSERT_EQ(drops.size(), 2u);
  EXPECT_NEAR(glm::distance(drops[0], *project(slots[0].world)), 0, 1e-3);
  EXPECT_NEAR(glm::distance(drops[1], *project(slots[1].world)), 0, 1e-3);
  EXPECT_EQ(player->CardsPlayed(), 2);
}

}  // namespace
}  // namespace dusk
