// The card hand's panel of the house screen: sliding in and out, and out of the way while a
// card is held.
#include <gtest/gtest.h>

#include "stage/ui/monster_deck_ui_view_control.h"
#include "stage/ui/stage_ui.h"
#include "stage_ui_test_scene.h"

using namespace stageuitest;
using dusk::MonsterDeckUIViewControl;

namespace {

class DeckPanel : public ScreenTest {
 protected:
  DeckPanel()
      : root(Load("UI/StageUI")), panel(Find<MonsterDeckUIViewControl>(root, "DeckPanel")) {}
  void Settle() { Frames(static_cast<int>(MonsterDeckUIViewControl::MOVE_DURATION * 60) + 2); }
  engine::GameObject& root;
  MonsterDeckUIViewControl& panel;
};

TEST_F(DeckPanel, ShowSlidesAndFadesInOnceAndHideSwitchesItOffAfterSlidingOut) {
  ASSERT_FALSE(panel.gameObject().ActiveSelf());
  panel.Show();
  EXPECT_TRUE(panel.gameObject().ActiveSelf());
  EXPECT_FLOAT_EQ(panel.Height(), MonsterDeckUIViewControl::HIDDEN_HEIGHT);
  EXPECT_FLOAT_EQ(panel.Alpha(), 0);
  Frames(10);
  const float halfway = panel.Height();
  EXPECT_GT(halfway, MonsterDeckUIViewControl::HIDDEN_HEIGHT);
  panel.Show();  // already showing: the slide goes on undisturbed
  Settle();
  EXPECT_FLOAT_EQ(panel.Height(), 0);
  EXPECT_FLOAT_EQ(panel.Alpha(), 1);

  panel.Hide();
  Frames(5);
  EXPECT_TRUE(panel.gameObject().ActiveSelf());
  Settle();
  EXPECT_FALSE(panel.gameObject().ActiveSelf());
  EXPECT_FLOAT_EQ(panel.Alpha(), 0);
}

TEST_F(DeckPanel, HoldingACardMovesTheHandDownAndReleasingBringsItBack) {
  panel.Show();
  Settle();
  panel.MoveDown();
  Settle();
  EXPECT_FLOAT_EQ(panel.Height(), MonsterDeckUIViewControl::MOVED_DOWN_HEIGHT);
  EXPECT_FLOAT_EQ(panel.RestHeight(), 0);
  panel.RestorePosition();
  Frames(3);
  panel.MoveDown();  // a new move replaces the one under way
  Settle();
  EXPECT_FLOAT_EQ(panel.Height(), MonsterDeckUIViewControl::MOVED_DOWN_HEIGHT);
  panel.RestorePosition();
  Settle();
  EXPECT_FLOAT_EQ(panel.Height(), 0);
}

TEST_F(DeckPanel, DeactivateSwitchesItOffAtOnce) {
  panel.Show();
  Frames(3);
  panel.Deactivate();
  EXPECT_FALSE(panel.gameObject().ActiveSelf());
  EXPECT_FALSE(panel.IsShowing());
  // The screen's machine uses this panel when no other is handed to it.
  dusk::StageUI& ui = *root.GetComponent<dusk::StageUI>();
  ui.Setup({});
  EXPECT_EQ(ui.DeckPanel(), &panel);
  ui.StartFromDeploying();
  EXPECT_TRUE(panel.IsShowing());
}

}  // namespace
