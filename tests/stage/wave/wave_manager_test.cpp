// The wave manager on small houses built in code: copies per attempt, kill and arrival
// counting, boss waves, wave-clear coins, casualties, added visitors and infinite mode.
#include <gtest/gtest.h>

#include <string>

#include "engine/routine/routine_runner.h"
#include "wave_test_scene.h"

using namespace wavetest;
using dusk::KillCountData;
using dusk::VisitorPlaceholder;

namespace {

// Plays attempts at waves in small houses built by TestHouse and checks what the wave manager
// counts, pays and reports. LoadWave makes an active copy of a sleeping template wave, and
// StartWave sets its visitors running. Tests then call Kill on a visitor or pass it through the
// exit with ArriveNow, and read the manager's totals. Counter objects, subscribed before the wave
// is loaded, tally its events. Loading again replaces the copy, and an infinite wave keeps adding
// copies by a routine.
TEST(WaveManagerContent, TestHouseLoadsWithoutProblems) {
  TestHouse house({.waves = {Plain(2), Plain(3)}});
  EXPECT_TRUE(house.report.Ok()) << (house.report.errors.empty() ? "" : house.report.errors[0]);
  ASSERT_NE(house.manager, nullptr);
  ASSERT_NE(house.exit, nullptr);
  EXPECT_EQ(house.manager->GetWaveMax(), 2);
  // The templates are asleep: nobody plays them.
  for (const auto& data : house.manager->Waves())
    EXPECT_FALSE(data.wave->gameObject().ActiveSelf());
}

// Ten visitors, seven killed and three out, in different orders: the wave is over exactly at
// the tenth event, whichever kind it is.
TEST(WaveManagerCounting, TenVisitorsFinishAtTheLastOfTenEvents) {
  // Each order holds seven kills and three arrivals. The first ends with an arrival and the others
  // with a kill, so both kinds of event get to close the wave.
  const std::vector<std::string> orders = {"KKKKKKKAAA", "AAAKKKKKKK", "KAKAKAKKKK", "KKKKKKAAAK"};
  for (const std::string& order : orders) {
    SCOPED_TRACE(order);
    TestHouse house({.waves = {Plain(10, 2)}});
    Counter finished(house.manager->OnWaveAllFinished());
    Counter reached(house.manager->OnEnemyReachEnd());
    house.manager->LoadWave(1);
    house.manager->StartWave();
    std::vector<VisitorPlaceholder*> visitors = house.Visitors();
    ASSERT_EQ(visitors.size(), 10u);
    int kills = 0, arrivals = 0;
    for (size_t i = 0; i < order.size(); ++i) {
      // Checked before each event, so a wave that ended at event 9 is caught when event 10 comes
      // up.
      EXPECT_EQ(finished.count, 0) << "over too early, before event " << i + 1;
      if (order[i] == 'K') {
        ASSERT_TRUE(visitors[i]->Kill());
        ++kills;
      } else {
        house.ArriveNow(*visitors[i]);
        ++arrivals;
        EXPECT_TRUE(visitors[i]->HasArrived());
      }
      // Arrivals leave the kill count alone and the total stays at ten: after K, A, K the data
      // reads {2, 10} and one visitor has reached the end.
      EXPECT_EQ(house.manager->CurrentKillCountData().Value(), (KillCountData{kills, 10}));
      EXPECT_EQ(reached.count, arrivals);
    }
    EXPECT_EQ(finished.count, 1);
    EXPECT_EQ(house.manager->GetCasualty(), 7);
    EXPECT_EQ(house.manager->ArrivedEnemyCount(), 3);
    // Nothing more happens after the end, even if the frames go on.
    house.engine.RunFrames(10);
    EXPECT_EQ(finished.count, 1);
    EXPECT_EQ(reached.count, 3);
  }
}

TEST(WaveManagerCounting, SplitterReachingTheExitCountsForItselfAndItsChildren) {
  struct Case {
    int others;
    bool overAfterSplitter;
  };
  for (const Case& c : {Case{0, true}, Case{2, false}}) {
    SCOPED_TRACE(c.others);
    WaveDef wave = Plain(c.others);
    VisitorDef splitter;
    // The splitter stands for three, itself and its two hidden children, so its arrival has to
    // settle all three at once.
    splitter.enemyCount = 3;
    splitter.hiddenChildren = 2;
    // It goes in front, because the test picks it out below as the first of the current enemies.
    wave.visitors.insert(wave.visitors.begin(), splitter);
    TestHouse house({.waves = {wave}});
    Counter finished(house.manager->OnWaveAllFinished());
    Counter reached(house.manager->OnEnemyReachEnd());
    house.manager->LoadWave(1);
    house.manager->StartWave();
    // The hidden children are visitors of the wave too.
    EXPECT_EQ(house.manager->CurrentKillCountData().Value().totalEnemyCount, 3 + c.others);
    auto* first = dynamic_cast<VisitorPlaceholder*>(house.manager->CurrentEnemies()[0]);
    ASSERT_NE(first, nullptr);
    ASSERT_EQ(first->EnemyCount(), 3);
    house.ArriveNow(*first);
    EXPECT_EQ(reached.count, 1);  // one life, whatever it stands for
    EXPECT_EQ(house.manager->ArrivedEnemyCount(), 3);
    // With no others, 3 of 3 are accounted for and the wave is over. With two others it is 3 of 5,
    // and the wave goes on.
    EXPECT_EQ(finished.count, c.overAfterSplitter ? 1 : 0);
    // The hidden children are passed over, since the splitter's arrival already counted them. With
    // no others this loop kills nobody, and the single finish from before must still stand.
    for (VisitorPlaceholder* v : house.Visitors())
      if (v != first && v->gameObject().ActiveInHierarchy()) v->Kill();
    EXPECT_EQ(finished.count, 1);
  }
}

TEST(WaveManagerCoins, LearningHousesPayTheWholeWaveLaterHousesOnlyTheKilled) {
  struct Case {
    int house;
    int expected;
  };
  // Rewards 3, 5 and 7; the first is killed, the second escapes, the third is killed.
  for (const Case& c : {Case{1, 15}, Case{4, 15}, Case{5, 10}, Case{12, 10}}) {
    SCOPED_TRACE(c.house);
    WaveDef wave;
    for (int reward : {3, 5, 7}) wave.visitors.push_back(VisitorDef{.coinReward = reward});
    TestHouse house({.waves = {wave}});
    house.manager->LoadWave(1);
    house.manager->StartWave();
    auto visitors = house.Visitors();
    visitors[0]->Kill();
    house.ArriveNow(*visitors[1]);
    visitors[2]->Kill();
    // The whole wave is worth 3 + 5 + 7 = 15, the killed alone 3 + 7 = 10. Houses 4 and 5 stand on
    // either side of the change.
    EXPECT_EQ(house.manager->GetWaveClearCoin(c.house, 1), c.expected);
  }
}

TEST(WaveManagerBoss, FirstBossWaveIsReported) {
  struct Case {
    std::vector<bool> bossInWave;
    int bossWave;
  };
  // Waves are numbered from 1, and -1 means that no wave has a boss. With a boss in both waves the
  // answer is the first, 1.
  for (const Case& c :
       {Case{{false, true, false}, 2}, Case{{false, false, false}, -1}, Case{{true, true}, 1}}) {
    HouseDef def;
    for (bool boss : c.bossInWave) {
      WaveDef wave = Plain(2);
      // The boss is the second visitor, so a look at only the first one of each wave would miss
      // it.
      wave.visitors[1].isBoss = boss;
      def.waves.push_back(wave);
    }
    TestHouse house(def);
    EXPECT_EQ(house.manager->GetBossWave(), c.bossWave);
    for (size_t w = 0; w < c.bossInWave.size(); ++w)
      EXPECT_EQ(house.manager->IsBossWave(static_cast<int>(w) + 1), c.bossInWave[w]) << w + 1;
  }
}

TEST(WaveManagerWaves, MonsterCountsAndOutOfRangeWavesAreReportedNotPlayed) {
  WaveDef one = Plain(1), two = Plain(1);
  one.monsterCountMax = 2;
  two.monsterCountMax = 5;
  TestHouse house({.waves = {one, two}});
  EXPECT_EQ(house.manager->GetMonsterCount(1), 2);
  EXPECT_EQ(house.manager->GetMonsterCount(2), 5);
  engine::LogCapture log;
  // With two waves, 3 is just past the end and 0 just before the start. Both get a harmless
  // answer, and LoadWave(3) warns and leaves no current wave.
  EXPECT_EQ(house.manager->GetMonsterCount(3), 0);
  EXPECT_FALSE(house.manager->IsBossWave(0));
  house.manager->LoadWave(3);
  EXPECT_EQ(house.manager->CurrentWave(), nullptr);
  EXPECT_TRUE(log.Contains(engine::LogLevel::Warning, "LoadWave(3)"));
}

TEST(WaveManagerWaves, ReloadingThrowsAwayTheCopyAndItsVisitors) {
  TestHouse house({.waves = {Plain(3, 4)}});
  Counter loaded(house.manager->OnNewWaveLoaded());
  house.manager->LoadWave(1);
  house.manager->StartWave();
  EXPECT_EQ(loaded.count, 1);
  dusk::Wave* firstCopy = house.manager->CurrentWave();
  ASSERT_NE(firstCopy, nullptr);
  dusk::Wave* original = house.manager->Waves()[0].wave.Get();
  EXPECT_NE(firstCopy, original);
  EXPECT_TRUE(firstCopy->gameObject().ActiveInHierarchy());
  auto firstVisitors = house.Visitors();
  // A visitor that wandered off elsewhere in the scene still goes with its wave.
  firstVisitors[2]->transform().SetParent(nullptr);
  // Handles, because these objects will be gone when asked. There are four: the copy of the wave
  // and its three visitors.
  std::vector<engine::Handle<engine::GameObject>> old = {firstCopy->gameObject().GetHandle()};
  for (VisitorPlaceholder* v : firstVisitors) old.push_back(v->gameObject().GetHandle());
  // One kill, worth 4 coins, and one arrival put something into the counts, so the zeros after
  // reloading show a real reset.
  firstVisitors[0]->Kill();
  house.ArriveNow(*firstVisitors[1]);

  house.manager->LoadWave(1);
  // Destroyed objects go when a frame runs, so the handles are asked only after one.
  house.engine.Frame();
  for (const auto& h : old) EXPECT_FALSE(h.IsAlive());
  EXPECT_EQ(loaded.count, 2);
  auto fresh = house.Visitors();
  ASSERT_EQ(fresh.size(), 3u);
  for (VisitorPlaceholder* v : fresh) {
    EXPECT_TRUE(v->IsAlive());
    EXPECT_FALSE(v->HasArrived());
    EXPECT_FALSE(v->IsRunning());  // waits for the hunting to start it
  }
  EXPECT_EQ(house.manager->CurrentKillCountData().Value(), (KillCountData{0, 3}));
  EXPECT_EQ(house.manager->ArrivedEnemyCount(), 0);
  EXPECT_EQ(house.manager->CoinGenerated(), 0);
  // The template is untouched and still asleep, ready for the next attempt.
  ASSERT_TRUE(house.manager->Waves()[0].wave.IsAlive());
  EXPECT_FALSE(original->gameObject().ActiveSelf());
  EXPECT_EQ(original->Enemies().size(), 3u);
  // Kills of an attempt that never finished are not casualties.
  EXPECT_EQ(house.manager->GetCasualty(), 0);
}

TEST(WaveManagerWaves, CasualtiesAddUpOverFinishedWavesOnly) {
  TestHouse house({.waves = {Plain(2), Plain(3)}});
  house.manager->LoadWave(1);
  house.manager->StartWave();
  for (VisitorPlaceholder* v : house.Visitors()) v->Kill();
  EXPECT_EQ(house.manager->GetCasualty(), 2);
  house.manager->LoadWave(2);
  house.manager->StartWave();
  auto visitors = house.Visitors();
  visitors[0]->Kill();
  house.ArriveNow(*visitors[1]);
  visitors[2]->Kill();
  // The first wave adds two kills. The second adds two more, as its escaped visitor is no
  // casualty: 2 + 2 = 4.
  EXPECT_EQ(house.manager->GetCasualty(), 4);
}

TEST(WaveManagerWaves, VisitorsRunToTheExitOnlyOnceTheWaveStarts) {
  WaveDef wave = Plain(2);
  for (auto& v : wave.visitors) v.speed = 10;
  // At speed 10, ten units further back means one second later. The check after 2.2 s therefore
  // falls between the two arrivals, and the one at 2.2 + 1.2 = 3.4 s after both.
  wave.visitors[1].z = -10;
  TestHouse house({.waves = {wave}});
  Counter finished(house.manager->OnWaveAllFinished());
  Counter reached(house.manager->OnEnemyReachEnd());
  house.manager->LoadWave(1);
  house.engine.RunSeconds(1);
  auto visitors = house.Visitors();
  // Compared exactly: a loaded wave that has not been started must not move at all, even over a
  // whole second.
  EXPECT_EQ(visitors[0]->transform().Position().z, 0);
  EXPECT_EQ(visitors[1]->transform().Position().z, -10);
  house.manager->StartWave();
  house.engine.RunSeconds(2.2);
  EXPECT_EQ(reached.count, 1);
  EXPECT_EQ(finished.count, 0);
  house.engine.RunSeconds(1.2);
  EXPECT_EQ(reached.count, 2);
  EXPECT_EQ(finished.count, 1);
  // Standing in the exit does not count again.
  house.engine.RunSeconds(1);
  EXPECT_EQ(reached.count, 2);
}

TEST(WaveManagerWaves, AWaveWithoutVisitorsIsOverWhenItStarts) {
  TestHouse house({.waves = {WaveDef{}}});
  Counter finished(house.manager->OnWaveAllFinished());
  engine::LogCapture log;
  house.manager->LoadWave(1);
  EXPECT_TRUE(log.Contains(engine::LogLevel::Warning, "has no visitors"));
  // Nobody is there whose death or arrival could end the wave, so the start itself has to report
  // the end.
  house.manager->StartWave();
  EXPECT_EQ(finished.count, 1);
}

TEST(WaveManagerAppend, AddedVisitorsCountAtOnce) {
  TestHouse house({.waves = {Plain(2, 3)}});
  Counter finished(house.manager->OnWaveAllFinished());
  house.manager->LoadWave(1);
  house.manager->StartWave();
  auto visitors = house.Visitors();
  // A gate copies the first visitor into the running wave.
  engine::GameObject* copy = engine::Instantiate(visitors[0]->gameObject());
  ASSERT_NE(copy, nullptr);
  auto* added = copy->GetComponent<VisitorPlaceholder>();
  added->Initialize();
  house.manager->AppendEnemies({added, added, nullptr});  // repeats and nothing are ignored
  // Three entries were handed over but only one new visitor, so the total goes from 2 to 3.
  // Counting the repeat would leave the wave waiting for a visitor that does not exist.
  EXPECT_EQ(house.manager->CurrentKillCountData().Value(), (KillCountData{0, 3}));

  visitors[0]->Kill();
  house.ArriveNow(*visitors[1]);
  // One killed and one escaped make two of three. A total fixed when the wave was loaded would end
  // it here.
  EXPECT_EQ(finished.count, 0) << "over while the added visitor still runs";
  added->Kill();
  EXPECT_EQ(finished.count, 1);
  EXPECT_EQ(house.manager->GetCasualty(), 2);
  // Two kills at 3 coins each.
  EXPECT_EQ(house.manager->CoinGenerated(), 6);
  // House 2 pays for the whole wave, the escaped and the added visitor included: 3 x 3 = 9.
  EXPECT_EQ(house.manager->GetWaveClearCoin(2, 1), 9);
}

TEST(WaveManagerArrivals, OnlyVisitorsOfTheCurrentWaveCostALife) {
  TestHouse house({.waves = {Plain(2)}});
  Counter reached(house.manager->OnEnemyReachEnd());
  house.manager->LoadWave(1);
  house.manager->StartWave();
  // A stand-in that never joined the wave walks in.
  engine::GameObject& stray = house.scene->CreateObject("Stray");
  // The placeholder brings the visitor tag with it, so the stray passes the exit's own check and
  // it is the manager that must turn it away.
  auto& strayVisitor = stray.AddComponent<VisitorPlaceholder>();
  engine::LogCapture log;
  house.ArriveNow(strayVisitor);
  EXPECT_EQ(reached.count, 0);
  EXPECT_TRUE(log.Contains(engine::LogLevel::Warning, "not in the current wave"));
  // A dead visitor dragged into the exit does not get out.
  auto visitors = house.Visitors();
  visitors[0]->Kill();
  house.ArriveNow(*visitors[0]);
  EXPECT_EQ(reached.count, 0);
}

TEST(WaveManagerInfinite, CopiesKeepComingCountAndPayButTheWaveNeverEnds) {
  TestHouse house({.waves = {Plain(2, 5)}, .infiniteWave = true, .interval = 1});
  Counter finished(house.manager->OnWaveAllFinished());
  house.manager->LoadWave(1);
  house.manager->StartWave();
  // In an ordinary wave these two kills would be the end. Here the routine goes on adding
  // visitors.
  for (VisitorPlaceholder* v : house.Visitors()) v->Kill();
  EXPECT_EQ(finished.count, 0);
  // At one copy per second, three copies come within this time. The extra 0.05 s keeps the third
  // one clear of rounding at the edge.
  house.engine.RunSeconds(3.05);
  auto visitors = house.Visitors();
  EXPECT_EQ(visitors.size(), 8u);  // the first two and three copies of two
  EXPECT_EQ(house.manager->CurrentKillCountData().Value(), (KillCountData{2, 8}));
  for (VisitorPlaceholder* v : visitors) {
    // The two killed at the start are still in the list, so six are left to kill here.
    if (!v->IsAlive()) continue;
    EXPECT_TRUE(v->IsRunning());  // each copy is started as it comes
    v->Kill();
  }
  EXPECT_EQ(house.manager->CurrentKillCountData().Value(), (KillCountData{8, 8}));
  // Copies pay like the first visitors: 8 kills at 5 coins each.
  EXPECT_EQ(house.manager->CoinGenerated(), 40);
  EXPECT_EQ(finished.count, 0);

  // Loading the wave again ends the copies and the routine with the old attempt.
  house.manager->LoadWave(1);
  // Long enough for two more copies if the old routine were still running. The new attempt has not
  // been started, so it adds none of its own.
  house.engine.RunSeconds(2.5);
  EXPECT_EQ(house.Visitors().size(), 2u);
  std::vector<dusk::Wave*> waves;
  // The second argument brings in inactive objects too, without which the sleeping template would
  // not be found.
  house.scene->FindObjectsOfType(waves, true);
  EXPECT_EQ(waves.size(), 2u);  // the template and the new copy
}

TEST(WaveManagerInfinite, RoutineEndsWithTheManagerAndWithTheScene) {
  for (bool wholeScene : {false, true}) {
    SCOPED_TRACE(wholeScene);
    TestHouse house({.waves = {Plain(1)}, .infiniteWave = true, .interval = 0.5f});
    house.manager->LoadWave(1);
    house.manager->StartWave();
    house.engine.RunSeconds(1.1);
    auto& runner = house.engine.Service<engine::RoutineRunner>();
    // Two intervals of 0.5 s have passed and still just one routine runs: it repeats and does not
    // start another for each copy.
    EXPECT_EQ(runner.RunningCount(), 1u);
    // The runner is a service of the engine and outlives both the manager and the scene, so the
    // routine must be ended when either goes. Otherwise its next turn would reach for a manager
    // that is gone.
    if (wholeScene)
      house.engine.UnloadScene(*house.scene);
    else
      engine::Destroy(*house.manager);
    // The frame lets the destruction take effect before the runner is asked again.
    house.engine.Frame();
    EXPECT_EQ(runner.RunningCount(), 0u);
    house.engine.RunSeconds(2);  // nothing left to call into
  }
}

}  // namespace
