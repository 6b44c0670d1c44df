// The wave introduction's three looks and the new-monster panel's two variants.
#include <gtest/gtest.h>

#include "cards/info/monster_info_provider.h"
#include "framework/event_bus.h"
#include "framework/game_events.h"
#include "stage/ui/monster_card_ui_data.h"
#include "stage/ui/new_monster_introduction.h"
#include "stage/ui/stage_ui.h"
#include "stage/ui/wave_intro_ui.h"
#include "stage_ui_test_scene.h"

using namespace stageuitest;
using dusk::HouseWaveData;
using dusk::WaveIntroKind;
using dusk::WaveIntroUI;

namespace {

class Introductions : public ScreenTest {
 protected:
  // The screen is looked up on the root, so root has to stay declared before ui: members are
  // initialised in the order of their declaration.
  Introductions() : root(Load("UI/StageUI")), ui(*root.GetComponent<dusk::StageUI>()) {}
  engine::GameObject& root;
  dusk::StageUI& ui;
};

TEST_F(Introductions, EachWaveGetsItsLook) {
  struct Case {
    const char* what;
    HouseWaveData data;
    WaveIntroKind kind;
  };
  // Bonus comes first, but only in a bonus house's first wave, where it wins even over a boss.
  // Later in such a house a boss wave gets the Normal look: house 8 with its boss in wave 2 is
  // Normal, with its boss in wave 1 Bonus.
  const Case cases[] = {
      {"an ordinary wave", {.house = 2, .wave = 2, .waveMax = 3}, WaveIntroKind::Normal},
      {"a boss wave",
       {.house = 2, .wave = 3, .waveMax = 3, .bossWave = 3, .isBossWave = true},
       WaveIntroKind::Boss},
      {"a bonus house's first wave",
       {.house = 8, .wave = 1, .waveMax = 3, .isBonusStage = true},
       WaveIntroKind::Bonus},
      {"a bonus house's boss wave after the first",
       {.house = 8,
        .wave = 2,
        .waveMax = 3,
        .bossWave = 2,
        .isBossWave = true,
        .isBonusStage = true},
       WaveIntroKind::Normal},
      {"a bonus house's first wave holding a boss",
       {.house = 8,
        .wave = 1,
        .waveMax = 3,
        .bossWave = 1,
        .isBossWave = true,
        .isBonusStage = true},
       WaveIntroKind::Bonus},
  };
  WaveIntroUI& intro = *ui.WaveIntro();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // The choice is checked on its own first and then again through Play, so a failure tells which
    // of the two went wrong.
    EXPECT_EQ(WaveIntroUI::KindFor(c.data), c.kind);
    int done = 0;
    // Subscribed before Play, because an introduction can end inside that call.
    engine::rx::Disposable sub = intro.OnWaveIntroDone().Subscribe([&] { ++done; });
    intro.Play(c.data);
    ASSERT_TRUE(intro.IsPlaying());
    EXPECT_EQ(intro.Playing(), c.kind);
    const char* groups[] = {"Panel/Normal", "Panel/Boss", "Panel/Bonus"};
    // The number of the kind is used as the index of its group, so the order of groups must match
    // the values of WaveIntroKind. Exactly one group may be on.
    for (int g = 0; g < 3; ++g)
      EXPECT_EQ(
          root.transform().Find(std::string("WaveIntro/") + groups[g])->gameObject().ActiveSelf(),
          static_cast<int>(c.kind) == g)
          << groups[g];
    // Waves count from 1 and slots from 0, so wave 3 is looked up as slot 2.
    EXPECT_EQ(intro.Waves()->Slot(c.data.wave - 1)->Look(), dusk::WaveSlotLook::Current);
    // The animation's end event closes it, in well under the watchdog's time.
    const double start = Now();
    ASSERT_TRUE(FramesUntil([&] { return done > 0; }, 3));
    EXPECT_LT(Now() - start, 2.0);
    EXPECT_EQ(done, 1);
    EXPECT_FALSE(root.transform().Find("WaveIntro/Panel")->gameObject().ActiveSelf());
    // The same introduction plays again for the next case, when this round's counter is already
    // gone.
    sub.Dispose();
  }
  // The last case is wave 1, yet the title reads 2: the fourth case, wave 2 with the Normal look,
  // wrote it, and the Bonus look that followed left it alone.
  EXPECT_EQ(intro.Title()->DisplayedText(), "WAVE 2");
}

TEST_F(Introductions, AnIntroductionWithoutItsAnimationEndsAtOnceAndSaysSo) {
  WaveIntroUI& intro = *ui.WaveIntro();
  engine::Animator& animator = *intro.gameObject().GetComponent<engine::Animator>();
  animator.SetControllerPath("");
  engine::LogCapture log;
  int done = 0;
  engine::rx::Disposable sub = intro.OnWaveIntroDone().Subscribe([&] { ++done; });
  intro.Play({.house = 2, .wave = 1, .waveMax = 3});
  // No frame has run since Play, so the end was signalled inside the call. A caller that
  // subscribes only after Play would miss it.
  EXPECT_EQ(done, 1);
  EXPECT_TRUE(log.Contains(engine::LogLevel::Warning, "NormalIntro"));
  sub.Dispose();
}

// Adds to the stage screen what the new-monster panel draws on: one monster record, the card data,
// a fake advertisement service and a power function. It counts the two signals of closing apart
// from each other.
class NewMonsterPanel : public Introductions {
 protected:
  NewMonsterPanel() : intro(*ui.NewMonster()) {
    // The record's power of 140 differs on purpose from the 168 the power function gives, so that
    // the card's text shows which one was used.
    records.InitializeWith({dusk::MonsterInfo{.id = 1201,
                                              .locatePlaceType = dusk::LocatePlaceType::Wall,
                                              .defaultPower = 140,
                                              .nameTerm = "monster/1201/name",
                                              .portrait = "Portraits/1201",
                                              .unlockHouse = 2}});
    cards.Initialize(&records);
    intro.Setup({.cardData = &cards, .rewardedAds = &ads, .monsterPower = [](int id) {
                   return id == 1201 ? 168 : 0;
                 }});
    engine::rx::AddTo(intro.OnComplete().Subscribe([this] { ++completed; }), subscriptions);
    // The event bus is reached through a static call and outlives the fixture, so this
    // subscription must be ended in the destructor.
    engine::rx::AddTo(dusk::EventBus::GetSubject<dusk::NewMonsterIntroductionClosed>().Subscribe(
                          [this](const dusk::NewMonsterIntroductionClosed&) { ++closedEvents; }),
                      subscriptions);
  }
  ~NewMonsterPanel() override { subscriptions.Clear(); }

  dusk::MonsterInfoProvider records;
  // The provider is added to the root that the base class has already loaded. It is given the
  // address of records, which is a member here and has to stay one while the provider is in use.
  dusk::MonsterCardUIDataProvider& cards = root.AddComponent<dusk::MonsterCardUIDataProvider>();
  FakeRewardedAds ads;
  dusk::NewMonsterIntroduction& intro;
  int completed = 0;
  int closedEvents = 0;
  engine::rx::CompositeDisposable subscriptions;
};

TEST_F(NewMonsterPanel, HouseSixOffersTheAdvertisementAndHouseFiveThePlainButton) {
  FakeHouseWave house;
  ui.Setup({.houseWaveController = &house});
  // The house number is in place before the start, since the variant that opens follows from it.
  house.data.house = 6;
  ui.StartFromMonsterUnlock(1201);
  EXPECT_TRUE(intro.ShowsAdVariant());
  // Checked in the hierarchy, so a button also counts as hidden when only a parent of it is
  // switched off.
  EXPECT_FALSE(intro.PlainButton()->gameObject().ActiveInHierarchy());
  EXPECT_TRUE(intro.AdButton()->gameObject().ActiveInHierarchy());
  EXPECT_TRUE(intro.OkButton()->gameObject().ActiveInHierarchy());

  // The second argument picks the variant directly. The panel is still open from before, so this
  // also shows that a new Play swaps the buttons without a close in between.
  intro.Play(1201, false);  // what house 5 asks for
  EXPECT_FALSE(intro.ShowsAdVariant());
  EXPECT_TRUE(intro.PlainButton()->gameObject().ActiveInHierarchy());
  EXPECT_FALSE(intro.AdButton()->gameObject().ActiveInHierarchy());
}

TEST_F(NewMonsterPanel, TheCardShowsTheMonsterAtLevelOneWithItsPower) {
  intro.Play(1201, false);
  dusk::NewMonsterCardView& card = *intro.CardView();
  EXPECT_EQ(card.MonsterId(), 1201);
  EXPECT_EQ(card.CardLevel(), 1);
  EXPECT_EQ(Find<engine::ui::Text>(root, "NewMonster/Panel/Card/Name").DisplayedText(),
            "Curling Carpet");
  // This is the power function's value and not the record's 140.
  EXPECT_EQ(Find<engine::ui::Text>(root, "NewMonster/Panel/Card/Power/Value").DisplayedText(),
            "168");
  EXPECT_EQ(Find<engine::ui::Image>(root, "NewMonster/Panel/Card/Portrait").sprite,
            "Portraits/1201");
  // The record places the monster on a wall, so the wall marker is on and the floor marker off.
  EXPECT_TRUE(root.transform().Find("NewMonster/Panel/Card/WallMarker")->gameObject().ActiveSelf());
  EXPECT_FALSE(
      root.transform().Find("NewMonster/Panel/Card/FloorMarker")->gameObject().ActiveSelf());
}

TEST_F(NewMonsterPanel, ThePlainButtonClosesOnce) {
  intro.Play(1201, false);
  ASSERT_TRUE(intro.PlainButton()->Click());
  EXPECT_FALSE(intro.IsOpen());
  EXPECT_FALSE(root.transform().Find("NewMonster/Panel")->gameObject().ActiveSelf());
  EXPECT_EQ(completed, 1);
  EXPECT_EQ(closedEvents, 1);
  intro.PlainButton()->Click();  // on a closed panel: nothing
  EXPECT_EQ(completed, 1);
}

// Goes through three attempts on one open panel: canceled, failed, then watched. After each of the
// first two the buttons must work again, or the next click would not be taken.
TEST_F(NewMonsterPanel, TheAdvertisementClosesOnlyWhenWatched) {
  intro.Play(1201, true);
  ASSERT_TRUE(intro.AdButton()->Click());
  // Asserted rather than expected, because the next lines index the first entry.
  ASSERT_EQ(ads.shows.size(), 1u);
  EXPECT_EQ(ads.shows[0].placementId, 3003);
  EXPECT_EQ(ads.shows[0].placement, "rv_new_monster");
  // While it plays nothing on the panel can be pressed.
  EXPECT_FALSE(intro.OkButton()->Click());
  EXPECT_FALSE(intro.AdButton()->Click());

  ads.pending.Complete(dusk::RewardedAdResult::Canceled);
  Frames(2);
  EXPECT_TRUE(intro.IsOpen());
  EXPECT_EQ(completed, 0);
  EXPECT_TRUE(intro.OkButton()->IsInteractable());

  ASSERT_TRUE(intro.AdButton()->Click());
  // A failure to show is treated like a cancellation: the panel stays open and can be pressed
  // again.
  ads.pending.Fail("no fill");
  Frames(2);
  EXPECT_TRUE(intro.IsOpen());
  EXPECT_TRUE(intro.AdButton()->IsInteractable());

  ASSERT_TRUE(intro.AdButton()->Click());
  ads.pending.Complete(dusk::RewardedAdResult::Success);
  Frames(2);
  EXPECT_FALSE(intro.IsOpen());
  // Three attempts give one completion and one closing event, both from the watched one.
  EXPECT_EQ(completed, 1);
  EXPECT_EQ(closedEvents, 1);
}

}  // namespace
