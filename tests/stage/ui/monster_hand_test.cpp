// The hand of cards at the bottom of the house screen, as the deck fills and empties it, in
// the screen's own template.
#include <gtest/gtest.h>

#include <vector>

#include "cards/info/monster_info_provider.h"
#include "engine/core/log.h"
#include "stage/ui/monster_card.h"
#include "stage/ui/monster_deck_ui.h"
#include "stage/ui/stage_ui.h"
#include "stage_ui_test_scene.h"

using namespace stageuitest;
using dusk::DeckCard;
using dusk::MonsterCardPage;
using dusk::MonsterDeckUIV2;
using dusk::MonsterPlayCard;

namespace {

// Checks the card hand against a freshly loaded screen template, with a small stand-alone deck and
// two monster records as its input. The fixture wires records to card data to hand, then shows the
// panel and lets it settle, so a test starts from a resting layout. Tests then call the hand
// directly, step frames, and read positions, opacity and object lifetime. Cards refer back to the
// fixture's deck by pointer, so that vector must keep its size once a test has begun. The
// screen-scale tests stand apart, because the screen size has to be set before the template is
// loaded.
class Hand : public ScreenTest {
 protected:
  Hand()
      : root(Load("UI/StageUI")),
        ui(*root.GetComponent<dusk::StageUI>()),
        hand(*ui.HandV2()),
        panel(*hand.ViewControl()) {
    // One record carries an explicit Wall place type and the other leaves it at its default, so
    // the wall marker can be checked on the second card.
    records.InitializeWith({
        {.id = 1101, .defaultPower = 100, .nameTerm = "monster/1101/name", .portrait = "P/1101"},
        {.id = 2101,
         .locatePlaceType = dusk::LocatePlaceType::Wall,
         .defaultPower = 90,
         .nameTerm = "monster/2101/name",
         .portrait = "P/2101"},
    });
    cardData.Initialize(&records);
    ui.Setup({});
    ui.UseDeckView(true);
    hand.Initialize({.cardData = &cardData});
    // Deploying: the panel is in and has settled.
    panel.Show();
    Seconds(0.5f);
    // Even ids become monster 1101 and odd ids 2101, with power 100 + i: card 3 is a 2101 with
    // power 103. Neighbouring cards therefore always differ in kind and power.
    for (int i = 0; i < 6; ++i)
      deck.push_back({.cardId = i, .monsterId = i % 2 ? 2101 : 1101, .monsterLevel = 2,
                      .power = 100 + i});
  }
  // Adding 0.5 rounds to the nearest frame before the cast truncates. 0.15 s is 9 frames even if
  // the float product falls just below 9.
  void Seconds(float s) { Frames(static_cast<int>(s * 60.0f + 0.5f)); }
  // The pointers aim into deck itself, so n may not exceed its six cards, and growing deck
  // afterwards would leave them dangling.
  std::vector<DeckCard*> Cards(int n) {
    std::vector<DeckCard*> out;
    for (int i = 0; i < n; ++i) out.push_back(&deck[static_cast<size_t>(i)]);
    return out;
  }
  static float X(const MonsterPlayCard* card) { return card->Rect()->anchoredPosition.x; }
  static float Y(const MonsterPlayCard* card) { return card->Rect()->anchoredPosition.y; }
  // Reads the front card, so the hand must not be empty when this is called.
  float Width() const { return hand.Hand().front()->Rect()->sizeDelta.x; }

  engine::GameObject& root;
  dusk::StageUI& ui;
  MonsterDeckUIV2& hand;
  dusk::MonsterDeckUIViewControl& panel;
  dusk::MonsterInfoProvider records;
  // Initialised from root, which is why root has to be declared earlier: members are constructed
  // in declaration order.
  dusk::MonsterCardUIDataProvider& cardData = root.AddComponent<dusk::MonsterCardUIDataProvider>();
  std::vector<DeckCard> deck;
};

TEST_F(Hand, AHandOfTwoIsCentredAndAHandOfThreeSpreadsFromTheMiddle) {
  // The count sets the number of slots, not of cards. It comes before the deal so that the two
  // cards are laid out for two slots from the start, at -step/2 and +step/2.
  hand.SetHandCount(2);
  hand.InitializeHand(Cards(2));
  ASSERT_EQ(hand.Hand().size(), 2u);
  const float step = Width() + MonsterCardPage::CARD_GAP;
  EXPECT_FLOAT_EQ(X(hand.Hand()[0]), -step / 2);
  EXPECT_FLOAT_EQ(X(hand.Hand()[1]), step / 2);
  EXPECT_FLOAT_EQ(Y(hand.Hand()[0]), 0);

  // Three slots lie at -step, 0 and +step. With two cards dealt, the rightmost slot stays empty.
  hand.SetHandCount(3);  // the cards glide to the wider row
  Seconds(1);
  EXPECT_FLOAT_EQ(X(hand.Hand()[0]), -step);
  EXPECT_FLOAT_EQ(X(hand.Hand()[1]), 0);

  // Each card shows its kind, level and power, whole and touchable.
  const MonsterPlayCard& first = *hand.Hand()[0];
  auto& face = *dynamic_cast<dusk::MonsterCardV2*>(first.Face());
  EXPECT_EQ(first.CardId, 0);
  EXPECT_EQ(first.MonsterId(), 1101);
  // The record holds just the term monster/1101/name, so the displayed name has to come from a
  // text lookup.
  EXPECT_EQ(face.NameText()->DisplayedText(), "Hungry Bed");
  EXPECT_EQ(face.PowerText()->DisplayedText(), "100");
  EXPECT_EQ(face.CardCounter.Value(), 1);
  EXPECT_EQ(face.CardLevel.Value(), 2);
  EXPECT_TRUE(first.ReceivesPointer());
  EXPECT_FLOAT_EQ(first.Alpha(), 1);
  EXPECT_TRUE(hand.Hand()[1]->Face()->IsOpen());
  // Card 1 is a 2101, whose record places it on a wall, so its marker must be on.
  EXPECT_TRUE(dynamic_cast<dusk::MonsterCardV2*>(hand.Hand()[1]->Face())
                  ->WallMarker()->gameObject().ActiveSelf());
}

TEST_F(Hand, ADrawnCardEntersFromTheRightAndReachesItsSlotAfterTheOthers) {
  hand.InitializeHand(Cards(2));
  hand.DrawCard(deck[2]);
  MonsterPlayCard* drawn = hand.Hand()[2];
  EXPECT_FLOAT_EQ(X(drawn), MonsterDeckUIV2::DRAW_ENTRY_X);
  EXPECT_EQ(hand.Page()->CardCount(), 3);
  // No count was set in this test, so three cards filling the page also pins the default number of
  // slots.
  EXPECT_TRUE(hand.Page()->IsFull());

  // The third card sets off 0.2 s after the first.
  Seconds(0.15f);
  EXPECT_FLOAT_EQ(X(drawn), MonsterDeckUIV2::DRAW_ENTRY_X);
  Seconds(0.15f);
  // Entering from the right means x falls towards the slot. At 0.3 s the card has started, and by
  // 0.6 s it must be at rest.
  EXPECT_LT(X(drawn), MonsterDeckUIV2::DRAW_ENTRY_X);
  Seconds(0.3f);
  EXPECT_FLOAT_EQ(X(drawn), Width() + MonsterCardPage::CARD_GAP);
  EXPECT_FALSE(drawn->IsMoving());

  // The same card cannot come twice.
  engine::LogCapture log;
  // The duplicate is refused with one warning and the hand stays at three cards.
  hand.DrawCard(deck[2]);
  EXPECT_EQ(hand.Hand().size(), 3u);
  EXPECT_EQ(log.Count(engine::LogLevel::Warning), 1);
}

TEST_F(Hand, APlayedCardFadesUpwardsAndGoesWhileTheRestCloseUp) {
  hand.InitializeHand(Cards(3));
  MonsterPlayCard* played = hand.Hand()[0];
  // The handle is taken while the card is alive. Once the fade ends the raw pointer dangles, and
  // only the handle can still be asked whether the object exists.
  engine::Handle<engine::GameObject> playedObject = played->gameObject().GetHandle();
  hand.UseCard(0);
  // Touch, hand list and page let go of the card at once, while its object lives on for the fade.
  // A card on its way out can't be picked up again.
  EXPECT_FALSE(played->ReceivesPointer());
  EXPECT_EQ(hand.Hand().size(), 2u);
  EXPECT_FALSE(hand.Page()->Contains(*played));
  Seconds(0.25f);
  EXPECT_GT(played->Alpha(), 0);
  EXPECT_LT(played->Alpha(), 1);
  EXPECT_GT(Y(played), 0);
  Seconds(0.4f);
  EXPECT_EQ(playedObject.Get(), nullptr);  // gone once out of sight
  // Two cards remain but the page still has three slots, so they close up to -step and 0. Centring
  // them as a pair takes the SetHandCount(2) below.
  const float step = Width() + MonsterCardPage::CARD_GAP;
  EXPECT_FLOAT_EQ(X(hand.Hand()[0]), -step);  // the gap at the left is closed
  EXPECT_FLOAT_EQ(X(hand.Hand()[1]), 0);
  hand.SetHandCount(2);
  Seconds(0.6f);
  EXPECT_FLOAT_EQ(X(hand.Hand()[0]), -step / 2);
  EXPECT_FLOAT_EQ(X(hand.Hand()[1]), step / 2);

  engine::LogCapture log;
  // Ids in this deck run from 0 to 5, so 42 matches nothing: one warning, and the hand is
  // unchanged.
  hand.UseCard(42);
  EXPECT_EQ(log.Count(engine::LogLevel::Warning), 1);
  EXPECT_EQ(hand.Hand().size(), 2u);
}

TEST_F(Hand, HoldingACardMovesTheWholeHandDownAndReleasingBringsItBack) {
  hand.InitializeHand(Cards(3));
  MonsterPlayCard& card = *hand.Hand()[1];
  card.Hold();
  EXPECT_TRUE(hand.IsHoldingCard());
  Seconds(0.5f);
  EXPECT_FLOAT_EQ(panel.Height(), dusk::MonsterDeckUIViewControl::MOVED_DOWN_HEIGHT);
  EXPECT_FLOAT_EQ(card.Alpha(), MonsterPlayCard::HELD_ALPHA);
  EXPECT_FLOAT_EQ(Y(&card), MonsterPlayCard::HELD_HEIGHT);
  card.Hold();  // no change, nothing replayed
  // One release ends the hold although Hold was called twice, so holds are not counted.
  card.Release();
  EXPECT_FALSE(hand.IsHoldingCard());
  Seconds(0.5f);
  EXPECT_FLOAT_EQ(panel.Height(), 0);
  EXPECT_FLOAT_EQ(card.Alpha(), 1);
  EXPECT_FLOAT_EQ(Y(&card), 0);

  // No frames pass between these calls and their checks: both hiding and Reset take effect
  // immediately, opacity and touch together.
  card.DisappearImmediately();
  EXPECT_FLOAT_EQ(card.Alpha(), 0);
  EXPECT_FALSE(card.ReceivesPointer());
  card.Reset();
  EXPECT_FLOAT_EQ(card.Alpha(), 1);
  EXPECT_TRUE(card.ReceivesPointer());
}

TEST_F(Hand, ANewHandReplacesTheOldAndClearingDestroysEveryCard) {
  hand.InitializeHand(Cards(3));
  std::vector<engine::Handle<engine::GameObject>> old;
  for (MonsterPlayCard* c : hand.Hand()) old.push_back(c->gameObject().GetHandle());
  std::vector<DeckCard*> next = {&deck[3], &deck[4], &deck[5]};
  hand.InitializeHand(next);
  // Destroyed objects are looked for one frame after the call, not straight after it.
  Frames(1);
  for (auto& h : old) EXPECT_EQ(h.Get(), nullptr);
  ASSERT_EQ(hand.Hand().size(), 3u);
  EXPECT_EQ(hand.Hand()[0]->CardId, 3);
  EXPECT_EQ(hand.Page()->CardCount(), 3);

  hand.ClearHand();
  Frames(1);
  EXPECT_TRUE(hand.Hand().empty());
  EXPECT_TRUE(hand.Page()->IsEmpty());
  EXPECT_EQ(hand.Page()->transform().ChildCount(), 0u);
  // With no cards left there is nothing to fall back on, so the result is null even for a monster
  // the deck contains.
  EXPECT_EQ(hand.GetMonsterCardTransform(1101), nullptr);
}

TEST_F(Hand, LevelUpsCountsLeftAndTheCardAFingerPointsAt) {
  hand.InitializeHand(Cards(2));
  // A copy keeps the card's id and monster while deck[1] stays at level 2, so the new values can
  // be told apart from the old.
  DeckCard upgraded = deck[1];
  upgraded.monsterLevel = 4;
  upgraded.power = 150;
  hand.UpdateCardLevel(upgraded);
  auto& face = *dynamic_cast<dusk::MonsterCardV2*>(hand.Hand()[1]->Face());
  EXPECT_EQ(face.CardLevel.Value(), 4);
  EXPECT_EQ(face.PowerText()->DisplayedText(), "150");
  Frames(1);
  auto& stars = Find<dusk::MonsterCardLevelViewer>(face.gameObject(), "Stars");
  EXPECT_EQ(stars.StarsShown(), 4);

  hand.SetMonsterLeftCount(4);
  EXPECT_EQ(hand.MonstersLeftText()->DisplayedText(), "Monsters left: 4");
  Frames(3);
  // Three frames in, the scale must be off 1. Eighteen frames later it must be back, or the text
  // would keep a wrong size.
  EXPECT_NE(hand.MonstersLeftText()->transform().LocalScale().x, 1.0f);  // it bounces
  Seconds(0.3f);
  EXPECT_FLOAT_EQ(hand.MonstersLeftText()->transform().LocalScale().x, 1.0f);

  EXPECT_EQ(hand.GetMonsterCardTransform(2101), hand.Hand()[1]->Rect());
  // An id that isn't in the hand yields the first card, so a caller still gets a place to point
  // at.
  EXPECT_EQ(hand.GetMonsterCardTransform(1501), hand.Hand()[0]->Rect());  // not in the hand
}

TEST_F(Hand, TheOlderPagedViewReplacesTheHandWhenTheHouseUsesTheOlderDeck) {
  ui.UseDeckView(false);
  // The hand is switched off rather than destroyed, which lets the second call bring the same
  // object back.
  EXPECT_FALSE(hand.gameObject().ActiveSelf());
  ASSERT_NE(ui.HandV1(), nullptr);
  EXPECT_TRUE(ui.HandV1()->gameObject().ActiveSelf());
  EXPECT_FALSE(ui.Shuffle()->gameObject().ActiveSelf());
  ui.UseDeckView(true);
  EXPECT_TRUE(hand.gameObject().ActiveSelf());
  EXPECT_FALSE(ui.HandV1()->gameObject().ActiveSelf());
  EXPECT_TRUE(ui.Shuffle()->gameObject().ActiveSelf());
}

TEST_F(Hand, TheShuffleButtonAsksTheDeckForAFreshHand) {
  int shuffles = 0;
  ui.Shuffle()->Bind([&shuffles] { ++shuffles; });
  ASSERT_TRUE(ui.Shuffle()->Button()->Click());
  EXPECT_EQ(shuffles, 1);
}

TEST(HandSize, TheHandShrinksOnlyOnScreensSquatterThanNineBySixteen) {
  struct Case {
    float width, height, scale;
  };
  // Nine by sixteen is 0.5625. 600x800 is 0.75 wide for its height, and 0.5625 / 0.75 gives the
  // scale 0.75. 1080x2400 is narrower, at 0.45, and stays at 1. A width of zero must also give 1.
  for (const Case c : {Case{540, 960, 1}, Case{1080, 2400, 1}, Case{600, 800, 0.75f},
                       Case{768, 1024, 0.75f}, Case{0, 960, 1}}) {
    SCOPED_TRACE(testing::Message() << c.width << "x" << c.height);
    EXPECT_FLOAT_EQ(dusk::MonsterDeckUIParentSizeModifier::ScaleFor(c.width, c.height), c.scale);
  }
}

// Separate from Hand, whose constructor loads the template before a test body could change the
// screen size.
class SquatScreen : public ScreenTest {};

TEST_F(SquatScreen, TheHandIsScaledDownWhenTheScreenIsShown) {
  engine::ui::UiSystem::Of(engine).SetScreenSize({600, 800});
  engine::GameObject& root = Load("UI/StageUI");
  root.transform().Find("DeckPanel")->gameObject().SetActive(true);
  Frames(2);
  const engine::Vec3 scale = root.transform().Find("DeckPanel/Cards")->LocalScale();
  EXPECT_FLOAT_EQ(scale.x, 0.75f);
  EXPECT_FLOAT_EQ(scale.y, 0.75f);
}

}  // namespace

namespace {

TEST_F(Hand, AFullHandIsReadableOnThePhoneAndNoTwoCardsOverlap) {
  hand.InitializeHand(Cards(3));
  engine::LogCapture log;
  Frames(2);
  const std::vector<MonsterPlayCard*> cards = hand.Hand();
  for (size_t i = 0; i < cards.size(); ++i) {
    const engine::ui::UiRect r = cards[i]->Rect()->ScreenRect();
    EXPECT_GE(r.min.x, 0);
    EXPECT_LE(r.max.x, kPhone.x);
    EXPECT_GE(r.min.y, 0);
    if (i > 0) {
      // Strictly less, so even touching edges fail.
      EXPECT_LT(cards[i - 1]->Rect()->ScreenRect().max.x, r.min.x);
    }
    for (engine::ui::Text* text : cards[i]->gameObject().GetComponentsInChildren<engine::ui::Text>()) {
      SCOPED_TRACE(text->gameObject().Name());
      EXPECT_GE(text->fontSize, 18);
      const engine::ui::UiRect t = engine::ui::FindRectTransform(text->gameObject())->ScreenRect();
      // Half a unit of slack absorbs rounding in the layout. Text is held to its card's left and
      // right edges only.
      EXPECT_GE(t.min.x, r.min.x - 0.5f);
      EXPECT_LE(t.max.x, r.max.x + 0.5f);
    }
  }
  // On failure the first captured line is printed. The empty check keeps Lines()[0] from being
  // read when nothing was logged.
  EXPECT_EQ(log.Count(engine::LogLevel::Warning), 0)
      << (log.Lines().empty() ? "" : log.Lines()[0].text);
}

}  // namespace
