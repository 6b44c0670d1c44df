// The top bar: the wave bar's looks, the world-map button rule, the house name, the kill
// counter and the reset button.
#include <gtest/gtest.h>

#include "engine/ui/localization.h"
#include "stage/ui/stage_ui.h"
#include "stage/ui/top_ui.h"
#include "stage_ui_test_scene.h"

using namespace stageuitest;
using dusk::HouseWaveData;
using dusk::TopUI;
using dusk::WaveSlotLook;

namespace {

// Takes the top bar out of the full house screen and initialises it alone; the screen's state
// machine is not started, so the tests call the bar directly. As root is bound first and top is
// found through it, their declaration order matters.
class TopBar : public ScreenTest {
 protected:
  TopBar() : root(Load("UI/StageUI")), top(*root.GetComponent<dusk::StageUI>()->Top()) {
    top.Initialize({.killCounts = kills.AsReadOnly().AsObservable(),
                    .resetController = &reset,
                    .returnToWorldMap = [this] { ++worldMapReturns; }});
  }

  FakeReset reset;
  engine::rx::ReactiveProperty<dusk::KillCountData> kills;
  int worldMapReturns = 0;
  engine::GameObject& root;
  TopUI& top;
};

TEST_F(TopBar, ABossInWaveFiveAtWaveThree) {
  // Waves count from 1 and slots from 0: boss wave 5 is slot 4, and wave 3 makes slots 0 and 1
  // cleared and slot 2 current.
  top.SetStageWaveData({.house = 3, .wave = 3, .waveMax = 5, .bossWave = 5});
  dusk::WaveUI& waves = *top.Waves();
  // Five slots are used below, and a sixth is needed so that the check for hidden slots has
  // something to look at.
  ASSERT_GE(waves.SlotCount(), 6);
  EXPECT_EQ(waves.BossWaveIndex(), 4);
  const WaveSlotLook expected[] = {WaveSlotLook::Cleared, WaveSlotLook::Cleared,
                                   WaveSlotLook::Current, WaveSlotLook::Upcoming,
                                   WaveSlotLook::UpcomingBoss};
  for (int i = 0; i < 5; ++i) {
    SCOPED_TRACE(i);
    dusk::WaveUISlot& slot = *waves.Slot(i);
    EXPECT_TRUE(slot.gameObject().ActiveSelf());
    EXPECT_EQ(slot.Look(), expected[i]);
    // Exactly the look's object shows.
    int shown = 0;
    // Each look is a child object of the slot, named like the look's enum value, and choosing a
    // look means activating one child.
    for (engine::Transform* look : slot.transform().Children())
      if (look->gameObject().ActiveSelf()) {
        ++shown;
        EXPECT_EQ(look->gameObject().Name(), dusk::ToString(expected[i]));
      }
    EXPECT_EQ(shown, 1);
  }
  for (int i = 5; i < waves.SlotCount(); ++i)
    EXPECT_FALSE(waves.Slot(i)->gameObject().ActiveSelf()) << i;

  // The layout closes the gaps: the five slots sit centred on the bar.
  Frames(1);
  const auto& bar = *engine::ui::FindRectTransform(waves.gameObject());
  const float first =
      engine::ui::FindRectTransform(waves.Slot(0)->gameObject())->ScreenRect().min.x;
  const float last = engine::ui::FindRectTransform(waves.Slot(4)->gameObject())->ScreenRect().max.x;
  // The middle between the first slot's left edge and the last slot's right edge has to match the
  // bar's centre within one unit.
  EXPECT_NEAR((first + last) / 2, bar.ScreenRect().Center().x, 1.0f);
}

TEST_F(TopBar, TheBossSlotLooksClearedOnceItsWaveIsPassedAndCurrentWhilePlayed) {
  // While the boss wave is being played, Current wins over the boss look.
  top.SetStageWaveData({.house = 3, .wave = 5, .waveMax = 5, .bossWave = 5, .isBossWave = true});
  EXPECT_EQ(top.Waves()->Slot(4)->Look(), WaveSlotLook::Current);
  // With bossWave at -1 there is no boss: the index stays -1 and is not shifted to -2, and slot 4
  // gets the ordinary upcoming look.
  top.SetStageWaveData({.house = 3, .wave = 2, .waveMax = 5, .bossWave = -1});
  EXPECT_EQ(top.Waves()->BossWaveIndex(), -1);
  EXPECT_EQ(top.Waves()->Slot(4)->Look(), WaveSlotLook::Upcoming);
}

TEST_F(TopBar, TheWorldMapButtonRule) {
  struct Case {
    int house;
    bool frontier;
    bool shown;
  };
  // A house that is not the frontier shows the button even at number 2. For the frontier house the
  // cases enclose the limit: hidden at 6, shown at 7.
  for (const Case& c : {Case{4, true, false}, Case{6, true, false}, Case{2, false, true},
                        Case{7, true, true}, Case{12, true, true}, Case{1, true, false}}) {
    SCOPED_TRACE(testing::Message() << "house " << c.house << " frontier " << c.frontier);
    top.SetStageWaveData(
        {.house = c.house, .wave = 1, .waveMax = 3, .isFrontierHouse = c.frontier});
    EXPECT_EQ(top.WorldMapButton()->gameObject().ActiveSelf(), c.shown);
  }
  top.SetStageWaveData({.house = 2, .wave = 1, .waveMax = 3});
  EXPECT_TRUE(top.WorldMapButton()->Click());
  EXPECT_EQ(worldMapReturns, 1);
}

TEST_F(TopBar, TheHouseNameShowsTheHouseOrTheBonusTitle) {
  // One text object serves both titles, so each call has to rewrite it completely.
  engine::ui::Text& name = *top.HouseNameText();
  top.SetStageWaveData({.house = 9, .wave = 1, .waveMax = 3});
  EXPECT_EQ(name.DisplayedText(), "HOUSE 9");
  // The bonus title replaces the number too: nothing of house 10 is shown.
  top.SetStageWaveData({.house = 10, .wave = 1, .waveMax = 3, .isBonusStage = true});
  EXPECT_EQ(name.DisplayedText(), "BONUS HOUSE");
  // A replayed ordinary house after a bonus house gets its own title back.
  top.SetStageWaveData({.house = 11, .wave = 2, .waveMax = 3});
  EXPECT_EQ(name.DisplayedText(), "HOUSE 11");
}

TEST_F(TopBar, TheKillCounterFollowsTheWaveAndBounces) {
  EXPECT_EQ(top.KillCountText()->DisplayedText(), "0/0");  // the value at subscription
  kills.SetValue({.killCount = 3, .totalEnemyCount = 12});
  // The text changes within SetValue, before any frame; only the bounce needs time.
  EXPECT_EQ(top.KillCountText()->DisplayedText(), "3/12");
  // The bounce scales the text's parent, so the scale is read there.
  engine::Transform& frame = *top.KillCountText()->transform().Parent();
  EXPECT_TRUE(top.IsKillCountBouncing());
  Frames(3);
  EXPECT_GT(frame.LocalScale().x, 1.0f);
  // A new kill completes the running bounce before starting its own.
  kills.SetValue({.killCount = 4, .totalEnemyCount = 12});
  EXPECT_EQ(top.KillCountText()->DisplayedText(), "4/12");
  Frames(20);
  EXPECT_FALSE(top.IsKillCountBouncing());
  EXPECT_NEAR(frame.LocalScale().x, 1.0f, 1e-4f);
}

// Show and Hide are called on the bar directly here, without the state machine that would normally
// choose the moment.
TEST_F(TopBar, TheResetButtonIsOfferedOnlyWhileHunting) {
  engine::ui::Button& button = *top.ResetButton();
  engine::Animator& animator = *button.gameObject().GetComponent<engine::Animator>();
  top.Hide();
  EXPECT_FALSE(animator.GetBool(TopUI::kResetShowingFlag));
  // The click is refused right after Hide, before a frame has let the animator move.
  EXPECT_FALSE(button.Click());
  EXPECT_EQ(reset.resets, 0);

  top.Show();
  EXPECT_TRUE(animator.GetBool(TopUI::kResetShowingFlag));
  // The flag changes at once, but the animator needs frames to reach its state and the full scale.
  Frames(20);
  EXPECT_EQ(animator.GetCurrentStateInfo().name, "Shown");
  EXPECT_NEAR(button.transform().LocalScale().x, 1.0f, 1e-3f);
  EXPECT_TRUE(button.Click());
  EXPECT_EQ(reset.resets, 1);

  top.Hide();
  Frames(20);
  EXPECT_EQ(animator.GetCurrentStateInfo().name, "Hidden");
  // The hidden button is shrunk to nothing by its animation, so the scale is checked and not the
  // object's active flag.
  EXPECT_NEAR(button.transform().LocalScale().x, 0.0f, 1e-3f);
}

}  // namespace
