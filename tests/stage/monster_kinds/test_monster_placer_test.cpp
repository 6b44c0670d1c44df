// The test hook that puts monsters on a test house's spots: each spot gets its kind and merge
// level where it stands, the placed monsters hunt real visitors with the house's phases, and
// a spot emptied by a reset is filled again when the next wave starts.
#include <gtest/gtest.h>

#include "framework/event_bus.h"
#include "framework/game_events.h"
#include "kind_test_scene.h"
#include "stage/testing/test_monster_placer.h"

using namespace kindtest;
using dusk::Monster;
using dusk::TestMonsterPlacer;
using dusk::TestMonsterSpot;

namespace {

class TestMonsterPlacerTest : public KindScene {
 protected:
  TestMonsterPlacerTest() {
    _placer = &_engine.CreateObject("TestMonsters").AddComponent<TestMonsterPlacer>();
  }

  TestMonsterSpot& Spot(const char* name, int id, int level, const Vec3& at, float yaw = 0) {
    engine::GameObject& o = _engine.CreateObject(name);
    o.transform().SetParent(&_placer->transform(), false);
    o.transform().SetPositionAndRotation(at, glm::angleAxis(glm::radians(yaw), Vec3(0, 1, 0)));
    auto& spot = o.AddComponent<TestMonsterSpot>();
    spot.SetMonster(id, level);
    return spot;
  }

  TestMonsterPlacer* _placer = nullptr;
};

TEST_F(TestMonsterPlacerTest, EachSpotGetsItsKindAndLevelWhereItStands) {
  TestMonsterSpot& bed = Spot("Bed", BED, 1, Vec3(-6, 0, -10));
  TestMonsterSpot& ring = Spot("Ring", RING, 3, Vec3(6, 1.5f, -10), 180);
  TestMonsterSpot& missing = Spot("Nothing", 4242, 1, Vec3(0, 0, -10));
  _placer->Bind(_manager);
  ASSERT_NE(bed.Placed(), nullptr);
  ASSERT_NE(ring.Placed(), nullptr);
  EXPECT_EQ(missing.Placed(), nullptr) << "an unknown kind leaves its spot empty";
  EXPECT_EQ(bed.Placed()->Id(), BED);
  EXPECT_EQ(ring.Placed()->Level(), 3);
  EXPECT_EQ(ring.Placed()->transform().Position(), Vec3(6, 1.5f, -10));
  EXPECT_LT(ring.Placed()->transform().Forward().z, -0.99f) << "faces where its spot faces";
  EXPECT_EQ(_manager.GetDeployedMonsters().size(), 2u);
  Step();
  EXPECT_TRUE(bed.Placed()->IsInIdle()) << "placed, waiting for the hunt";
  _manager.StartHunting();
  Step();
  EXPECT_TRUE(bed.Placed()->IsInHunting());
}

TEST_F(TestMonsterPlacerTest, APlacedMonsterKillsARealVisitorAndComesBackAfterAReset) {
  TestMonsterSpot& bed = Spot("Bed", BED, 1, Vec3(0, 0, -10));
  _placer->Bind(_manager);
  Step();
  _phase.hunting = true;
  _manager.StartHunting();
  dusk::Visitor& v = StandingVisitor(Vec3(0, 0, -8));
  ASSERT_TRUE(StepUntil([&] { return WasKilled(v); }, 300));

  // A failed wave resets the house: the monsters go, and the next wave's start brings them
  // back, once each.
  _manager.ResetMonsters();
  Step();
  EXPECT_EQ(bed.Placed(), nullptr);
  dusk::EventBus::Broadcast(dusk::LevelStart{.house = 1, .wave = 1});
  ASSERT_NE(bed.Placed(), nullptr);
  dusk::EventBus::Broadcast(dusk::LevelStart{.house = 1, .wave = 1});
  EXPECT_EQ(_manager.GetDeployedMonsters().size(), 1u);

  // Unbound (the house ends), it places nothing more.
  _placer->Unbind();
  _manager.ResetMonsters();
  Step();
  dusk::EventBus::Broadcast(dusk::LevelStart{.house = 1, .wave = 2});
  EXPECT_EQ(bed.Placed(), nullptr);
}

}  // namespace
