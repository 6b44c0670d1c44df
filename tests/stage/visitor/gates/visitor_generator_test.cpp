// The visitor generator: a visitor from a template at every interval, running to the exit
// point, a killed one cleared away five seconds later.
#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "engine/resources/resources.h"
#include "engine/resources/template.h"
#include "stage/monster/attack_types.h"
#include "stage/visitor/gates/visitor_generator.h"
#include "stage/visitor/visitor_path_fixture.h"

namespace {

using dusk::Visitor;
using dusk::VisitorGenerator;
using engine::Vec3;

// A resource folder of its own holding the generator's visitor template: a visitor that
// carries its own path drawer, as a template cannot name a drawer of the house.
class GeneratorTest : public ::testing::Test {
 protected:
  void SetUp() override {
    previousRoot = engine::Resources::Root();
    root = std::filesystem::temp_directory_path() /
           ("dusk_generator_test_" + std::to_string(::getpid()));
    std::filesystem::create_directories(root / "Visitors");
    pathtest::VisitorDef def;
    def.name = "Walker";
    def.drawer = "walkerRoute";
    nlohmann::json walker = pathtest::VisitorJson(def);
    walker["children"] = {pathtest::Drawer("walkerRoute", Vec3(0, 0, 0), {Vec3(20, 0, 5)})};
    std::ofstream(root / "Visitors" / "Walker.json") << walker.dump(2);
    engine::Resources::SetRoot(root.string());
    engine::Templates::ClearCache();
  }
  void TearDown() override {
    world.reset();
    engine::Resources::SetRoot(previousRoot);
    engine::Templates::ClearCache();
    std::filesystem::remove_all(root);
  }

  void Build(float cooltime) {
    world = std::make_unique<pathtest::PathWorld>();
    world->Load(nlohmann::json::array(
        {pathtest::Floor("Floor", 0, 40, 0, 10),
         {{"name", "ExitPoint"}, {"id", "exitPoint"}, {"transform", {{"position", {38, 0, 5}}}}},
         {{"name", "Generator"},
          {"transform", {{"position", {2, 0, 5}}}},
          {"components",
           {{{"type", "VisitorGenerator"},
             {"fields",
              {{"visitorOriginal", {{"template", "Visitors/Walker"}}},
               {"exitPoint", {{"ref", "exitPoint"}}},
               {"cooltime", cooltime}}}}}}}}));
    world->StartRunningSystem();
    generator = world->Find<VisitorGenerator>("Generator");
  }
  std::vector<Visitor*> Walkers() const {
    std::vector<Visitor*> out;
    for (engine::Transform* t : world->scene->RootObjects())
      if (auto* v = t->gameObject().GetComponent<Visitor>())
        if (!t->gameObject().IsDestroying()) out.push_back(v);
    return out;
  }

  std::string previousRoot;
  std::filesystem::path root;
  std::unique_ptr<pathtest::PathWorld> world;
  VisitorGenerator* generator = nullptr;
};

TEST_F(GeneratorTest, SendsAVisitorEveryIntervalThatRunsToTheExitPoint) {
  Build(0.5f);
  ASSERT_NE(generator, nullptr);
  world->engine.RunSeconds(2.2);
  // One at once, then one every interval plus the two frames each visitor is prepared in:
  // near 0, 0.53, 1.07, 1.6 and 2.13 seconds.
  EXPECT_EQ(generator->GeneratedCount(), 5);
  const std::vector<Visitor*> walkers = Walkers();
  ASSERT_EQ(walkers.size(), 5u);
  EXPECT_TRUE(walkers.front()->IsInRunningState());
  EXPECT_GT(walkers.front()->transform().Position().x, 4.0f);

  world->StepUntil([&] { return !walkers.front()->IsInRunningState(); }, 800);
  EXPECT_NEAR(walkers.front()->transform().Position().x, 38, 0.6f);
}

TEST_F(GeneratorTest, AKilledVisitorIsClearedAwayFiveSecondsLater) {
  Build(100);
  world->StepUntil([&] { return !Walkers().empty() && Walkers().front()->IsInRunningState(); },
                   200);
  std::vector<Visitor*> walkers = Walkers();
  ASSERT_EQ(walkers.size(), 1u);
  engine::Handle<engine::GameObject> body = walkers.front()->gameObject().GetHandle();
  ASSERT_TRUE(walkers.front()->TakeAttack(
      dusk::AttackData(nullptr, 100, dusk::MonsterAttackType::Stab, 3)));
  world->StepPhysics();  // the machine enters Dead: the kill is told
  world->engine.RunSeconds(4.8);
  EXPECT_TRUE(body.IsAlive());
  world->engine.RunSeconds(0.4);
  EXPECT_FALSE(body.IsAlive());
}

TEST_F(GeneratorTest, WithoutATemplateItSendsNobodyAndSaysSo) {
  engine::LogCapture log;
  world = std::make_unique<pathtest::PathWorld>();
  world->Load(nlohmann::json::array(
      {{{"name", "Generator"}, {"components", {{{"type", "VisitorGenerator"}}}}}}));
  world->engine.RunSeconds(3);
  EXPECT_TRUE(Walkers().empty());
  EXPECT_TRUE(log.Contains(engine::LogLevel::Error, "no visitor template"));
}

}  // namespace
