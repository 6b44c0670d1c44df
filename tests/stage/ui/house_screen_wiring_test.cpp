// The house screen bound into the test house the way the house scene's composition is to
// bind it, played by the real phases from the start to the house clear.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/core/scene.h"
#include "engine/nav/nav_mesh_service.h"
#include "stage/house_play_controller.h"
#include "stage/house_scene_root.h"
#include "stage/stage_components.h"
#include "stage/ui/stage_ui.h"
#include "stage/wave/wave_manager.h"
#include "stage_ui_test_scene.h"

using namespace stageuitest;

namespace {

// The player's side of the deck: the cards of a wave are played once the hand shows.
class PlayedDeck final : public dusk::IMonsterDeck {
 public:
  engine::rx::Observable<engine::rx::Unit> OnEveryCardPlayed() const override {
    return _played.AsObservable();
  }
  void InitializeDeck(const std::vector<int>&) override {}
  void AcquireCard(int, int) override {}
  void ReturnToDeck(int, int) override {}
  void UseCard(int) override {}
  // Dealing is cut down to one flag: whatever the count, the hand holds cards from here until
  // PlayEveryCard takes them.
  void SetMaxPlayableCount(int) override { _dealt = true; }
  void AddPlayableCardCount(int) override {}
  bool IsCardLeft() const override { return _dealt; }
  void ResetCards() override {}
  // Without a dealt hand this does nothing, so a test may call it on every frame. The flag is
  // cleared before the signal goes out: a subscriber already sees IsCardLeft as false, and one
  // that deals the next hand inside OnNext does not have that deal wiped afterwards.
  void PlayEveryCard() {
    if (!_dealt) return;
    _dealt = false;
    _played.OnNext();
  }

 private:
  engine::rx::Subject<engine::rx::Unit> _played;
  bool _dealt = false;
};

// Loads the test house, puts a real StageUI into its scene and ties the two together, so that the
// tests only start the house, play the cards and watch.
class HouseScreenWiring : public ScreenTest {
 protected:
  HouseScreenWiring() {
    // The component types go into the registry before the scene content that is built from them is
    // loaded.
    dusk::RegisterStageComponents(engine::ComponentRegistry::Global());
    scene = &engine.CreateScene("House_Test");
    engine::ContentReport report;
    EXPECT_TRUE(engine::LoadSceneContent(*scene, "House_Test", &report));
    engine.Service<engine::NavMeshService>().BuildForScene(*scene);
    controller = scene->FindObjectOfType<dusk::HousePlayController>(true);
    root = scene->FindObjectOfType<dusk::HouseSceneRoot>(true);
    waves = scene->FindObjectOfType<dusk::WaveManager>(true);
    EXPECT_TRUE(controller && root && waves);

    // The house screen belongs to the house scene.
    auto t = engine::TemplateRef("UI/StageUI").Get();
    EXPECT_NE(t, nullptr);
    screen = engine::Instantiate(*t, *scene)->GetComponent<dusk::StageUI>();
    // The deck panel handed in here is the fake one, which takes the place of the template's own.
    screen->Setup({.deckPanel = &deck, .houseWaveController = controller});
    // The top bar reads its kills from the wave manager's observable and sends its buttons'
    // requests to the play controller. The lambda copies the controller pointer and so does not
    // depend on the fixture.
    screen->Top()->Initialize({.killCounts = waves->CurrentKillCountData().AsObservable(),
                               .resetController = controller,
                               .returnToWorldMap = [c = controller] { c->ReturnToWorldMap(); }});
    // The top bar is bound twice, once as the presenter of the wave data and once as the reset
    // control of the hunt.
    root->Bind({.deck = &playedDeck,
                .stageUI = screen,
                .waveDataPresenter = screen->Top(),
                .huntingResetUI = screen->Top()});
    // Any end type sets the flag. That the house was cleared rather than lost shows only in the
    // recorded states.
    engine::rx::AddTo(
        controller->OnHouseEnd().Subscribe([this](dusk::HouseEndType) { ended = true; }),
        subscriptions);
  }
  // Ends the subscription while the members are still there, since its handler writes to the
  // fixture through this.
  ~HouseScreenWiring() override { subscriptions.Clear(); }

  // Records the states entered after the call; the one current at the time is not in the list. The
  // cast to a reference throws if the machine ever enters a state that is not a
  // StageUIMachineState, which fails the test.
  void FollowScreenStates() {
    screen->Machine()->OnStateChanged.Subscribe([this](dusk::State&, dusk::State& current) {
      states.push_back(std::string(dynamic_cast<dusk::StageUIMachineState&>(current).Name()));
    });
  }

  FakeDeckPanel deck;
  PlayedDeck playedDeck;
  engine::Scene* scene = nullptr;
  dusk::HousePlayController* controller = nullptr;
  dusk::HouseSceneRoot* root = nullptr;
  dusk::WaveManager* waves = nullptr;
  dusk::StageUI* screen = nullptr;
  bool ended = false;
  std::vector<std::string> states;
  engine::rx::CompositeDisposable subscriptions;
};

TEST_F(HouseScreenWiring, TheScreenFollowsTheHouseFromItsFirstWaveToItsClear) {
  controller->StartHouse({.house = 2, .wave = 1, .isFrontierHouse = true});
  const auto& standIns = root->PlaceholderNames();
  EXPECT_EQ(std::count(standIns.begin(), standIns.end(), "PlaceholderStageUI"), 0);
  ASSERT_EQ(screen->CurrentStateName(), "WaveIntro");
  // Called while the first introduction is already showing, so the list begins with Deploying.
  FollowScreenStates();
  dusk::TopUI& top = *screen->Top();
  ASSERT_TRUE(FramesUntil([this] { return screen->CurrentStateName() == "Deploying"; }, 10));
  EXPECT_EQ(top.HouseNameText()->DisplayedText(), "HOUSE 2");
  EXPECT_FALSE(top.WorldMapButton()->gameObject().ActiveSelf());  // frontier house 2

  // The condition is also the player: on each check in Deploying it plays whatever has been dealt.
  // Checks after that find nothing dealt and change nothing, so one wait carries the house through
  // its three waves.
  ASSERT_TRUE(FramesUntil(
      [this] {
        if (screen->CurrentStateName() == "Deploying") playedDeck.PlayEveryCard();
        return ended;
      },
      120));
  // Three waves make three rounds of Deploying and Hunting with an introduction between them. The
  // first introduction came before the recording, and the third hunt leads to HouseCleared instead
  // of another introduction.
  const std::vector<std::string> expected = {"Deploying", "Hunting", "WaveIntro",
                                             "Deploying", "Hunting", "WaveIntro",
                                             "Deploying", "Hunting", "HouseCleared"};
  EXPECT_EQ(states, expected);
  // The bar shows the last wave, the boss's, as being played, and its kills.
  EXPECT_EQ(top.Waves()->Slot(2)->Look(), dusk::WaveSlotLook::Current);
  // Slots count from 0 and waves from 1: wave 1 is slot 0, the boss's wave 3 is slot 2, and slot 3
  // is off because there is no fourth wave.
  EXPECT_EQ(top.Waves()->Slot(0)->Look(), dusk::WaveSlotLook::Cleared);
  EXPECT_FALSE(top.Waves()->Slot(3)->gameObject().ActiveSelf());
  // The expected text is built from the live counter, so the test holds no enemy numbers of its
  // own.
  const dusk::KillCountData kills = waves->CurrentKillCountData().Value();
  EXPECT_EQ(top.KillCountText()->DisplayedText(),
            std::to_string(kills.killCount) + "/" + std::to_string(kills.totalEnemyCount));
  EXPECT_FALSE(top.ResetButton()->IsInteractable());  // hunting is over
  EXPECT_EQ(screen->WaveIntro()->LastPlayed(), dusk::WaveIntroKind::Boss);
}

}  // namespace

// The house as the game loads it: nothing bound from outside but the player's deck.
class HouseOwnScreen : public ScreenTest {
 protected:
  HouseOwnScreen() {
    dusk::RegisterStageComponents(engine::ComponentRegistry::Global());
    scene = &engine.CreateScene("House_Test");
    EXPECT_TRUE(engine::LoadSceneContent(*scene, "House_Test"));
    engine.Service<engine::NavMeshService>().BuildForScene(*scene);
    controller = scene->FindObjectOfType<dusk::HousePlayController>(true);
    root = scene->FindObjectOfType<dusk::HouseSceneRoot>(true);
    // No stageUI is given, so the house has to make one, which the test then looks up in the
    // scene.
    root->Bind({.deck = &playedDeck});
  }
  PlayedDeck playedDeck;
  engine::Scene* scene = nullptr;
  dusk::HousePlayController* controller = nullptr;
  dusk::HouseSceneRoot* root = nullptr;
};

TEST_F(HouseOwnScreen, TheHouseMakesItsScreenFromItsTemplateAndDrivesIt) {
  controller->StartHouse({.house = 1, .wave = 1, .isFrontierHouse = true});
  const auto& standIns = root->PlaceholderNames();
  EXPECT_EQ(std::count(standIns.begin(), standIns.end(), "PlaceholderStageUI"), 0);
  dusk::StageUI* screen = scene->FindObjectOfType<dusk::StageUI>(true);
  ASSERT_NE(screen, nullptr);
  EXPECT_EQ(screen->CurrentStateName(), "Deploying");  // house 1 starts with the hand
  Frames(2);
  EXPECT_EQ(screen->Top()->HouseNameText()->DisplayedText(), "HOUSE 1");
  EXPECT_TRUE(screen->HandV2()->gameObject().ActiveInHierarchy());
  EXPECT_FALSE(screen->HandV1()->gameObject().ActiveSelf());  // the game's deck is the new one
  EXPECT_TRUE(screen->DeckPanel() != nullptr);

  // The reset button, offered while the visitors run, resets the wave.
  playedDeck.PlayEveryCard();
  // One call to PlayEveryCard was enough here, as the hand had been dealt by the time the screen
  // stood in Deploying.
  ASSERT_TRUE(FramesUntil([&] { return screen->CurrentStateName() == "Hunting"; }, 2));
  ASSERT_TRUE(screen->Top()->ResetButton()->Click());
  ASSERT_TRUE(FramesUntil([&] { return screen->CurrentStateName() == "Deploying"; }, 5));
  // The reset goes back to the hand of the same wave and does not move on to wave 2.
  EXPECT_EQ(controller->GetCurrent().wave, 1);
}
