// The screen templates as a player would see them on a phone: every text readable, inside
// the screen and translated, every button big enough for a finger.
#include <gtest/gtest.h>

#include "engine/ui/button.h"
#include "engine/ui/localization.h"
#include "engine/ui/text.h"
#include "stage_ui_test_scene.h"

using namespace stageuitest;

namespace {

constexpr float kMinFontSize = 18;      // canvas units on the 540-wide reference
constexpr float kMinButtonHeight = 48;  // canvas units

class ScreenContent : public ScreenTest, public ::testing::WithParamInterface<const char*> {};

void ShowEverything(engine::Transform& t) {
  t.gameObject().SetActive(true);
  for (engine::Transform* child : t.Children()) ShowEverything(*child);
}

TEST_P(ScreenContent, EveryTextIsReadableInsideThePhoneAndEveryButtonFitsAFinger) {
  engine::GameObject& root = Load(GetParam());
  // Every panel at once, as each may show: none may reach off the screen.
  ShowEverything(root.transform());
  engine::LogCapture log;
  engine.Frame();
  const float scale = kPhone.x / 540.0f;
  int texts = 0;
  for (engine::ui::Text* text : root.GetComponentsInChildren<engine::ui::Text>()) {
    SCOPED_TRACE(text->gameObject().Name() + " of " +
                 text->transform().Parent()->gameObject().Name());
    ++texts;
    EXPECT_GE(text->fontSize, kMinFontSize);
    if (!text->term.empty()) {
      EXPECT_TRUE(engine::ui::Localization::Of(engine).HasTerm(text->term)) << text->term;
    }
    const engine::ui::UiRect r = engine::ui::FindRectTransform(text->gameObject())->ScreenRect();
    EXPECT_GE(r.min.x, -0.5f);
    EXPECT_GE(r.min.y, -0.5f);
    EXPECT_LE(r.max.x, kPhone.x + 0.5f);
    EXPECT_LE(r.max.y, kPhone.y + 0.5f);
  }
  EXPECT_GT(texts, 5);
  for (engine::ui::Button* button : root.GetComponentsInChildren<engine::ui::Button>()) {
    SCOPED_TRACE(button->gameObject().Name());
    EXPECT_GE(engine::ui::FindRectTransform(button->gameObject())->ScreenRect().Height(),
              kMinButtonHeight * scale - 0.5f);
  }
  // Nothing is reported as the screens are laid out and drawn (a missing term would be).
  EXPECT_EQ(log.Count(engine::LogLevel::Warning), 0)
      << (log.Lines().empty() ? "" : log.Lines()[0].text);
  EXPECT_EQ(log.Count(engine::LogLevel::Error), 0);
}

INSTANTIATE_TEST_SUITE_P(Templates, ScreenContent,
                         ::testing::Values("UI/StageUI", "UI/ResultScreens"));

}  // namespace
