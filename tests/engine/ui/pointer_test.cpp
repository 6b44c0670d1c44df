// Hit testing and pointer routing: which element a finger lands on, which handler hears it,
// when a press is a click and when it is a drag, and what goes on to the world.
#include <gtest/gtest.h>

#include <algorithm>

#include "engine/core/log.h"
#include "ui_test_support.h"

using namespace uitest;

namespace {

// A 1000 x 1000 screen: a full-screen backdrop, then A and B overlapping, B after A.
class HitTest : public ::testing::Test {
 protected:
  // A covers 100 to 300 on both axes and B covers 200 to 400, so they share the square from 200 to
  // 300. The tests probe its middle, (250, 250).
  HitTest() {
    canvas = &MakeCanvas(e, {1000, 1000});
    back = &AddImage(canvas->transform(), "Back", {0, 0}, {1000, 1000});
    a = &AddImage(canvas->transform(), "A", {100, 100}, {200, 200});
    b = &AddImage(canvas->transform(), "B", {200, 200}, {200, 200});
  }
  // A miss becomes a word of its own, so hits and misses can be compared, and read in a failure
  // message, in the same way.
  std::string HitName(const Vec2& p) {
    GameObject* hit = UiSystem::Of(e).Raycast(p);
    return hit ? hit->Name() : "nothing";
  }
  Engine e;
  Canvas* canvas;
  Image* back;
  Image* a;
  Image* b;
};

TEST_F(HitTest, LaterSiblingsAreOnTop) {
  EXPECT_EQ(HitName({250, 250}), "B");
  EXPECT_EQ(HitName({150, 150}), "A");
  EXPECT_EQ(HitName({350, 350}), "B");
  EXPECT_EQ(HitName({600, 600}), "Back");
  EXPECT_EQ(HitName({1200, 600}), "nothing");  // off the screen

  // The sibling order is now B, Back, A. The backdrop covers B completely, so B can no longer be
  // hit anywhere.
  b->transform().SetAsFirstSibling();  // now under the backdrop
  e.Frame();
  EXPECT_EQ(HitName({250, 250}), "A");
  EXPECT_EQ(HitName({350, 350}), "Back");

  std::vector<GameObject*> all;
  // The single raycast gives the topmost hit; this one lists everything under the point, front to
  // back.
  UiSystem::Of(e).RaycastAll({250, 250}, all);
  std::vector<std::string> names;
  for (GameObject* g : all) names.push_back(g->Name());
  EXPECT_EQ(names, (std::vector<std::string>{"A", "Back", "B"}));
}

TEST_F(HitTest, WhatDoesNotBlockLetsPointersThrough) {
  struct Case {
    const char* what;
    std::function<void()> change;
    std::string atOverlap;  // at (250, 250), where B covers A
  };
  // Each change is made to the same scene, and the expected name tells how far the pointer gets:
  // "A" when only B lets it through, "nothing" when the whole canvas does. Not being interactable
  // or being fully transparent does not let a pointer through; only blocksRaycasts does that for a
  // group.
  const std::vector<Case> cases = {
      {"as built", [] {}, "B"},
      {"B is no raycast target", [&] { b->raycastTarget = false; }, "A"},
      {"B's image is switched off", [&] { b->SetEnabled(false); }, "A"},
      {"B is inactive", [&] { b->gameObject().SetActive(false); }, "A"},
      {"a group over B does not block",
       [&] { b->gameObject().AddComponent<CanvasGroup>().blocksRaycasts = false; }, "A"},
      {"a group over B is only not interactable",
       [&] { b->gameObject().AddComponent<CanvasGroup>().interactable = false; }, "B"},
      {"a see-through group still blocks",
       [&] { b->gameObject().AddComponent<CanvasGroup>().alpha = 0; }, "B"},
      {"a group above everything does not block",
       [&] { canvas->gameObject().AddComponent<CanvasGroup>().blocksRaycasts = false; }, "nothing"},
      {"groups below one that does not block cannot block again",
       [&] {
         // B gets a group with its default settings, which does not bring B back: one group above
         // that does not block is enough.
         canvas->gameObject().AddComponent<CanvasGroup>().blocksRaycasts = false;
         b->gameObject().AddComponent<CanvasGroup>();
       },
       "nothing"},
      {"the canvas's raycaster is off",
       [&] { canvas->gameObject().AddComponent<GraphicRaycaster>().SetEnabled(false); }, "nothing"},
  };
  for (const Case& c : cases) {
    // Undo the previous case.
    for (Component* comp :
         std::vector<Component*>{b->gameObject().GetComponent<CanvasGroup>(),
                                 canvas->gameObject().GetComponent<CanvasGroup>(),
                                 canvas->gameObject().GetComponent<GraphicRaycaster>()})
      if (comp) e.Destroy(*comp);
    // The flags are set back by hand because the loop above only removes added components. It also
    // removes any raycaster, so the "as built" case shows that a canvas without one can still be
    // hit; only a disabled one turns hits off.
    b->raycastTarget = true;
    b->SetEnabled(true);
    b->gameObject().SetActive(true);
    // Lets the restored scene settle before the next change is made to it.
    e.Frame();
    c.change();
    e.Frame();
    EXPECT_EQ(HitName({250, 250}), c.atOverlap) << c.what;
  }
}

TEST_F(HitTest, AGroupThatIgnoresItsParentsBlocksAgain) {
  CanvasGroup& outer = canvas->gameObject().AddComponent<CanvasGroup>();
  outer.blocksRaycasts = false;
  CanvasGroup& inner = a->gameObject().AddComponent<CanvasGroup>();
  // Cuts A off from the outer group, so A's own setting decides. The backdrop has no such group
  // and stays open to the world, as the second check shows.
  inner.ignoreParentGroups = true;
  e.Frame();
  EXPECT_EQ(HitName({150, 150}), "A");
  EXPECT_EQ(HitName({600, 600}), "nothing");
}

TEST_F(HitTest, AMaskClipsHitsToItsRectangle) {
  a->gameObject().AddComponent<RectMask>();
  // Sticks out of A to the left; only the part inside A can be hit.
  AddImage(a->transform(), "Overhang", {-80, 20}, {150, 50});
  e.Frame();
  // The overhang starts 80 left of A's edge at 100, so it spans 20 to 170 across and 120 to 170
  // up. This point is inside that rectangle but left of A, so the mask rejects it and the backdrop
  // behind is hit.
  EXPECT_EQ(HitName({40, 140}), "Back");       // outside A
  EXPECT_EQ(HitName({150, 140}), "Overhang");  // inside A
}

TEST_F(HitTest, HigherSortingOrderCanvasesAreOnTop) {
  Canvas& popup = MakeCanvas(e, {1000, 1000}, "Popup");
  popup.sortingOrder = 5;
  AddImage(popup.transform(), "Dialog", {0, 0}, {500, 500});
  // 10 beats the popup's 5 although the popup was created later. Set back to 0 below, it loses
  // again.
  canvas->sortingOrder = 10;  // the first canvas now goes over the popup
  e.Frame();
  EXPECT_EQ(HitName({250, 250}), "B");
  canvas->sortingOrder = 0;
  e.Frame();
  EXPECT_EQ(HitName({250, 250}), "Dialog");
  // Outside the 500 x 500 dialog the popup canvas has nothing to hit, so the pointer falls through
  // to the canvas beneath.
  EXPECT_EQ(HitName({700, 700}), "Back");
}

// A button inside a panel that takes drags (as a page of a scroller does).
class Routing : public ::testing::Test {
 protected:
  // The button covers 100 to 200 on both axes, so (150, 150) is its middle. It handles clicks but
  // not drags; the panel around it records drags, which is what lets the tests tell the two apart.
  Routing() {
    canvas = &MakeCanvas(e, {1000, 1000});
    AddImage(canvas->transform(), "Back", {0, 0}, {1000, 1000});
    Image& panelImage = AddImage(canvas->transform(), "Panel", {0, 0}, {600, 600});
    panel = &panelImage.gameObject();
    panel->AddComponent<DragRecorder>().log = &log;
    Image& image = AddImage(panel->transform(), "Button", {100, 100}, {100, 100});
    button = &image.gameObject().AddComponent<Button>();
    button->OnClick().Subscribe([this](rx::Unit) { ++clicks; });
  }
  Engine e;
  EventLog log;
  Canvas* canvas;
  GameObject* panel;
  Button* button;
  int clicks = 0;
};

TEST_F(Routing, AClickIsAPressAndReleaseOverTheButtonWithoutADrag) {
  struct Case {
    const char* what;
    int pointer;
    std::vector<Vec2> moves;
    Vec2 up;
    bool interactable = true;
    int clicks;
  };
  // A drag starts once the pointer is 10 pixels from where it was pressed. The wobble gets about 6
  // away and is still a click. The drag out gets 40 away, and coming back to the press point does
  // not turn it into a click again.
  const Case cases[] = {
      {"a tap", 0, {}, {150, 150}, true, 1},
      {"a wobble under the threshold", 0, {{155, 153}, {148, 151}}, {148, 151}, true, 1},
      {"a drag out and back", 0, {{190, 150}, {150, 150}}, {150, 150}, true, 0},
      {"released beside the button", 0, {{152, 150}}, {250, 150}, true, 0},
      {"the left mouse button", input::kMouseLeft, {}, {150, 150}, true, 1},
      {"the right mouse button", input::kMouseRight, {}, {150, 150}, true, 0},
      {"not interactable", 0, {}, {150, 150}, false, 0},
  };
  for (const Case& c : cases) {
    clicks = 0;
    button->SetInteractable(c.interactable);
    // A new pointer for each case, so no press state carries over from one to the next.
    Finger f(e, c.pointer);
    f.Down({150, 150});
    for (const Vec2& m : c.moves) f.Move(m);
    f.Up(c.up);
    EXPECT_EQ(clicks, c.clicks) << c.what;
  }
  // Pressed on the backdrop, released on the button: not a click either.
  clicks = 0;
  button->SetInteractable(true);
  Finger f(e);
  // Outside the 600 x 600 panel as well, so the press belongs to neither the button nor the panel.
  f.Down({800, 800});
  f.Up({150, 150});
  EXPECT_EQ(clicks, 0);
}

TEST_F(Routing, AGroupThatIsNotInteractableStopsClicksButKeepsThePointer) {
  CanvasGroup& group = panel->AddComponent<CanvasGroup>();
  group.interactable = false;
  EventLog world;
  // Hears only the pointer events that the interface did not take for itself.
  UiSystem::Of(e).UnhandledPointerEvents().Subscribe(
      [&](const input::PointerEvent&) { world.lines.push_back("world"); });
  Finger f(e);
  f.Tap({150, 150});
  EXPECT_EQ(clicks, 0);
  EXPECT_FALSE(button->IsInteractable());
  EXPECT_TRUE(world.lines.empty());  // the greyed button still covers the world
  // The button's own flag was never changed. Its state and its tint both take the groups above it
  // into account.
  EXPECT_EQ(button->TargetGraphic()->Tint(), button->disabledColor);
  group.interactable = true;
  f.Tap({150, 150});
  EXPECT_EQ(clicks, 1);
}

TEST_F(Routing, APressedButtonShowsItsPressedLookUntilReleased) {
  Finger f(e);
  // Held down without moving, so no drag can take the press away before it is checked.
  f.Down({150, 150});
  EXPECT_TRUE(button->IsPressed());
  EXPECT_EQ(button->TargetGraphic()->Tint(), button->pressedColor);
  f.Up({150, 150});
  EXPECT_FALSE(button->IsPressed());
  EXPECT_EQ(button->TargetGraphic()->Tint(), button->normalColor);
}

TEST_F(Routing, DragEventsBubbleToTheNearestDragHandlerInOrder) {
  // Writes to the same log as the panel's recorder, so the order of events across the two objects
  // can be checked as one list.
  button->gameObject().AddComponent<PressRecorder>().log = &log;
  Finger f(e);
  f.Down({150, 150});
  f.Move({155, 150});  // under the threshold of 10 pixels: nothing yet
  f.Move({165, 150});  // past it: the drag begins, the press lets go
  f.Move({200, 170});
  f.Up({220, 180});
  // The second move causes three entries: the panel's drag begins, the button is released, and the
  // first drag step follows at once. The third move adds the other drag step. The release adds
  // only the end, although it is 20 pixels further on.
  const std::vector<std::string> expected = {
      "Button:down", "Panel:beginDrag", "Button:up", "Panel:drag", "Panel:drag", "Panel:endDrag",
  };
  EXPECT_EQ(log.lines, expected);
  EXPECT_EQ(clicks, 0);
  // The data is indexed below in step with the lines, so a shorter list has to stop the test here.
  ASSERT_EQ(log.data.size(), expected.size());
  const PointerEventData& begin = log.data[1];
  EXPECT_EQ(begin.pressPosition, Vec2(150, 150));
  EXPECT_EQ(begin.position, Vec2(165, 150));
  // The press landed on the button, but the drag belongs to the nearest parent that handles drags.
  EXPECT_EQ(begin.pointerDrag, panel);
  EXPECT_TRUE(begin.dragging);
  // Cleared when the drag begins, which is why letting go later is not a click.
  EXPECT_FALSE(begin.eligibleForClick);
  const PointerEventData& drag = log.data[4];
  // Measured from the previous move and not from the press: (200, 170) minus (165, 150).
  EXPECT_EQ(drag.delta, Vec2(35, 20));
  const PointerEventData& end = log.data[5];
  EXPECT_EQ(end.position, Vec2(220, 180));
  EXPECT_EQ(end.pointerCurrentRaycast, panel);  // released over the panel, beside the button
}

TEST_F(Routing, ADragThatLosesItsTargetEndsQuietly) {
  Finger f(e);
  f.Down({150, 150});
  // 50 pixels in one step, so the beginning and the first drag step both come from this move.
  f.Move({200, 150});
  ASSERT_EQ(log.lines, (std::vector<std::string>{"Panel:beginDrag", "Panel:drag"}));
  // The button is a child of the panel, so both the pressed object and the dragged one are gone
  // while the finger is still down.
  e.Destroy(*panel);
  f.Move({250, 150});
  f.Up({260, 150});
  // Still the two lines from before: nobody is left to be told that the drag ended. The pointer's
  // own state must be cleared all the same, or the next press would start with leftovers.
  EXPECT_EQ(log.lines.size(), 2u);
  EXPECT_EQ(UiSystem::Of(e).PointerState(0), nullptr);
}

TEST_F(Routing, TwoFingersPressTwoButtonsAtOnce) {
  Image& other = AddImage(canvas->transform(), "Other", {700, 700}, {100, 100});
  int otherClicks = 0;
  other.gameObject().AddComponent<Button>().OnClick().Subscribe([&](rx::Unit) { ++otherClicks; });
  input::Input& in = e.Service<input::Input>();
  // Injected directly so that both presses arrive in the same frame.
  in.InjectPointer({input::PointerKind::Down, 0, {150, 150}});
  in.InjectPointer({input::PointerKind::Down, 1, {750, 750}});
  e.Frame();
  EXPECT_TRUE(UiSystem::Of(e).IsPointerOverUi(0));
  EXPECT_TRUE(UiSystem::Of(e).IsPointerOverUi(1));
  // Lifted in the opposite order to the presses: each release must find its own press by pointer
  // number.
  in.InjectPointer({input::PointerKind::Up, 1, {750, 750}});
  in.InjectPointer({input::PointerKind::Up, 0, {150, 150}});
  e.Frame();
  EXPECT_EQ(clicks, 1);
  EXPECT_EQ(otherClicks, 1);
}

TEST(RoutingToTheWorld, GesturesThatStartOffTheInterfaceGoToTheWorldWhole) {
  Engine e;
  Canvas& canvas = MakeCanvas(e, {1000, 1000});
  Image& image = AddImage(canvas.transform(), "Card", {0, 0}, {200, 200});
  EventLog log;
  image.gameObject().AddComponent<DragRecorder>().log = &log;
  std::vector<input::PointerEvent> world;
  UiSystem::Of(e).UnhandledPointerEvents().Subscribe(
      [&](const input::PointerEvent& ev) { world.push_back(ev); });

  Finger f(e);
  f.Down({500, 500});
  f.Move({100, 100});  // over the card now, but the gesture is the world's
  f.Up({100, 100});
  EXPECT_TRUE(log.lines.empty());
  // The world gets the whole gesture unchanged, including the two events over the card. Whoever
  // takes the press keeps the pointer until it is released.
  const std::vector<input::PointerEvent> expected = {
      {input::PointerKind::Down, 0, {500, 500}},
      {input::PointerKind::Move, 0, {100, 100}},
      {input::PointerKind::Up, 0, {100, 100}},
  };
  EXPECT_EQ(world, expected);

  // And one that starts on the card stays with the interface even off it.
  world.clear();
  // The same pointer number again: the previous release has ended that gesture, so ownership is
  // decided afresh.
  f.Down({100, 100});
  EXPECT_TRUE(UiSystem::Of(e).IsPointerOverUi(0));
  f.Move({600, 600});
  f.Up({600, 600});
  EXPECT_TRUE(world.empty());
  // These are the log's first lines, since the gesture before left no trace in it. The end arrives
  // although the finger is far off the card.
  EXPECT_EQ(log.lines, (std::vector<std::string>{"Card:beginDrag", "Card:drag", "Card:endDrag"}));
}

TEST(RoutingToTheWorld, StrayEventsAreDroppedAndADoublePressIsReported) {
  Engine e;
  MakeCanvas(e, {100, 100});
  UiSystem& ui = UiSystem::Of(e);
  int world = 0;
  ui.UnhandledPointerEvents().Subscribe([&](const input::PointerEvent&) { ++world; });
  LogCapture log;
  // Handed straight to the router, past the input service, so that sequences no well-behaved
  // finger produces can be tried.
  ui.RoutePointerEvent({input::PointerKind::Move, 3, {1, 1}});  // never went down
  ui.RoutePointerEvent({input::PointerKind::Up, 3, {1, 1}});
  ui.RoutePointerEvent({input::PointerKind::Down, 3, {1, 1}});
  ui.RoutePointerEvent({input::PointerKind::Down, 3, {2, 2}});  // twice
  // The canvas is empty, so a valid press goes to the world. The stray move and release are
  // dropped before it, and the second press is reported and not passed on, which leaves one.
  EXPECT_EQ(world, 1);
  EXPECT_TRUE(log.Contains(LogLevel::Warning, "went down twice"));
}

}  // namespace

TEST_F(Routing, ARunThatDrawsNothingStillLaysOutAndTakesClicks) {
  // Headless play: no draw list, but every rectangle where a finger would find it.
  UiSystem& ui = UiSystem::Of(e);
  ui.SetDrawListWanted(false);
  RectTransform& rect = *FindRectTransform(button->gameObject());
  // The rectangle's corner moves to (300, 300). At 100 x 100 its centre is then (350, 350), where
  // both the check and the finger below look for it.
  rect.anchoredPosition = {300, 300};  // moved by code, as a tween would
  e.Frame();
  EXPECT_TRUE(rect.IsResolved());
  EXPECT_EQ(rect.ScreenRect().Center(), Vec2(350, 350));
  // The layout was resolved in this same frame, so an empty list means that only the collecting
  // was skipped.
  EXPECT_EQ(ui.DrawList().Size(), 0u);
  Finger f(e);
  f.Down({350, 350});
  f.Up({350, 350});
  EXPECT_EQ(clicks, 1);
  // Wanted again, the next frame collects it.
  ui.SetDrawListWanted(true);
  // The switch itself collects nothing; the list is filled as part of a frame.
  e.Frame();
  EXPECT_GT(ui.DrawList().Size(), 0u);
}
