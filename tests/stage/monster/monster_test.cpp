// The monster, its pool and the manager: card levels, the placing and hunting machine,
// merges, platforms, resets, and the template helpers that follow the placing.
#include <gtest/gtest.h>

#include "engine/core/log.h"
#include "engine/render/camera.h"
#include "monster_test_scene.h"
#include "stage/monster/monster_helpers.h"
#include "stage/monster/sample_abductor.h"

using namespace monstertest;
using dusk::Monster;
using dusk::MonsterManager;
using dusk::MonsterPool;

namespace {

// Checks monsters as a pool makes them and a manager places, merges and removes them. Tests using
// the fixture's _manager call PoolOf first, which builds the pool from CountingKind templates and
// the manager on top of it; others make local ones. Deploy, StartHunting and FinishHunting move a
// monster's state machine only at a following Step, so the number of steps between a call and its
// check is part of what is tested. Card levels and the hunting phase come from _levels and _phase,
// which tests set by hand.
class MonsterBase : public MonsterScene {
 protected:
  // A pool of CountingKind templates: (id, level) pairs.
  MonsterPool& PoolOf(std::vector<std::pair<int, int>> kinds) {
    std::vector<std::shared_ptr<const engine::Template>> templates;
    for (auto [id, level] : kinds) templates.push_back(TemplateOf(CountingMonsterJson(id, level)));
    _pool = std::make_unique<MonsterPool>();
    _pool->InitializeWith(templates);
    // The manager works on this pool and asks the fixture's _levels and _phase, so a test may
    // still change those after PoolOf, as long as it does so before the call that depends on them.
    _manager = std::make_unique<MonsterManager>(*_pool, &_levels, _phase);
    return *_pool;
  }

  static CountingKind& KindOf(Monster& m) { return *m.gameObject().GetComponent<CountingKind>(); }

  FixedPhase _phase;
  FixedLevels _levels;
  std::unique_ptr<MonsterPool> _pool;
  std::unique_ptr<MonsterManager> _manager;
};

TEST_F(MonsterBase, CardLevelRaisesTheSpeedMultiplierButNeverTheDamage) {
  struct Case {
    int cardLevel;
    float multiplier;
  };
  PoolOf({{7, 1}});
  // The expected multiplier is 1 + 0.15 × (card level − 1): level 3 gives 1.3 and level 6 gives 1
  // + 5 × 0.15 = 1.75.
  for (const Case& c : {Case{1, 1.0f}, Case{2, 1.15f}, Case{3, 1.3f}, Case{6, 1.75f}}) {
    SCOPED_TRACE(c.cardLevel);
    _levels.levels[7] = c.cardLevel;
    Monster* m = _manager->GetMonsterInstance(7);
    ASSERT_NE(m, nullptr);
    EXPECT_NEAR(KindOf(*m).Stats().speedMultiplier, c.multiplier, 1e-6f);
    EXPECT_EQ(KindOf(*m).Stats().damage, 2);
    EXPECT_EQ(m->Stats().damage, 2);
    // The monster's own stats keep the template's 1.0; the card level shows only in the stats of
    // its kind.
    EXPECT_FLOAT_EQ(m->Stats().speedMultiplier, 1.0f);
    _manager->DestroyMonsterInstance(*m);
  }
}

TEST_F(MonsterBase, TheSampleTemplateOfTheGameFolderTakesTheCardLevel) {
  auto pool = std::make_unique<MonsterPool>();
  pool->Initialize();
  ASSERT_TRUE(pool->HasTemplate(9001, 1));
  _levels.levels[9001] = 3;
  MonsterManager manager(*pool, &_levels, _phase);
  Monster* m = manager.GetMonsterInstance(9001);
  ASSERT_NE(m, nullptr);
  auto* kind = m->gameObject().GetComponent<dusk::SampleAbductor>();
  ASSERT_NE(kind, nullptr);
  EXPECT_NEAR(kind->Stats().speedMultiplier, 1.3f, 1e-6f);
  EXPECT_EQ(kind->Stats().damage, m->Stats().damage);
  EXPECT_EQ(m->Info().id, 9001);
  EXPECT_EQ(m->LocatePlaceType(), dusk::LocatePlaceType::Floor);
  EXPECT_EQ(&m->HeadPoint(), &m->gameObject().transform().Find("Head")->gameObject().transform());
}

TEST_F(MonsterBase, AMonsterDeployedDuringHuntingHuntsTwoFramesLater) {
  PoolOf({{7, 1}});
  // With the phase already hunting, no StartHunting call is needed: the first step after Deploy
  // leads to Idle, the second on to hunting.
  _phase.hunting = true;
  Monster* m = _manager->GetMonsterInstance(7);
  ASSERT_NE(m, nullptr);
  Step();
  ASSERT_TRUE(m->IsInPlacing());
  _manager->Deploy(*m);
  EXPECT_TRUE(m->IsPlaced());
  EXPECT_TRUE(m->IsInPlacing()) << "the machine changes at its next frame, not in the call";
  Step();
  EXPECT_TRUE(m->IsInIdle());
  EXPECT_EQ(KindOf(*m).placed, 1);
  Step();
  EXPECT_TRUE(m->IsInHunting());
}

TEST_F(MonsterBase, AMonsterDeployedOutsideHuntingWaitsInIdleForTheHouse) {
  PoolOf({{7, 1}});
  Monster* m = _manager->GetMonsterInstance(7);
  _manager->Deploy(*m);
  // The phase stays false, so three steps, one more than a monster deployed during hunting needs,
  // still leave it in Idle.
  Step(3);
  EXPECT_TRUE(m->IsInIdle());
  _manager->StartHunting();
  Step();
  EXPECT_TRUE(m->IsInHunting());
  EXPECT_TRUE(KindOf(*m).AttackFsm()->IsRunning());
  _manager->FinishHunting();
  Step();
  EXPECT_TRUE(m->IsInIdle());
  EXPECT_FALSE(KindOf(*m).AttackFsm()->IsRunning());
}

TEST_F(MonsterBase, CallsInTheWrongStateChangeNothing) {
  PoolOf({{7, 1}});
  Monster* m = _manager->GetMonsterInstance(7);
  int deployedHeard = 0;
  _subscriptions.Add(m->OnDeployedSubject.Subscribe([&](engine::rx::Unit) { ++deployedHeard; }));
  m->StartHunting();  // still placing
  m->FinishHunting();
  Step(2);
  EXPECT_TRUE(m->IsInPlacing());
  m->OnDeployed();
  // The machine is still in Placing at this second call, so its state alone cannot tell the
  // repeat; the single event and the single OnPlaced show that it is ignored.
  m->OnDeployed();  // twice before the machine moved on
  Step();
  EXPECT_EQ(deployedHeard, 1);
  m->OnDeployed();  // in Idle
  m->FinishHunting();
  Step(2);
  EXPECT_EQ(deployedHeard, 1);
  EXPECT_TRUE(m->IsInIdle());
  EXPECT_EQ(KindOf(*m).placed, 1);
}

TEST_F(MonsterBase, MergesAskTheNextLevelAndReplaceBothMonsters) {
  PoolOf({{7, 1}, {7, 2}, {7, 3}, {8, 1}});
  Monster* placed = _manager->GetMonsterInstance(7);
  _manager->Deploy(*placed);
  Monster* card = _manager->GetMonsterInstance(7);
  ASSERT_TRUE(_manager->HaveNextLevel(*placed));
  // Traced: a placed level 1 monster and a level 1 card give level 2; that one, deployed, and
  // another level 1 card give level 3.
  Monster* level2 = _manager->GetMergedMonster(*placed, *card);
  ASSERT_NE(level2, nullptr);
  EXPECT_EQ(level2->Level(), 2);
  _manager->Deploy(*level2);
  Monster* card2 = _manager->GetMonsterInstance(7);
  Monster* level3 = _manager->GetMergedMonster(*level2, *card2);
  ASSERT_NE(level3, nullptr);
  EXPECT_EQ(level3->Level(), 3);
  EXPECT_EQ(level3->Id(), 7);
  EXPECT_TRUE(level3->IsInPlacing()) << "merged monsters are made ready for deploying";
  ASSERT_EQ(_merged.size(), 2u);
  EXPECT_EQ(_merged.back().monsterId, 7);
  EXPECT_EQ(_merged.back().monsterName, level3->gameObject().Name());
  // Both deployed monsters have been merged away and level3 is not deployed yet, which is why the
  // list can be empty here.
  Step();
  EXPECT_TRUE(_manager->GetDeployedMonsters().empty()) << "the base left the list";
  _manager->Deploy(*level3);
  // Kind 7 has templates up to level 3 and kind 8 only level 1, so neither can rise further.
  EXPECT_FALSE(_manager->HaveNextLevel(*level3));
  Monster* other = _manager->GetMonsterInstance(8);
  EXPECT_FALSE(_manager->HaveNextLevel(*other));
  // Asked regardless, a merge with no template changes nothing.
  EXPECT_EQ(_manager->GetMergedMonster(*level3, *other), nullptr);
  Step();
  EXPECT_EQ(_manager->GetDeployedMonsters().size(), 1u);
  EXPECT_FALSE(other->IsDestroyed());
}

TEST_F(MonsterBase, EachPlatformKeepsItsOwnTemplates) {
  struct Case {
    const char* os;
    bool onIphone;
    bool kept;
  };
  for (const Case& c :
       {Case{"Both", false, true}, Case{"Both", true, true}, Case{"Android", false, true},
        Case{"Android", true, false}, Case{"iOS", false, false}, Case{"iOS", true, true},
        Case{"Windows", false, false}}) {
    SCOPED_TRACE(std::string(c.os) + (c.onIphone ? " on an iPhone" : " elsewhere"));
    // The flag alone decides the platform: without it Android templates are kept and iOS ones
    // dropped, with it the reverse. Windows, tried without it, is dropped too.
    MonsterPool pool(c.onIphone);
    pool.InitializeWith({TemplateOf(CountingMonsterJson(7, 1, c.os))});
    EXPECT_EQ(pool.HasTemplate(7, 1), c.kept);
    EXPECT_EQ(pool.GetMonsterInstance(7, 1) != nullptr, c.kept);
  }
}

TEST_F(MonsterBase, TheFirstTemplateOfAKindAndLevelIsUsed) {
  nlohmann::json first = CountingMonsterJson(7, 1);
  first["name"] = "First";
  nlohmann::json second = CountingMonsterJson(7, 1);
  second["name"] = "Second";
  MonsterPool pool;
  // Both templates are id 7 at level 1 and differ only in name, so the name tells which one the
  // pool took.
  pool.InitializeWith({TemplateOf(first), TemplateOf(second)});
  Monster* m = pool.GetMonsterInstance(7, 1);
  ASSERT_NE(m, nullptr);
  EXPECT_EQ(m->gameObject().Name(), "First");
  EXPECT_EQ(pool.GetMonsterInstance(7, 4), nullptr);
  EXPECT_EQ(pool.GetMonsterInstance(99, 1), nullptr);
}

TEST_F(MonsterBase, ResetRemoveAndListsByKind) {
  PoolOf({{7, 1}, {8, 1}});
  std::vector<Monster*> made;
  for (int id : {7, 8, 7}) {
    Monster* m = _manager->GetMonsterInstance(id);
    _manager->Deploy(*m);
    made.push_back(m);
  }
  EXPECT_EQ(_manager->GetDeployedMonsters(7), (std::vector<Monster*>{made[0], made[2]}));
  // Handles, not the pointers, are asked once the monsters are gone: those are freed.
  std::vector<engine::Handle<Monster>> handles;
  for (Monster* m : made) handles.push_back(m->HandleAs<Monster>());
  // A removed monster leaves the list within the call, while its handle is asked only after a
  // Step, when the destruction has been carried out.
  _manager->RemoveMonster(*made[0]);
  EXPECT_EQ(_manager->GetDeployedMonsters(7), (std::vector<Monster*>{made[2]}));
  Step();
  EXPECT_FALSE(handles[0].IsAlive());
  _manager->ResetMonsters();
  EXPECT_TRUE(_manager->GetDeployedMonsters().empty());
  Step();
  EXPECT_FALSE(handles[1].IsAlive());
  EXPECT_FALSE(handles[2].IsAlive());
}

TEST_F(MonsterBase, LeavingTheHouseDestroysThePlacedMonsters) {
  PoolOf({{7, 1}});
  Monster* m = _manager->GetMonsterInstance(7);
  _manager->Deploy(*m);
  const engine::Handle<Monster> handle = m->HandleAs<Monster>();
  _manager->Dispose();
  Step();
  EXPECT_FALSE(handle.IsAlive());
}

TEST_F(MonsterBase, RenderersHideAndShowTogether) {
  PoolOf({{7, 1}});
  Monster* m = _manager->GetMonsterInstance(7);
  engine::GameObject& look = m->gameObject().transform().Find("Look")->gameObject();
  m->HideRenderer();
  EXPECT_FALSE(look.ActiveSelf());
  m->ShowRenderer();
  EXPECT_TRUE(look.ActiveSelf());
}

TEST_F(MonsterBase, AMonsterWithoutAKindIsReportedAndNeverAttacks) {
  nlohmann::json j = CountingMonsterJson(7, 1);
  // Index 0 is the Monster component, index 1 the CountingKind; erasing the latter leaves a
  // monster without a kind.
  j["components"].erase(1);
  MonsterPool pool;
  pool.InitializeWith({TemplateOf(j)});
  Monster* m = pool.GetMonsterInstance(7, 1);
  ASSERT_NE(m, nullptr);
  // No manager takes part here, so the test makes the calls itself, with a Step after OnDeployed
  // to reach Idle, since StartHunting is ignored while placing.
  m->Initialize();
  m->SetLevel(4);
  m->OnDeployed();
  Step();
  m->StartHunting();
  Step();
  EXPECT_TRUE(m->IsInHunting());
  EXPECT_EQ(m->Variation(), nullptr);
}

// ---------------------------------------------------------------- helpers on templates

TEST_F(MonsterBase, PlacingHidesPreviewsAndBringsOutColliders) {
  auto pool = std::make_unique<MonsterPool>();
  pool->Initialize();
  MonsterManager manager(*pool, nullptr, _phase);
  Monster* m = manager.GetMonsterInstance(9001);
  ASSERT_NE(m, nullptr);
  Step();
  engine::GameObject& shadow = m->gameObject().transform().Find("Shadow")->gameObject();
  engine::GameObject& colliders = m->gameObject().transform().Find("Colliders")->gameObject();
  EXPECT_TRUE(shadow.ActiveSelf());
  EXPECT_FALSE(colliders.ActiveSelf()) << "a dragged monster touches nothing";
  colliders.SetActive(true);
  EXPECT_FALSE(colliders.ActiveSelf()) << "enabled while not placed, it switches itself off";
  // No Step lies between Deploy and the checks: the helpers react within the call, unlike the
  // monster's state machine.
  manager.Deploy(*m);
  EXPECT_FALSE(shadow.ActiveSelf());
  EXPECT_TRUE(colliders.ActiveSelf());

  // A preview that is first shown after the placing goes at once.
  engine::GameObject& late = _engine.CreateObject("LatePreview", &m->gameObject().transform());
  // Switched off before the component is added, so that its first activation comes after the
  // placing, with SetActive(true).
  late.SetActive(false);
  late.AddComponent<dusk::DeactivateOnMonsterPlaced>();
  late.SetActive(true);
  EXPECT_FALSE(late.ActiveSelf());
}

TEST_F(MonsterBase, EveryDeploymentShakesTheCameraOnce) {
  engine::GameObject& rig = _engine.CreateObject("CameraShake");
  auto& source = rig.AddComponent<engine::render::CameraImpulseSource>();
  rig.AddComponent<dusk::ImpulseOnMonsterPlaced>();
  Step();
  dusk::EventBus::Broadcast(dusk::MonsterDeployed{});
  dusk::EventBus::Broadcast(dusk::MonsterDeployed{});
  EXPECT_EQ(source.ImpulseCount(), 2);
  // source lives on rig and must not be read after this. The last broadcast has no check of its
  // own: it would reach a destroyed component if the subscription outlived the rig.
  _engine.Destroy(rig);
  Step();
  dusk::EventBus::Broadcast(dusk::MonsterDeployed{});  // nobody left to shake
}

}  // namespace
