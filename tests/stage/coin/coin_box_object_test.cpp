// The chest as the life display: one look per number of lives left, and a physics
// explosion of the look that is lost.
#include <gtest/gtest.h>

#include <cmath>

#include "engine/core/log.h"
#include "engine/core/random.h"
#include "engine/physics/physics_world.h"
#include "engine/core/scene.h"
#include "engine/resources/template.h"
#include "tests/stage/coin/coin_test_scene.h"

namespace cointest {
namespace {

class ChestLives : public CoinScene {
 protected:
  dusk::BrokenChest& Broken(int lives) {
    return *_chest->brokenChestObjects.at(static_cast<size_t>(lives - 1)).Get();
  }
  int ShownLooks() const {
    int n = 0;
    for (const auto& look : _chest->chestObjects) n += look.Get()->ActiveSelf();
    return n;
  }
  int ShownIcons() const {
    int n = 0;
    for (const auto& icon : _chest->lifeImages) n += icon.Get()->ActiveSelf();
    return n;
  }
  int Shakes() const { return _chest->cameraShake.Get()->ImpulseCount(); }
  void ExpectThrownUp(dusk::BrokenChest& broken) {
    for (const auto& part : broken.parts) {
      const Vec3 v = part.Get()->Velocity();
      const float speed = glm::length(v);
      // An impulse of 500 to 1000 on a piece of 100: 5 to 10 units a second, mostly upwards.
      EXPECT_GE(speed, 500.0f / kPieceMass - 0.01f);
      EXPECT_LE(speed, 1000.0f / kPieceMass + 0.01f);
      EXPECT_GT(v.y / speed, 1.3f / std::sqrt(1.0f + 1.3f * 1.3f) - 1e-3f);
    }
  }
};

TEST_F(ChestLives, BrokenChestsWaitHiddenUntilTheirLookIsLost) {
  for (int lives = 1; lives <= 3; ++lives) {
    EXPECT_TRUE(Broken(lives).IsRecorded());
    EXPECT_FALSE(Broken(lives).gameObject().ActiveSelf());
  }
  EXPECT_EQ(_chest->CurrentLife(), -1);
  EXPECT_EQ(_chest->CurrentLook(), nullptr);
  EXPECT_EQ(ShownLooks(), 0) << "no look until the house life sets one";
}

struct LifeCase {
  const char* name;
  std::vector<int> lives;     // SetLife calls in order
  int look;                   // the look shown at the end (lives it stands for), 0 for none
  std::vector<int> exploded;  // broken chests shown, by the lives of their look
  int shakes;
};
void PrintTo(const LifeCase& c, std::ostream* os) { *os << c.name; }

class ChestLifeChanges : public ChestLives, public ::testing::WithParamInterface<LifeCase> {};

TEST_P(ChestLifeChanges, ShowTheLookForTheLivesLeftAndBreakOnlyWhatIsLost) {
  const LifeCase& c = GetParam();
  for (int life : c.lives) _chest->SetLife(life);
  EXPECT_EQ(ShownLooks(), c.look > 0 ? 1 : 0);
  EXPECT_EQ(ShownIcons(), c.lives.back());
  if (c.look > 0) {
    EXPECT_EQ(_chest->CurrentLook(), _chest->chestObjects[static_cast<size_t>(c.look - 1)].Get());
    ASSERT_NE(_chest->CurrentAnimator(), nullptr);
    EXPECT_EQ(&_chest->CurrentAnimator()->gameObject(), _chest->CurrentLook());
  } else {
    EXPECT_EQ(_chest->CurrentAnimator(), nullptr);
  }
  for (int lives = 1; lives <= 3; ++lives) {
    const bool exploded =
        std::find(c.exploded.begin(), c.exploded.end(), lives) != c.exploded.end();
    EXPECT_EQ(Broken(lives).gameObject().ActiveSelf(), exploded) << "broken chest " << lives;
  }
  EXPECT_EQ(Shakes(), c.shakes);
  EXPECT_EQ(SoundCount(kBoxBreakSfx), c.shakes);
}

INSTANTIATE_TEST_SUITE_P(
    Lives, ChestLifeChanges,
    ::testing::Values(LifeCase{"StartOfAHouse", {3}, 3, {}, 0},
                      LifeCase{"LosingTheThirdLife", {3, 2}, 2, {3}, 1},
                      LifeCase{"DownToOne", {3, 2, 1}, 1, {3, 2}, 2},
                      LifeCase{"AllLost", {3, 2, 1, 0}, 0, {3, 2, 1}, 3},
                      LifeCase{"TwoAtOnce", {3, 1}, 1, {3}, 1},
                      LifeCase{"RestoredByAReset", {3, 2, 3}, 3, {3}, 1},
                      LifeCase{"ResetAfterAFailure", {3, 2, 1, 0, 3}, 3, {3, 2, 1}, 3}),
    [](const auto& p) { return std::string(p.param.name); });

TEST_F(ChestLives, ALostLifeThrowsThePiecesOfItsLookApart) {
  _chest->SetLife(3);
  dusk::BrokenChest& broken = Broken(3);
  const Vec3 home = broken.parts[0].Get()->transform().LocalPosition();
  _chest->SetLife(2);
  ExpectThrownUp(broken);
  StepSeconds(0.5);
  EXPECT_GT(glm::length(broken.parts[0].Get()->transform().LocalPosition() - home), 1.0f)
      << "the pieces fly";
  // The same look lost again (after a reset) starts from the chest's shape once more.
  _chest->SetLife(3);
  _chest->SetLife(2);
  EXPECT_LT(glm::length(broken.parts[0].Get()->transform().LocalPosition() - home), 1e-4f);
  ExpectThrownUp(broken);
}

// Pieces that land stay where they lie; pieces thrown clear of the house fall only so far
// before they are put away, and come back whole with the next explosion.
TEST_F(ChestLives, PiecesThrownClearOfTheHouseArePutAwayBelowIt) {
  for (const bool floor : {true, false}) {
    SCOPED_TRACE(floor ? "landing on the floor" : "nothing under the chest");
    _engine.ActiveScene().Find("Road")->SetActive(floor);
    _chest->SetLife(3);
    dusk::BrokenChest& broken = Broken(3);
    _chest->SetLife(2);
    StepSeconds(6);
    for (const auto& part : broken.parts)
      EXPECT_EQ(part.Get()->gameObject().ActiveSelf(), floor) << part.Get()->gameObject().Name();
    if (!floor) {
      EXPECT_LT(broken.parts[0].Get()->transform().Position().y,
                -dusk::BrokenChest::LOST_DEPTH + 1.0f)
          << "out of sight first";
    }
    _chest->SetLife(3);
    _chest->SetLife(2);
    for (const auto& part : broken.parts) EXPECT_TRUE(part.Get()->gameObject().ActiveSelf());
    ExpectThrownUp(broken);
  }
}

TEST_F(ChestLives, TheLidFollowsOpenAndClose) {
  _chest->SetLife(2);
  _chest->OpenChest();
  EXPECT_TRUE(_chest->CurrentAnimator()->GetBool("isOpen"));
  EXPECT_EQ(SoundCount(kBoxOpenSfx), 1);
  _chest->CloseChest();
  EXPECT_FALSE(_chest->CurrentAnimator()->GetBool("isOpen"));
}

TEST_F(ChestLives, AChestMissingAPieceOfContentIsReportedNotFatal) {
  _chest->brokenChestObjects.clear();
  _chest->chestObjects.pop_back();
  engine::LogCapture log;
  _chest->SetLife(3);
  _chest->SetLife(2);
  EXPECT_TRUE(log.Contains(engine::LogLevel::Warning, "no look for 3 lives"));
  EXPECT_TRUE(log.Contains(engine::LogLevel::Warning, "no broken chest"));
  EXPECT_EQ(Shakes(), 1);
}

// The chest the test house is authored with.
TEST(HouseTestChest, TheTestHouseHasAWorkingChestNearItsExit) {
  engine::Engine e;
  dusk::RegisterStageComponents(engine::ComponentRegistry::Global());
  engine::Scene& scene = e.CreateScene("House_Test");
  engine::ContentReport report;
  ASSERT_TRUE(engine::LoadSceneContent(scene, "House_Test", &report));
  for (const std::string& w : report.warnings) ADD_FAILURE() << "content warning: " << w;
  auto* chest = scene.FindObjectOfType<dusk::CoinBoxObject>(true);
  ASSERT_NE(chest, nullptr);
  ASSERT_EQ(chest->chestObjects.size(), 3u);
  ASSERT_EQ(chest->brokenChestObjects.size(), 3u);
  ASSERT_EQ(chest->lifeImages.size(), 3u);
  EXPECT_NE(chest->cameraShake.Get(), nullptr);
  chest->SetLife(3);
  ASSERT_NE(chest->CurrentAnimator(), nullptr);
  EXPECT_TRUE(chest->CurrentAnimator()->HasParameter("isOpen"));
  dusk::BrokenChest* broken = chest->brokenChestObjects[2].Get();
  ASSERT_NE(broken, nullptr);
  EXPECT_FALSE(broken->gameObject().ActiveSelf());
  chest->SetLife(2);
  EXPECT_TRUE(broken->gameObject().ActiveSelf());
  ASSERT_FALSE(broken->parts.empty());
  for (const auto& part : broken->parts) EXPECT_GT(part.Get()->Velocity().y, 0.0f);
  const Vec3 exit = scene.Find("HouseRoot/Exit")->transform().Position();
  EXPECT_LT(glm::length(chest->transform().Position() - exit), 5.0f);
}

// The floors of the test house are road, so coins scatter over them, never past the walls.
TEST(HouseTestChest, CoinsInTheTestHouseLandOnItsRoad) {
  engine::Engine e;
  dusk::RegisterStageComponents(engine::ComponentRegistry::Global());
  engine::Scene& scene = e.CreateScene("House_Test");
  ASSERT_TRUE(engine::LoadSceneContent(scene, "House_Test"));
  auto* chest = scene.FindObjectOfType<dusk::CoinBoxObject>(true);
  ASSERT_NE(chest, nullptr);
  dusk::CoinDropManager coins(*chest);
  coins.Initialize();
  engine::Random::InitState(3);
  // In the middle of each room and of the corridor, where most of the road is near.
  for (const Vec3& at : {Vec3(1, 0, 0), Vec3(6, 0, 0), Vec3(11, 0, 0)})
    coins.DropCoinsForKill(100, /*isBoss=*/false, at);
  e.RunSeconds(1.0);
  ASSERT_EQ(coins.Drops().size(), 30u);
  engine::PhysicsWorld& physics = e.Service<engine::PhysicsWorld>();
  const engine::LayerMask road = engine::LayerMask::GetMask({"Road"});
  for (const auto& h : coins.Drops()) {
    const Vec3 p = h.Get()->transform().Position();
    EXPECT_TRUE(physics.Raycast(p + Vec3(0, 0.5f, 0), Vec3(0, -1, 0), 1.0f, road, nullptr))
        << "a coin at (" << p.x << ", " << p.z << ") lies off the road";
  }
}

}  // namespace
}  // namespace cointest
