// The test house under resources/, composed by its real root with the real wave manager,
// exit and visitors made from their templates, played headless from StartHouse to the end of
// the house; kill zones (a test hook) stand in for the monsters.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "cards/dragpoint/drag_point_manager.h"
#include "cards/info/monster_info_provider.h"
#include "engine/core/engine.h"
#include "engine/core/log.h"
#include "engine/core/scene.h"
#include "engine/nav/nav_mesh_service.h"
#include "engine/resources/component_registry.h"
#include "engine/resources/template.h"
#include "framework/event_bus.h"
#include "framework/game_events.h"
#include "stage/environment/exit_door.h"
#include "stage/environment/light_controller.h"
#include "stage/house_fsm.h"
#include "stage/house_life.h"
#include "stage/house_play_controller.h"
#include "stage/house_scene_root.h"
#include "stage/monster/attack_types.h"
#include "stage/placeholders/placeholders.h"
#include "stage/stage_components.h"
#include "stage/testing/test_monster_placer.h"
#include "stage/testing/test_visitor_killer.h"
#include "stage/ui/monster_card_ui_data.h"

namespace dusk {
namespace {

class TestHouseScene : public ::testing::Test {
 protected:
  TestHouseScene() {
    RegisterStageComponents(engine::ComponentRegistry::Global());
    scene = &e.CreateScene("House_Test");
    engine::ContentReport report;
    loaded = engine::LoadSceneContent(*scene, "House_Test", &report);
    // As the house loader does: the floors become a navigation mesh before the house starts.
    e.Service<engine::NavMeshService>().BuildForScene(*scene);
    for (const std::string& w : report.warnings) ADD_FAILURE() << "content warning: " << w;
    controller = scene->FindObjectOfType<HousePlayController>(true);
    root = scene->FindObjectOfType<HouseSceneRoot>(true);
    // These tests play the house, not its results: a house clear ends it, as the game's
    // stand-in for the results does.
    monsterInfo.Initialize();
    cardData = &e.CreateObject("CardData").AddComponent<MonsterCardUIDataProvider>();
    cardData->Initialize(&monsterInfo);
    if (root)
      root->Bind(
          HouseSceneRoot::Bindings{.cardData = cardData, .houseClearController = &houseClear});
    scene->FindObjectsOfType(killers, true);
    // These tests follow the routes and their kill zones: the test house's own monsters would
    // take the visitors first.
    if (TestMonsterPlacer* placer = scene->FindObjectOfType<TestMonsterPlacer>(true))
      e.DestroyImmediate(placer->gameObject());
    if (controller)
      engine::rx::AddTo(controller->OnHouseEnd().Subscribe([this](HouseEndType t) { ended = t; }),
                        subs);
    engine::rx::AddTo(EventBus::GetSubject<LevelStart>().Subscribe(
                          [this](const LevelStart& l) { levelStarts.push_back(l.wave); }),
                      subs);
    engine::rx::AddTo(EventBus::GetSubject<HuntingPhaseEnd>().Subscribe(
                          [this](const HuntingPhaseEnd&) { ++huntingEnds; }),
                      subs);
  }

  std::vector<std::string> PhaseChanges() const {
    std::vector<std::string> out;
    for (const engine::LogLine& line : log.Lines())
      if (line.level == engine::LogLevel::Info && line.text.rfind("[House] ", 0) == 0)
        out.push_back(line.text.substr(8));
    return out;
  }

  bool RunUntil(const std::function<bool()>& done, double seconds = 60) {
    const double until = e.Time().time + seconds;
    while (!done() && e.Time().time < until) e.Frame();
    return done();
  }

  engine::LogCapture log;
  engine::rx::CompositeDisposable subs;
  PlaceholderHouseClearController houseClear;  // outlives the engine's scenes
  MonsterInfoProvider monsterInfo;
  engine::Engine e;
  MonsterCardUIDataProvider* cardData = nullptr;
  engine::Scene* scene = nullptr;
  bool loaded = false;
  HousePlayController* controller = nullptr;
  HouseSceneRoot* root = nullptr;
  std::vector<TestVisitorKiller*> killers;
  int Kills() const {
    int n = 0;
    for (const TestVisitorKiller* k : killers) n += k->KillCount();
    return n;
  }
  int Kills(MonsterAttackType type) const {
    int n = 0;
    for (const TestVisitorKiller* k : killers) n += k->KillCount(type);
    return n;
  }
  void SetKillZonesActive(bool active) {
    for (TestVisitorKiller* k : killers) k->gameObject().SetActive(active);
  }
  std::optional<HouseEndType> ended;
  std::vector<int> levelStarts;
  int huntingEnds = 0;
};

TEST_F(TestHouseScene, PlaysItsThreeWavesToTheHouseClear) {
  ASSERT_TRUE(loaded);
  ASSERT_TRUE(controller && root);
  ASSERT_EQ(killers.size(), 2u) << "the corridor's kill zone and the portal exit's";
  controller->StartHouse(StageData{.house = 1, .wave = 1});
  ASSERT_TRUE(root->IsStarted());
  ASSERT_TRUE(RunUntil([this] { return ended.has_value(); }));
  EXPECT_EQ(*ended, HouseEndType::Clear);

  const std::vector<std::string> expected = {
      "Start -> HouseStart",    "HouseStart -> Setup",    "Setup -> Deployment",
      "Deployment -> Hunting",  "Hunting -> WaveCleared", "WaveCleared -> Setup",
      "Setup -> Deployment",    "Deployment -> Hunting",  "Hunting -> WaveCleared",
      "WaveCleared -> Setup",   "Setup -> Deployment",    "Deployment -> Hunting",
      "Hunting -> HouseCleared"};
  EXPECT_EQ(PhaseChanges(), expected);
  EXPECT_EQ(levelStarts, (std::vector<int>{1, 2, 3}));
  // Wave 1's gate doubled its east-room visitor and both got out; every other visitor met a
  // kill zone: the corridor's, or the one at the portal exit. Wave 2's splitter died in the
  // corridor and its two children, tossed out, ran on into a kill zone too (only a running
  // visitor can be killed).
  EXPECT_EQ(root->Life()->Life(), 1);
  EXPECT_EQ(Kills(), 10);
  for (MonsterAttackType type :
       {MonsterAttackType::Hit, MonsterAttackType::Abduct, MonsterAttackType::Burn,
        MonsterAttackType::Stab, MonsterAttackType::Cut})
    EXPECT_GE(Kills(type), 1) << "attack type " << static_cast<int>(type);
  EXPECT_EQ(controller->GetCurrent().wave, 3);
  EXPECT_EQ(controller->GetCurrent().bossWave, 3);
  std::vector<ExitDoor*> doors;
  scene->FindObjectsOfType(doors);
  ASSERT_EQ(doors.size(), 2u);
  for (ExitDoor* door : doors) EXPECT_EQ(door->Animator().lastTrigger, "close");
  EXPECT_EQ(log.Count(engine::LogLevel::Error), 0);
  EXPECT_EQ(log.Count(engine::LogLevel::Warning), 0);
  for (const engine::LogLine& line : log.Lines())
    if (line.level >= engine::LogLevel::Warning) ADD_FAILURE() << line.text;
}

TEST_F(TestHouseScene, LosingWaveTwoReplaysTheHouseFromWaveOne) {
  ASSERT_TRUE(loaded);
  ASSERT_FALSE(killers.empty());
  controller->StartHouse(StageData{.house = 5, .wave = 1});
  ASSERT_TRUE(RunUntil([this] { return levelStarts.size() == 2; }));
  SetKillZonesActive(false);  // wave 2's three visitors all get out after wave 1's two
  ASSERT_TRUE(RunUntil([this] { return levelStarts.size() == 3; }));
  EXPECT_EQ(levelStarts, (std::vector<int>{1, 2, 1}));
  EXPECT_EQ(root->Life()->Life(), HouseLife::LIFE_MAX);
  const std::vector<std::string> changes = PhaseChanges();
  ASSERT_GE(changes.size(), 3u);
  EXPECT_EQ(std::vector<std::string>(changes.end() - 3, changes.end()),
            (std::vector<std::string>{"Hunting -> Failed", "Failed -> ResetStage",
                                      "ResetStage -> Setup"}));

  SetKillZonesActive(true);
  ASSERT_TRUE(RunUntil([this] { return ended.has_value(); }));
  EXPECT_EQ(*ended, HouseEndType::Clear);
  EXPECT_EQ(root->Life()->Life(), 1);
}

TEST_F(TestHouseScene, UnloadingDuringHuntingEndsTheHuntingOnce) {
  ASSERT_TRUE(loaded);
  controller->StartHouse(StageData{.house = 2, .wave = 1});
  HouseFSM* fsm = root->Fsm();
  ASSERT_NE(fsm, nullptr);
  ASSERT_TRUE(RunUntil([fsm] { return fsm->IsHuntingPhase(); }));
  e.UnloadScene(*scene);
  e.RunFrames(3);
  EXPECT_EQ(huntingEnds, 1);
  EXPECT_FALSE(ended.has_value()) << "leaving the scene is not an end of the house";
  e.RunSeconds(3);  // nothing of the house is left to call
}

TEST_F(TestHouseScene, TheWavesAreInitialisedFirstAndThePlayControllerLast) {
  ASSERT_TRUE(loaded);
  EXPECT_TRUE(root->InitializationOrder().empty()) << "nothing starts before StartHouse";
  controller->StartHouse(StageData{.house = 1, .wave = 1});
  const std::vector<std::string>& order = root->InitializationOrder();
  ASSERT_GE(order.size(), 3u);
  EXPECT_EQ(order.front(), "WaveManager");
  EXPECT_EQ(order.back(), "HousePlayController");
  // The house's life is ready before the machine that takes it starts.
  EXPECT_LT(std::find(order.begin(), order.end(), "HouseLife") - order.begin(),
            static_cast<std::ptrdiff_t>(order.size()) - 1);
}

TEST_F(TestHouseScene, SecondStartIsRefused) {
  ASSERT_TRUE(loaded);
  controller->StartHouse(StageData{.house = 1, .wave = 1});
  root->StartRoot();
  EXPECT_TRUE(log.Contains(engine::LogLevel::Warning, "refused"));
  e.RunFrames(5);
  EXPECT_EQ(levelStarts, (std::vector<int>{1}));
}

TEST_F(TestHouseScene, TheHousesOwnSlotsOpenByWaveAndShowOnlyForDeployment) {
  ASSERT_TRUE(loaded);
  DragPointManager* slots = scene->FindObjectOfType<DragPointManager>(true);
  ASSERT_NE(slots, nullptr);
  const std::vector<DragPointGroup*>& groups = slots->DragPointGroups();
  ASSERT_EQ(groups.size(), 3u);
  auto openGroups = [&] {
    int open = 0;
    for (DragPointGroup* g : groups) open += g->IsActivated() ? 1 : 0;
    return open;
  };
  auto markersShown = [&] {
    int shown = 0;
    for (DragPointGroup* g : groups)
      for (DragPoint* p : g->DragPoints()) shown += g->IsActivated() && p->IsMarkerShown() ? 1 : 0;
    return shown;
  };
  // Deployment shows the free slots of the open groups; hunting hides them all.
  std::vector<int> shownWhileHunting;
  engine::rx::AddTo(
      EventBus::GetSubject<HuntingPhaseStart>().Subscribe(
          [&](const HuntingPhaseStart&) { shownWhileHunting.push_back(markersShown()); }),
      subs);
  controller->StartHouse(StageData{.house = 1, .wave = 1});
  const std::vector<std::string>& standIns = root->PlaceholderNames();
  EXPECT_EQ(std::count(standIns.begin(), standIns.end(), "PlaceholderDragPointManager"), 0);
  HouseFSM* fsm = root->Fsm();
  ASSERT_NE(fsm, nullptr);
  // Per wave, the groups open and the most markers seen before its hunting.
  std::vector<std::pair<int, int>> deployments(3, {0, 0});
  ASSERT_TRUE(RunUntil([&] {
    const int wave = controller->GetCurrent().wave;
    if (!fsm->IsHuntingPhase() && wave >= 1 && wave <= 3) {
      std::pair<int, int>& d = deployments[static_cast<size_t>(wave - 1)];
      d.first = std::max(d.first, openGroups());
      d.second = std::max(d.second, markersShown());
    }
    return ended.has_value();
  }));

  int slotsUpTo[3] = {0, 0, 0};
  for (size_t g = 0; g < groups.size(); ++g)
    for (size_t upTo = g; upTo < 3; ++upTo)
      slotsUpTo[upTo] += static_cast<int>(groups[g]->DragPoints().size());
  for (int wave = 1; wave <= 3; ++wave) {
    EXPECT_EQ(deployments[static_cast<size_t>(wave - 1)].first, wave) << "wave " << wave;
    EXPECT_EQ(deployments[static_cast<size_t>(wave - 1)].second, slotsUpTo[wave - 1])
        << "wave " << wave;
  }
  EXPECT_EQ(shownWhileHunting, (std::vector<int>{0, 0, 0}));
}

// A speed buff handed to the root before it starts takes the place of the stand-in.
class CountingSpeedBuff final : public IGameSpeedBuffController {
 public:
  int activations = 0;
  int deactivations = 0;
  void Activate() override { ++activations; }
  void Deactivate() override { ++deactivations; }
};

TEST_F(TestHouseScene, BoundCollaboratorsReplaceTheirStandIns) {
  ASSERT_TRUE(loaded);
  CountingSpeedBuff buff;
  root->Bind(HouseSceneRoot::Bindings{
      .cardData = cardData, .houseClearController = &houseClear, .speedBuff = &buff});
  controller->StartHouse(StageData{.house = 2, .wave = 1});
  const std::vector<std::string>& standIns = root->PlaceholderNames();
  EXPECT_EQ(std::count(standIns.begin(), standIns.end(), "PlaceholderGameSpeedBuff"), 0);
  EXPECT_EQ(std::count(standIns.begin(), standIns.end(), "PlaceholderMonsterDeck"), 1);
  ASSERT_TRUE(RunUntil([this] { return ended.has_value(); }));
  EXPECT_EQ(buff.activations, 3);
  EXPECT_EQ(buff.deactivations, 3);
  // The scene goes before the buff: nothing may call it after this point.
  e.UnloadScene(*scene);
  e.Frame();
}

}  // namespace
}  // namespace dusk
