// Coins bursting out of killed visitors: how many, where they land, the boss's three bursts,
// and the pool that serves them.
#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <string>

#include "engine/core/log.h"
#include "engine/core/random.h"
#include "engine/resources/resources.h"
#include "stage/visitor/visitor.h"
#include "tests/stage/coin/coin_test_scene.h"

namespace cointest {
namespace {

// One row of the reward table below: the coins value is the number of coins expected on the floor
// for that reward.
struct KillCase {
  const char* name;
  int reward;
  int coins;
};
// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of
// KillCase. Without it a failing case would be printed as raw bytes instead of its name.
void PrintTo(const KillCase& c, std::ostream* os) { *os << c.name; }

class CoinsPerKill : public CoinScene, public ::testing::WithParamInterface<KillCase> {};

// The burst effect is checked in the same body as the coin count, so the rows with 0 coins also
// prove that a kill worth nothing still shows exactly one effect, half a unit above the place of
// the kill.
TEST_P(CoinsPerKill, DropsOneCoinPerTenAndAlwaysShowsTheBurst) {
  const KillCase& c = GetParam();
  const Vec3 at(2, 0, 3);
  Manager().DropCoinsForKill(c.reward, /*isBoss=*/false, at);
  EXPECT_EQ(Manager().Drops().size(), static_cast<size_t>(c.coins));
  ASSERT_EQ(_effects.size(), 1u);
  EXPECT_EQ(_effects[0].effectId, dusk::CoinDropManager::KILL_FX_ID);
  EXPECT_EQ(_effects[0].position, at + Vec3(0, 0.5f, 0));
  EXPECT_EQ(_effects[0].parent, nullptr);
  EXPECT_TRUE(_effects[0].includeSFX);
  for (dusk::CoinDrop* coin : Coins()) EXPECT_TRUE(coin->gameObject().ActiveInHierarchy());
}

// The reward is divided by ten and rounded down: 45 gives 4 and 9 gives 0. A negative reward must
// count as 0 coins as well. The lambda turns each row's name into part of the test name, where
// GoogleTest accepts only letters, digits and underscores, and the names must differ.
INSTANTIATE_TEST_SUITE_P(Rewards, CoinsPerKill,
                         ::testing::Values(KillCase{"ThirtyFive", 35, 3},
                                           KillCase{"FortyFive", 45, 4}, KillCase{"Ten", 10, 1},
                                           KillCase{"Nine", 9, 0}, KillCase{"Nothing", 0, 0},
                                           KillCase{"Negative", -20, 0}),
                         [](const auto& p) { return std::string(p.param.name); });

class CoinDrops : public CoinScene {};

// Through the event a dying visitor publishes, with the game's own visitor templates.
TEST_F(CoinDrops, AKilledVisitorDropsItsCoinsWhereItFell) {
  std::optional<nlohmann::json> j = engine::Resources::LoadJson("Visitors/Visitor_Basic");
  ASSERT_TRUE(j);
  // Setting the reward in the loaded JSON, before the template is built from it, keeps the
  // expected count independent of the content: 35 gives 3 coins whatever the visitor file says.
  for (nlohmann::json& c : (*j)["components"])
    if (c["type"] == "Visitor") c["fields"]["coinReward"] = 35;
  engine::Template t(*j, "test visitor");
  engine::GameObject* obj = engine::Instantiate(t, Vec3(3, 0, -2), engine::QuatIdentity());
  ASSERT_NE(obj, nullptr);
  dusk::Visitor* visitor = obj->GetComponent<dusk::Visitor>();
  ASSERT_NE(visitor, nullptr);
  // The scene builds the manager on first use. It has to exist before the broadcast, or nobody
  // would be listening to the kill.
  Manager();
  dusk::EventBus::Broadcast(dusk::VisitorKilled{.visitor = visitor});
  ASSERT_EQ(Manager().Drops().size(), 3u);
  // No frame has run since the kill, so the coins are still at the point where they burst out.
  for (dusk::CoinDrop* coin : Coins())
    EXPECT_LT(Flat(coin->transform().Position(), Vec3(3, 0, -2)), 0.01f);
  // A manager that has been disposed hears no more kills.
  Manager().Dispose();
  // The empty list after this shows two things: disposing cleared away the 3 coins of the first
  // kill, and the second kill added none.
  dusk::EventBus::Broadcast(dusk::VisitorKilled{.visitor = visitor});
  EXPECT_TRUE(Manager().Drops().empty());
}

TEST_F(CoinDrops, ABossBurstsThreeTimesEachWiderThanTheLast) {
  std::optional<nlohmann::json> j = engine::Resources::LoadJson("Visitors/Visitor_Boss");
  ASSERT_TRUE(j);
  for (nlohmann::json& c : (*j)["components"])
    if (c["type"] == "Visitor") c["fields"]["coinReward"] = 150;
  engine::Template t(*j, "test boss");
  engine::GameObject* obj = engine::Instantiate(t, Vec3(0, 0, 0), engine::QuatIdentity());
  ASSERT_NE(obj, nullptr);
  dusk::Visitor* boss = obj->GetComponent<dusk::Visitor>();
  ASSERT_TRUE(boss && boss->IsBoss());
  Manager();
  dusk::EventBus::Broadcast(dusk::VisitorKilled{.visitor = boss});
  // 150 is worth 15 coins; a boss shows at least 20, in three bursts of 6.
  EXPECT_EQ(Manager().Drops().size(), 6u);
  EXPECT_EQ(_effects.size(), 1u);
  // This is 16 frames of 0.02 s. The exact count of 12 means that the second burst has come by now
  // and the third has not.
  StepSeconds(0.32);
  EXPECT_EQ(Manager().Drops().size(), 12u);
  StepSeconds(0.32);
  EXPECT_EQ(Manager().Drops().size(), 18u);
  EXPECT_EQ(_effects.size(), 3u);
  // The extra second would reveal a fourth burst, and it also gives the last coins time to land
  // before their positions are measured.
  StepSeconds(1.0);
  EXPECT_EQ(Manager().Drops().size(), 18u) << "three bursts only";

  // Every coin lies on the road at the spread distance of its burst's power.
  const std::vector<dusk::CoinDrop*> coins = Coins();
  for (size_t i = 0; i < coins.size(); ++i) {
    // Relies on the manager listing its coins in the order they were dropped. Integer division
    // gives the burst: coins 0 to 5 have power 0.5, 6 to 11 have 1.0 and 12 to 17 have 1.5. The
    // last burst may therefore land between 0.75 and 3 units away.
    const float power = 0.5f * static_cast<float>(i / 6 + 1);
    const float d = Flat(coins[i]->transform().Position(), Vec3(0, 0, 0));
    EXPECT_GE(d, 0.5f * power - 1e-3f) << "coin " << i;
    EXPECT_LE(d, 2.0f * power + 1e-3f) << "coin " << i;
    EXPECT_FALSE(coins[i]->IsFlying());
  }
}

// A reward of 400 is worth 40 coins, above the boss minimum of 20. Three equal bursts of 40 / 3 =
// 13 make 39, the remainder being dropped.
TEST_F(CoinDrops, ABigBossScattersMoreThanTheMinimum) {
  Manager().DropCoinsForKill(400, /*isBoss=*/true, Vec3(1, 0, 1));
  StepSeconds(1.0);
  EXPECT_EQ(Manager().Drops().size(), 39u);
  // The pool of 30 grows rather than leaving coins out.
  EXPECT_EQ(Manager().CreatedCount(), 39u);
}

TEST_F(CoinDrops, ACoinArcsUpAndLandsAtItsOwnHeight) {
  // The landing place is random, so the seed is fixed before the drop to make each run the same.
  engine::Random::InitState(7);
  // The coin starts 0.2 above the road, whose top is at 0. That lets the height check below tell a
  // return to its own height from a landing on the road surface.
  Manager().DropCoin(Vec3(0, 0.2f, 0), 1.0f);
  dusk::CoinDrop* coin = Coins().at(0);
  float highest = 0;
  // 40 frames are 0.8 s, long enough for the flight to end. The height is sampled each frame
  // because the peak lies somewhere in between.
  for (int i = 0; i < 40; ++i) {
    Step();
    highest = std::max(highest, coin->transform().Position().y);
  }
  EXPECT_FALSE(coin->IsFlying());
  // With power 1 the formula gives 5, and the bound asks for half of that.
  EXPECT_GT(highest, 2.5f) << "the arc reaches towards 5 x power squared";
  EXPECT_NEAR(coin->transform().Position().y, 0.2f, 1e-4f);
  const float d = Flat(coin->transform().Position(), Vec3(0));
  EXPECT_GE(d, 0.5f - 1e-3f);
  EXPECT_LE(d, 2.0f + 1e-3f);
}

TEST_F(CoinDrops, CleaningSweepsTheCoinsBackIntoThePool) {
  Manager().DropCoinsForKill(50, false, Vec3(0));
  ASSERT_EQ(Manager().Drops().size(), 5u);
  EXPECT_EQ(Manager().PooledCount(), 25u);
  // The pointers are taken before the sweep because the list is empty after it. They stay usable,
  // as swept coins are switched off and kept in the pool.
  const std::vector<dusk::CoinDrop*> coins = Coins();
  Manager().CleanCoins();
  EXPECT_TRUE(Manager().Drops().empty());
  EXPECT_EQ(Manager().PooledCount(), 30u);
  for (dusk::CoinDrop* coin : coins) EXPECT_FALSE(coin->gameObject().ActiveSelf());
  // The pool hands the same coins out again, looking fresh.
  Manager().DropCoinsForKill(50, false, Vec3(0));
  // Still 30 created, so the second kill was served from the pool without making new coins.
  EXPECT_EQ(Manager().CreatedCount(), 30u);
  for (dusk::CoinDrop* coin : Coins()) EXPECT_EQ(coin->RendererTransform()->LocalScale(), Vec3(1));
}

class CoinDropsOffTheRoad : public CoinScene {
 protected:
  CoinDropsOffTheRoad() : CoinScene(/*withRoad=*/false) {}
};

TEST_F(CoinDropsOffTheRoad, ACoinWithNoRoadAroundStaysClose) {
  // At power 1.5 the usual spread would reach from 0.75 to 3 units. The limit of 1 below thus
  // shows that the fallback for a missing road was used.
  for (int i = 0; i < 20; ++i) Manager().DropCoin(Vec3(5, 0, 5), 1.5f);
  StepSeconds(0.8);
  for (dusk::CoinDrop* coin : Coins())
    EXPECT_LE(Flat(coin->transform().Position(), Vec3(5, 0, 5)), 1.0f + 1e-3f);
}

// Only the road counts as floor: a coin off the road landed there only because no road was
// found around it, and then within a unit of where it burst out.
TEST_F(CoinDropsOffTheRoad, CoinsLandOnTheRoadWhereThereIsSome) {
  engine::GameObject& strip = _engine.CreateObject("RoadStrip");
  strip.SetLayer(engine::kLayerRoad);
  strip.transform().SetPosition(Vec3(2, -0.5f, 0));
  strip.AddComponent<engine::BoxCollider>().SetSize(Vec3(2, 1, 60));  // x from 1 to 3
  // The wall's top is at height 0 like the strip's, and it covers x from -3 to -1, so only the
  // layer tells the two apart. A coin that took it for floor could land at x = -1.5, which breaks
  // the limit of 1 unit for coins off the road.
  engine::GameObject& wall = _engine.CreateObject("Wall");  // floor of another layer
  wall.transform().SetPosition(Vec3(-2, -0.5f, 0));
  wall.AddComponent<engine::BoxCollider>().SetSize(Vec3(2, 1, 60));
  engine::Random::InitState(11);
  for (int i = 0; i < 40; ++i) Manager().DropCoin(Vec3(0, 0, 0), 1.0f);
  StepSeconds(0.8);
  int onRoad = 0;
  for (dusk::CoinDrop* coin : Coins()) {
    const Vec3 p = coin->transform().Position();
    // The physics' ray test is a little generous at a box's edges.
    const bool road = p.x >= 0.85f && p.x <= 3.15f;
    onRoad += road;
    if (!road) {
      EXPECT_LE(Flat(p, Vec3(0)), 1.0f + 1e-3f) << "off the road at " << p.x;
    }
  }
  // Without this bound the test would also pass if every coin took the fallback and stayed close
  // to the start.
  EXPECT_GT(onRoad, 20) << onRoad << " of 40 on the road";
}

// Builds its own engine and chest instead of using the scene, whose manager takes the default coin
// template.
TEST(CoinDropTemplate, AMissingTemplateIsReportedAndKillsStillShowTheirBurst) {
  engine::EngineConfig config;
  engine::Engine e(std::move(config));
  dusk::RegisterStageComponents(engine::ComponentRegistry::Global());
  engine::GameObject& chestObject = e.CreateObject("Chest");
  auto& chest = chestObject.AddComponent<dusk::CoinBoxObject>();
  // The capture has to be in place before the manager looks for its template, or the error would
  // be missed.
  engine::LogCapture log;
  dusk::CoinDropManager manager(chest, "NoSuchCoin");
  manager.Initialize();
  EXPECT_TRUE(log.Contains(engine::LogLevel::Error, "NoSuchCoin"));
  int effects = 0;
  engine::rx::Disposable s =
      dusk::EventBus::GetSubject<dusk::PlayFX>().Subscribe([&](const dusk::PlayFX&) { ++effects; });
  // The reward would be worth 4 coins. None can be made, yet the effect must still be published.
  manager.DropCoinsForKill(40, false, Vec3(0));
  EXPECT_EQ(effects, 1);
  EXPECT_TRUE(manager.Drops().empty());
  bool collected = false;
  // With no coins on the floor the report comes from inside the collecting call, so the
  // subscription has to be made first.
  manager.OnEveryCoinCollected().Subscribe([&] { collected = true; });
  manager.CollectEveryCoin(0, 40);
  EXPECT_TRUE(collected);
  // The callback holds a reference to the local counter while the event bus is reached through
  // static calls, so the subscription is ended before the counter goes out of scope.
  s.Dispose();
}

}  // namespace
}  // namespace cointest
