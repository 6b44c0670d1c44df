// The test house with its seven seizing kinds put on their spots by the test hook: they stand
// placed before the first wave, hunt in every hunting phase and rest between, and a house
// replayed after a failure has them all again, once each.
#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <set>

#include "engine/core/engine.h"
#include "engine/core/log.h"
#include "engine/core/scene.h"
#include "engine/nav/nav_mesh_service.h"
#include "engine/resources/component_registry.h"
#include "engine/resources/template.h"
#include "framework/event_bus.h"
#include "framework/game_events.h"
#include "stage/house_fsm.h"
#include "stage/house_play_controller.h"
#include "stage/house_scene_root.h"
#include "stage/monster/monster.h"
#include "stage/monster/monster_manager.h"
#include "stage/stage_components.h"
#include "stage/testing/test_monster_placer.h"

namespace dusk {
namespace {

class TestHouseMonsters : public ::testing::Test {
 protected:
  TestHouseMonsters() {
    RegisterStageComponents(engine::ComponentRegistry::Global());
    scene = &e.CreateScene("House_Test");
    engine::ContentReport report;
    loaded = engine::LoadSceneContent(*scene, "House_Test", &report);
    e.Service<engine::NavMeshService>().BuildForScene(*scene);
    for (const std::string& w : report.warnings) ADD_FAILURE() << "content warning: " << w;
    controller = scene->FindObjectOfType<HousePlayController>(true);
    root = scene->FindObjectOfType<HouseSceneRoot>(true);
    engine::rx::AddTo(controller->OnHouseEnd().Subscribe([this](HouseEndType t) { ended = t; }),
                      subs);
    engine::rx::AddTo(
        EventBus::GetSubject<LevelStart>().Subscribe([this](const LevelStart&) { ++levelStarts; }),
        subs);
  }

  // The house starts, and the test hook puts its monsters on their spots before the first
  // wave's setup, as no real house would: the house root knows nothing of test hooks.
  void StartHouse(const StageData& stage) {
    controller->StartHouse(stage);
    ASSERT_NE(root->Monsters(), nullptr);
    TestMonsterPlacer* placer = scene->FindObjectOfType<TestMonsterPlacer>(true);
    ASSERT_NE(placer, nullptr);
    placer->Bind(*root->Monsters());
  }

  bool RunUntil(const std::function<bool()>& done, double seconds = 60) {
    const double until = e.Time().time + seconds;
    while (!done() && e.Time().time < until) e.Frame();
    return done();
  }

  std::vector<Monster*> Deployed() {
    std::vector<Monster*> out;
    for (const auto& h : root->Monsters()->GetDeployedMonsters())
      if (Monster* m = h.Get()) out.push_back(m);
    return out;
  }

  bool AllHunting() {
    const std::vector<Monster*> monsters = Deployed();
    return !monsters.empty() && std::all_of(monsters.begin(), monsters.end(),
                                            [](Monster* m) { return m->IsInHunting(); });
  }

  engine::LogCapture log;
  engine::rx::CompositeDisposable subs;
  engine::Engine e;
  engine::Scene* scene = nullptr;
  bool loaded = false;
  HousePlayController* controller = nullptr;
  HouseSceneRoot* root = nullptr;
  std::optional<HouseEndType> ended;
  int levelStarts = 0;
};

TEST_F(TestHouseMonsters, TheSevenKindsHuntInEveryWaveAndRestBetween) {
  ASSERT_TRUE(loaded);
  ASSERT_NO_FATAL_FAILURE(StartHouse(StageData{.house = 1, .wave = 1}));
  std::set<int> kinds;
  for (Monster* m : Deployed()) kinds.insert(m->Id());
  EXPECT_EQ(kinds, (std::set<int>{1101, 1201, 1301, 1401, 1501, 1601, 2501}));

  HouseFSM* fsm = root->Fsm();
  int huntsSeen = 0;
  bool restedBetween = false;
  bool wasHunting = false;
  ASSERT_TRUE(RunUntil([&] {
    const bool hunting = fsm->IsHuntingPhase() && AllHunting();
    if (hunting && !wasHunting) ++huntsSeen;
    if (!fsm->IsHuntingPhase() && huntsSeen > 0 && !ended) {
      const std::vector<Monster*> monsters = Deployed();
      restedBetween = restedBetween || std::all_of(monsters.begin(), monsters.end(),
                                                   [](Monster* m) { return !m->IsInHunting(); });
    }
    wasHunting = hunting;
    return ended.has_value();
  }));
  EXPECT_EQ(*ended, HouseEndType::Clear);
  EXPECT_EQ(huntsSeen, 3);
  EXPECT_TRUE(restedBetween);
  EXPECT_EQ(Deployed().size(), 7u) << "placed once for the whole house";
  EXPECT_EQ(log.Count(engine::LogLevel::Error), 0);
}

TEST_F(TestHouseMonsters, AReplayedHouseHasEveryMonsterAgainOnce) {
  ASSERT_TRUE(loaded);
  engine::GameObject* killZone = scene->Find("HouseRoot/KillZone");
  ASSERT_NE(killZone, nullptr);
  killZone->SetActive(false);  // wave 2 loses the house's last lives
  ASSERT_NO_FATAL_FAILURE(StartHouse(StageData{.house = 5, .wave = 1}));
  ASSERT_TRUE(RunUntil([this] { return levelStarts == 3; }));
  EXPECT_EQ(Deployed().size(), 7u);
  std::set<int> kinds;
  for (Monster* m : Deployed()) kinds.insert(m->Id());
  EXPECT_EQ(kinds.size(), 7u);
  // Leaving the house takes its monsters with it.
  std::vector<engine::Handle<Monster>> handles = root->Monsters()->GetDeployedMonsters();
  e.UnloadScene(*scene);
  e.RunFrames(2);
  for (const auto& h : handles) EXPECT_FALSE(h.IsAlive());
}

}  // namespace
}  // namespace dusk
