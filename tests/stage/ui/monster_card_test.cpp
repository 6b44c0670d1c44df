// Card faces, their count badge and level stars, the card display data, and the older paged
// hand, from the game's card templates.
#include <gtest/gtest.h>

#include "cards/info/monster_info_provider.h"
#include "engine/core/log.h"
#include "stage/ui/monster_card.h"
#include "stage/ui/monster_deck_ui.h"
#include "stage/ui/stage_ui.h"
#include "stage_ui_test_scene.h"

using namespace stageuitest;
using dusk::MonsterCardCountViewer;
using dusk::MonsterCardUIData;
using dusk::MonsterCardV2;

namespace {

// Holds one play card from the template, with its face and the viewer that shows its count. The
// tests change the face and read the outcome from both.
class CardFace : public ScreenTest {
 protected:
  CardFace()
      : card(Load("UI/MonsterPlayCard")),
        face(*card.GetComponent<MonsterCardV2>()),
        count(*card.GetComponent<MonsterCardCountViewer>()) {
    Frames(1);  // the viewers take the face as it stands
  }
  // Turns seconds into frames at 60 a second. The added half rounds to the nearest frame, so a
  // product a hair below a whole number loses none: 0.3 gives 18 frames and 0.27, which is 16.2,
  // gives 16.
  void Seconds(float s) { Frames(static_cast<int>(s * 60.0f + 0.5f)); }
  float BadgeScale() const { return count.Badge()->transform().LocalScale().x; }

  engine::GameObject& card;
  MonsterCardV2& face;
  MonsterCardCountViewer& count;
  // No place type is given, so the default applies, and an open card of this kind shows the floor
  // marker.
  const MonsterCardUIData bed{.name = "Hungry Bed", .portrait = "P/1101"};
};

TEST_F(CardFace, ALockedCardShowsQuestionMarksInGreyAndWhereItUnlocks) {
  // Locking hides the name and the power but keeps the picture, only in grey.
  face.Initialize(1101, false, bed);
  EXPECT_EQ(face.NameText()->DisplayedText(), "???");
  EXPECT_TRUE(face.Portrait()->greyscale);
  EXPECT_EQ(face.Portrait()->sprite, "P/1101");
  EXPECT_TRUE(face.LockedObject()->ActiveSelf());
  EXPECT_FALSE(face.PowerObject()->ActiveSelf());
  face.SetUnlockAt(7);
  EXPECT_EQ(face.UnlockText()->DisplayedText(), "Unlocks at house 7");

  // The card data is not handed in again: the face has kept the real name behind the question
  // marks and puts it back here.
  face.SetOpen(true);
  EXPECT_EQ(face.NameText()->DisplayedText(), "Hungry Bed");
  EXPECT_FALSE(face.Portrait()->greyscale);
  EXPECT_FALSE(face.LockedObject()->ActiveSelf());
  EXPECT_TRUE(face.PowerObject()->ActiveSelf());
  EXPECT_TRUE(face.FloorMarker()->gameObject().ActiveSelf());
  EXPECT_FALSE(face.WallMarker()->gameObject().ActiveSelf());

  // The same face shown for a wall kind without a picture keeps nothing of the bed.
  face.Initialize(2101, true, {.name = "Cuckoo Clock", .locatePlaceType = dusk::LocatePlaceType::Wall});
  EXPECT_EQ(face.Portrait()->sprite, "");
  EXPECT_TRUE(face.WallMarker()->gameObject().ActiveSelf());
  EXPECT_FALSE(face.FloorMarker()->gameObject().ActiveSelf());
  EXPECT_EQ(face.MonsterId(), 2101);
}

TEST_F(CardFace, APowerUpCountsThroughWholeNumbersToItsEnd) {
  face.Initialize(1101, true, bed);
  face.SetPower(100);
  EXPECT_EQ(face.PowerText()->DisplayedText(), "100");
  face.PlayPowerUp(100, 160);
  EXPECT_EQ(face.PowerText()->DisplayedText(), "100");
  // After 30 frames the count is still under way and after 66 it is over, so its length lies
  // between the two. The bounds are strict to rule out a jump straight to either end.
  Seconds(0.5f);
  const int halfway = std::stoi(face.PowerText()->DisplayedText());
  EXPECT_GT(halfway, 100);
  EXPECT_LT(halfway, 160);
  Seconds(0.6f);
  EXPECT_EQ(face.PowerText()->DisplayedText(), "160");
  EXPECT_FALSE(face.IsPoweringUp());
  face.PlayPowerUp(160, 200);
  // The set comes before a single frame of the new count has run. The 72 frames that follow are
  // more than the earlier count needed, so a count still going would have ended on 200.
  face.SetPower(90);  // a plain set stops the count
  Seconds(1.2f);
  EXPECT_EQ(face.PowerText()->DisplayedText(), "90");
}

// Follows the badge through three changes: 1 to 3 brings it in, 3 to 1 takes it out, and 2 to 4
// swaps the number. Whether it is shown changes at once with the count, while its scale needs time
// to follow.
TEST_F(CardFace, TheCountBadgeComesWithASecondCardAndGoesWithTheLastButOne) {
  EXPECT_FALSE(count.IsBadgeShown());  // a single card has none
  face.SetCardCount(3);
  EXPECT_TRUE(count.IsBadgeShown());
  EXPECT_EQ(count.CountText()->DisplayedText(), "x3");
  // The backs stand for the cards behind the front one, as far as the template has them: 3 cards
  // show 2, a single card none, and 4 cards still 2.
  EXPECT_EQ(count.StackShown(), 2);
  Seconds(0.3f);
  EXPECT_FLOAT_EQ(BadgeScale(), 1);

  face.SetCardCount(1);
  EXPECT_FALSE(count.IsBadgeShown());
  EXPECT_EQ(count.StackShown(), 0);
  // IsBadgeShown already says no here, but the object has to stay active until the shrinking is
  // done, or nothing of it would be seen.
  EXPECT_TRUE(count.Badge()->ActiveSelf());  // shrinking away
  Seconds(0.3f);
  EXPECT_FALSE(count.Badge()->ActiveSelf());
  EXPECT_FLOAT_EQ(BadgeScale(), 0);

  // Between two counts above one the badge ducks out and back in with the new number.
  face.SetCardCount(2);
  // Lets the badge grow to its full size first, so that the next change starts from rest.
  Seconds(0.3f);
  face.AddCardCount(2);
  // The old number stays while the badge shrinks. By 16 frames after the change it has turned to
  // the new one, and 18 frames later the badge is back at full size.
  EXPECT_EQ(count.CountText()->DisplayedText(), "x2");
  Seconds(0.27f);
  EXPECT_EQ(count.CountText()->DisplayedText(), "x4");
  Seconds(0.3f);
  EXPECT_FLOAT_EQ(BadgeScale(), 1);
  EXPECT_EQ(count.StackShown(), 2);  // the template has two backs

  // Taking 10 from 4 stops at 0 and does not go to -6.
  face.AddCardCount(-10);
  EXPECT_EQ(face.CardCounter.Value(), 0);
}

TEST_F(CardFace, ACardDealtWithSeveralShowsItsBadgeFromTheStart) {
  engine::GameObject& other = Load("UI/MonsterPlayCard");
  // The count is set before the card's first frame, so the viewer starts from 3 and the badge
  // stands at full scale after one frame. On a card already running it would have to grow in
  // first.
  other.GetComponent<MonsterCardV2>()->SetCardCount(3);
  Frames(1);
  const MonsterCardCountViewer& viewer = *other.GetComponent<MonsterCardCountViewer>();
  EXPECT_TRUE(viewer.IsBadgeShown());
  EXPECT_FLOAT_EQ(viewer.Badge()->transform().LocalScale().x, 1);
  EXPECT_EQ(viewer.CountText()->DisplayedText(), "x3");
}

TEST_F(CardFace, TheOlderFaceLocksItsPictureAgainstTouch) {
  engine::GameObject& old = Load("UI/MonsterPlayCardV1");
  dusk::MonsterCardV1& v1 = *old.GetComponent<dusk::MonsterCardV1>();
  v1.Initialize(1101, false, {.card = "Cards/1101", .cardLocked = "Cards/1101_locked"});
  // Both pictures are set whether the card is locked or not. The state only switches the lock
  // picture on over the card and decides whether the card's own picture takes touches.
  EXPECT_EQ(v1.CardImage()->sprite, "Cards/1101");
  EXPECT_EQ(v1.LockImage()->sprite, "Cards/1101_locked");
  EXPECT_TRUE(v1.LockImage()->gameObject().ActiveSelf());
  EXPECT_FALSE(v1.CardImage()->raycastTarget);
  v1.SetOpen(true);
  EXPECT_FALSE(v1.LockImage()->gameObject().ActiveSelf());
  EXPECT_TRUE(v1.CardImage()->raycastTarget);
}

// ---------------------------------------------------------------------------------------

class CardData : public ScreenTest {
 protected:
  // The order of the records matters: 1101 comes first, and its name is the one used for an
  // authored entry that has no record.
  CardData() {
    records.InitializeWith({
        {.id = 1101, .nameTerm = "monster/1101/name", .portrait = "P/1101"},
        {.id = 2101,
         .locatePlaceType = dusk::LocatePlaceType::Wall,
         .nameTerm = "monster/2101/name",
         .portrait = "P/2101"},
    });
  }
  // Makes a fresh provider from authored JSON and, if asked, hands it the records. Between them
  // the two sources cover the cases: 2101 is in both, 1101 only in the records and 9999 only in
  // the list.
  dusk::MonsterCardUIDataProvider& Provider(bool withRecords) {
    engine::GameObject& obj = engine.CreateObject("CardData");
    auto& provider = obj.AddComponent<dusk::MonsterCardUIDataProvider>();
    // The authored list: pictures for 2101 and for a kind without a record.
    const nlohmann::json json = nlohmann::json::parse(R"({"data": [
      {"id": 2101, "monsterCardUIData": {"name": "authored", "card": "C/2101", "cardLocked": "L/2101"}},
      {"id": 9999, "monsterCardUIData": {"name": "Spare", "portrait": "P/9999", "card": "C/9999"}}]})");
    std::vector<std::string> errors;
    // The first parse error becomes the failure message; the check for an empty list keeps
    // errors[0] from being read when there is none.
    EXPECT_TRUE(engine::FieldsFromJson(json, provider, "card data", &errors))
        << (errors.empty() ? "" : errors[0]);
    if (withRecords) provider.Initialize(&records);
    return provider;
  }
  dusk::MonsterInfoProvider records;
};

TEST_F(CardData, EntriesGiveThePicturesAndRecordsTheRest) {
  const dusk::MonsterCardUIDataProvider& provider = Provider(true);
  const MonsterCardUIData authored = provider.GetUIData(2101);
  // Where both sources give a name the record wins over the authored one. The portrait and the
  // place come from the record as well, as the entry has neither.
  EXPECT_EQ(authored.name, "Cuckoo Clock");
  EXPECT_EQ(authored.portrait, "P/2101");
  EXPECT_EQ(authored.locatePlaceType, dusk::LocatePlaceType::Wall);
  EXPECT_EQ(authored.card, "C/2101");
  EXPECT_EQ(authored.cardLocked, "L/2101");

  const MonsterCardUIData recordOnly = provider.GetUIData(1101);
  EXPECT_EQ(recordOnly.name, "Hungry Bed");
  EXPECT_EQ(recordOnly.card, "");

  // An entry without a record takes the first record's name and its own pictures.
  const MonsterCardUIData entryOnly = provider.GetUIData(9999);
  EXPECT_EQ(entryOnly.name, "Hungry Bed");
  EXPECT_EQ(entryOnly.card, "C/9999");

  // Opened only now, so that the count of warnings covers this one lookup.
  engine::LogCapture log;
  const MonsterCardUIData neither = provider.GetUIData(4242);
  // The entry comes back without its record mixed in: the same 2101 gave Cuckoo Clock above.
  EXPECT_EQ(neither.name, "authored");  // the first entry as authored
  EXPECT_EQ(log.Count(engine::LogLevel::Warning), 1);
}

// ---------------------------------------------------------------------------------------

class PagedHand : public ScreenTest {
 protected:
  // Puts the older hand in use on a stage screen and lets its panel come in before a test begins.
  // The states are only prepared here; each test deals them itself.
  PagedHand() : root(Load("UI/StageUI")), ui(*root.GetComponent<dusk::StageUI>()) {
    ui.Setup({});
    ui.UseDeckView(false);
    paged = ui.HandV1();
    paged->Initialize({});
    ui.DeckPanel()->Show();
    Frames(30);
    // Five kinds with two cards each, card ids 0 to 4 and monster ids 1101, 1201 and so on up to
    // 1501.
    for (int i = 0; i < 5; ++i)
      states.push_back({.CardId = i, .MonsterId = 1101 + 100 * i, .CardCount = 2});
  }
  // The card ids in the order in which the hand shows them, so one comparison checks both which
  // kinds are there and where they stand.
  std::vector<int> Shown() const {
    std::vector<int> ids;
    for (dusk::MonsterPlayCard* card : paged->ShownCards()) ids.push_back(card->CardId);
    return ids;
  }
  engine::GameObject& root;
  dusk::StageUI& ui;
  dusk::MonsterDeckUI* paged = nullptr;
  std::vector<dusk::MonsterCardStateData> states;
};

TEST_F(PagedHand, KindsFillPagesOfThreeAndEmptiedKindsLeaveTheirPlace) {
  engine::LogCapture quiet;
  paged->SetCardStates(states);
  // Five kinds at three to a page fill one page and leave two for the second.
  EXPECT_EQ(paged->PageCount(), 2);
  EXPECT_EQ(paged->DotsShown(), 2);
  EXPECT_EQ(Shown(), (std::vector<int>{0, 1, 2, 3, 4}));
  EXPECT_EQ(paged->PageAt(1)->CardCount(), 2);
  EXPECT_EQ(paged->FindCard(3)->Face()->CardCounter.Value(), 2);

  // Kind 1's cards run out: the later kinds move up.
  states[1].CardCount = 0;
  states[1].UsedCount = 2;
  paged->UpdateCardState(states[1]);
  EXPECT_EQ(Shown(), (std::vector<int>{0, 2, 3, 4}));
  // An emptied kind keeps its card, only switched off, so it can still be found by its id and come
  // back later.
  EXPECT_FALSE(paged->FindCard(1)->gameObject().ActiveSelf());
  // Kind 2 has moved into the second place of the first page, which kind 1 left.
  EXPECT_EQ(paged->PageAt(0)->Cards()[1]->CardId, 2);

  states[4].CardCount = 0;
  paged->UpdateCardState(states[4]);
  // Kinds 0, 2 and 3 are left, which is just one full page.
  EXPECT_EQ(paged->PageCount(), 1);  // the emptied page goes
  EXPECT_EQ(paged->DotsShown(), 1);

  // Kind 1 gets cards back and takes its old place.
  states[1].CardCount = 1;
  paged->UpdateCardState(states[1]);
  // The order follows the cards' first places and not the time of their return: kind 1 stands
  // before 2 again, and the fourth kind needs a second page once more.
  EXPECT_EQ(Shown(), (std::vector<int>{0, 1, 2, 3}));
  EXPECT_EQ(paged->PageCount(), 2);
  EXPECT_EQ(paged->FindCard(1)->Face()->CardCounter.Value(), 1);
  // This lookup goes by monster id and not by card id: 1201 is the monster of card 1.
  EXPECT_EQ(paged->GetMonsterCardTransform(1201), paged->FindCard(1)->Rect());

  paged->SetMonsterLeftCount(3);
  EXPECT_EQ(paged->MonstersLeftText()->DisplayedText(), "Monsters left: 3");
}

TEST_F(PagedHand, CardsOfAPageStandSideBySideInTheirPage) {
  engine::LogCapture quiet;
  paged->SetCardStates(states);
  const dusk::MonsterCardPage& page = *paged->PageAt(0);
  const std::vector<dusk::MonsterPlayCard*> cards = page.Cards();
  // The checks below index these cards, so the test stops here if the page is not full.
  ASSERT_EQ(cards.size(), 3u);
  EXPECT_LT(cards[0]->Rect()->anchoredPosition.x, cards[1]->Rect()->anchoredPosition.x);
  // Positions are measured from the middle of the page, so the second of three cards stands at 0.
  EXPECT_FLOAT_EQ(cards[1]->Rect()->anchoredPosition.x, 0);
  Frames(2);
  // The second page lies one page to the right of the first.
  const auto centre = [this](int index) {
    return engine::ui::FindRectTransform(paged->PageAt(index)->gameObject())->ScreenRect().Center();
  };
  EXPECT_FLOAT_EQ(centre(1).x - centre(0).x, engine::ui::FindRectTransform(
                                                 paged->Scroller()->gameObject())->ScreenRect().Width());
  // The window shows the first page only: the second is clipped away to its right.
  EXPECT_GT(centre(1).x, kPhone.x);
  EXPECT_EQ(paged->Scroller()->PageCount(), 2);
}

}  // namespace

namespace {

// Needs a screen of its own, because the fixture has already shown its panel. The cards are dealt
// first and the panel shown after, so the pages have to be spaced once the width of the window is
// known.
TEST_F(PagedHand, AHandDealtBeforeThePanelFirstShowsStillLaysItsPagesApart) {
  engine::LogCapture quiet;
  engine::GameObject& other = Load("UI/StageUI");
  dusk::StageUI& screen = *other.GetComponent<dusk::StageUI>();
  screen.Setup({});
  screen.UseDeckView(false);
  screen.HandV1()->SetCardStates(states);  // nothing of the panel is laid out yet
  screen.DeckPanel()->Show();
  Frames(2);
  const dusk::MonsterDeckUI& view = *screen.HandV1();
  const auto rect = [](const engine::GameObject& obj) {
    return engine::ui::FindRectTransform(obj)->ScreenRect();
  };
  const float window = rect(view.Scroller()->gameObject()).Width();
  // Without this check a window of width 0 with both pages on one spot would pass the comparison
  // below.
  EXPECT_GT(window, 0);
  EXPECT_FLOAT_EQ(rect(view.PageAt(1)->gameObject()).Center().x -
                      rect(view.PageAt(0)->gameObject()).Center().x,
                  window);
}

}  // namespace

namespace {

TEST_F(PagedHand, ShowingThePanelScrollsTheHandInFromItsSecondPage) {
  engine::LogCapture quiet;
  // Five kinds give the second page that the hand is to start from.
  paged->SetCardStates(states);
  ui.DeckPanel()->Hide();
  // Lets the panel finish sliding out, so that the next Show is a new showing: on a panel still
  // showing it would change nothing.
  Frames(30);
  ui.DeckPanel()->Show();
  engine::ui::SnapScroller& scroller = *paged->Scroller();
  EXPECT_EQ(scroller.CurrentIndex(), 1);
  EXPECT_FALSE(scroller.IsSnapping());  // a jump, not a glide
  Frames(2);
  EXPECT_EQ(scroller.CurrentIndex(), 1);
  Frames(2);
  // The hand rests on the second page for two frames after the panel is shown. By the fourth the
  // target is the first page and the scroller is gliding there, so the index changes before the
  // movement ends.
  EXPECT_EQ(scroller.CurrentIndex(), 0);
  EXPECT_TRUE(scroller.IsSnapping());
}

}  // namespace
