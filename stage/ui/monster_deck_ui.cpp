/*
 * Turns what the deck reports into card objects, for two kinds of hand that share card making, the
 * count text and the reaction to a held card. A card's held state feeds one shared flag, and that
 * flag moves the panel through the view control. MonsterDeckUIV2 keeps its cards in _hand and
 * mirrors them in a single page, so both lists must change together. MonsterDeckUI keeps an entry
 * for each reported state, open or not, and Reflow deals the open ones onto pages afresh.
 * Initialize has to come before cards are made, since their faces are filled from the
 * collaborators it stores.
 */
#include "stage/ui/monster_deck_ui.h"

#include <algorithm>
#include <memory>
#include <string>

#include "engine/core/engine.h"
#include "engine/core/log.h"
#include "engine/tween/tweens.h"
#include "engine/ui/canvas.h"
#include "engine/ui/graphic.h"
#include "engine/ui/rect_transform.h"

namespace dusk {

void MonsterDeckUIBase::Initialize(const Collaborators& collaborators) {
  _c = collaborators;
  if (!_c.cardData)
    engine::Log::Warning(
        engine::Format("[{0}] No card display data: cards show their kind's number only.",
                       gameObject().Name()));
  gameObject().SetActive(true);
  // A later call swaps the collaborators and shows the object again, but must not subscribe a
  // second time, or one change would move the hand twice.
  if (_initialized) return;
  _initialized = true;
  // Only changes move the hand: the hand starts where its panel puts it.
  auto first = std::make_shared<bool>(true);
  // Subscribing delivers the current value at once, and that first delivery is swallowed. The flag
  // sits behind a shared pointer so that copies of the callback see the same one.
  engine::rx::AddTo(_isHoldingCard.Subscribe([this, first](bool holding) {
    if (*first) {
      *first = false;
      return;
    }
    OnHoldingChanged(holding);
  }),
                    *this);
}

void MonsterDeckUIBase::OnHoldingChanged(bool holding) {
  MonsterDeckUIViewControl* view = _viewControl.Get();
  if (!view) return;
  if (holding)
    view->MoveDown();
  else
    view->RestorePosition();
}

// Makes a card from the template, or builds a plain one when that yields nothing, then fills its
// face and links its held state to the hand. It neither records the card nor places it: the caller
// does both.
MonsterPlayCard* MonsterDeckUIBase::MakePlayCard(engine::Transform& parent, int monsterId,
                                                 bool open) {
  engine::GameObject* obj = nullptr;
  if (_playCardTemplate) obj = _playCardTemplate.Instantiate(&parent);
  if (!obj) {
    engine::Log::Warning(engine::Format(
        "[{0}] No play card template: a plain card stands in for monster {1}.",
        gameObject().Name(), monsterId));
    obj = &gameObject().GetEngine().CreateObject("PlayCard", &parent);
    obj->AddComponent<engine::ui::RectTransform>().sizeDelta = {140, 190};
    engine::ui::Image& image = obj->AddComponent<engine::ui::Image>();
    image.color = engine::Color(0.35f, 0.3f, 0.45f, 1);
    image.cornerRadius = 16;
    obj->AddComponent<engine::ui::CanvasGroup>();
    obj->AddComponent<MonsterCardV2>();
    obj->AddComponent<MonsterPlayCard>();
  }
  MonsterPlayCard* card = obj->GetComponent<MonsterPlayCard>();
  // A template may lack the play card component, so it is added here and the result is never null.
  if (!card) card = &obj->AddComponent<MonsterPlayCard>();
  if (!card->Face())
    engine::Log::Warning(engine::Format(
        "[{0}] The play card \"{1}\" has no card face: monster {2} shows blank.",
        gameObject().Name(), _playCardTemplate.Path(), monsterId));
  if (MonsterCard* face = card->Face()) {
    // Without a data provider just the name is set, to the kind's number: kind 12 shows "12" and
    // has no pictures.
    const MonsterCardUIData data = _c.cardData ? _c.cardData->GetUIData(monsterId)
                                               : MonsterCardUIData{std::to_string(monsterId)};
    face->Initialize(monsterId, open, data);
  }
  // The hand moves out of the way while any of its cards is held.
  auto first = std::make_shared<bool>(true);
  // The value delivered on subscribing is skipped here too: otherwise making a card would report
  // "not held" while the player holds another one. The subscription is tied to the card, not to
  // the hand.
  engine::rx::AddTo(card->IsHeld.Subscribe([this, first](bool held) {
    if (*first) {
      *first = false;
      return;
    }
    _isHoldingCard.SetValue(held);
  }),
                    *card);
  return card;
}

void MonsterDeckUIBase::ShowMonstersLeft(int count) {
  engine::ui::Text* text = _leftCountText.Get();
  if (!text) return;
  text->SetParameter(kMonstersCountParameter, std::to_string(count));
  // The punch under way is ended before the next one starts, so that two quick changes don't both
  // work on the text's scale.
  _leftCountPunch.Kill(true);
  _leftCountPunch = engine::Tweens::PunchScale(text->transform(), engine::Vec3(LEFT_COUNT_PUNCH),
                                               LEFT_COUNT_DURATION, LEFT_COUNT_VIBRATO, 1.0f)
                        .SetLink(text->gameObject());
}

// ---------------------------------------------------------------------------------------

std::vector<MonsterPlayCard*> MonsterDeckUIV2::Hand() const {
  std::vector<MonsterPlayCard*> out;
  for (const engine::Handle<MonsterPlayCard>& c : _hand)
    if (MonsterPlayCard* card = c.Get()) out.push_back(card);
  return out;
}

MonsterPlayCard* MonsterDeckUIV2::FindCard(int cardId) const {
  for (MonsterPlayCard* card : Hand())
    if (card->CardId == cardId) return card;
  return nullptr;
}

// Makes the card and enters it in _hand and, if there is one, in the page. Without a page it hangs
// under the hand itself and gets no slot. The caller decides whether it stands or glides.
MonsterPlayCard* MonsterDeckUIV2::NewCard(const DeckCard& deckCard) {
  MonsterCardPage* page = _page.Get();
  engine::Transform& parent = page ? page->transform() : transform();
  MonsterPlayCard* card = MakePlayCard(parent, deckCard.monsterId, true);
  card->CardId = deckCard.cardId;
  if (MonsterCard* face = card->Face()) {
    face->SetCardCount(1);
    face->SetCardLevel(deckCard.monsterLevel);
    face->SetPower(deckCard.power);
  }
  card->Reset();
  _hand.push_back(card->HandleAs<MonsterPlayCard>());
  if (page) page->AddCard(*card);
  return card;
}

void MonsterDeckUIV2::InitializeHand(const std::vector<DeckCard*>& hand) {
  // A hand dealt over an old one replaces it rather than piling cards on top.
  ClearHand();
  for (const DeckCard* card : hand)
    if (card) NewCard(*card);
  // A dealt hand stands in its slots at once, whereas drawn cards glide in.
  if (MonsterCardPage* page = _page.Get()) page->PlaceCardsAtSlots();
}

void MonsterDeckUIV2::ClearHand() {
  // Hand() returns a list of its own, so destroying cards can't disturb the loop. The page is
  // emptied as well, because its Clear and this list are separate.
  for (MonsterPlayCard* card : Hand()) engine::Destroy(card->gameObject());
  _hand.clear();
  if (MonsterCardPage* page = _page.Get()) page->Clear();
}

void MonsterDeckUIV2::DrawCard(const DeckCard& deckCard) {
  if (FindCard(deckCard.cardId)) {
    engine::Log::Warning(engine::Format("[MonsterDeckUIV2] Card {0} is already in the hand.",
                                        deckCard.cardId));
    return;
  }
  MonsterPlayCard* card = NewCard(deckCard);
  // Adding to the page keeps the card's x, so it is put at the entry point afterwards and before
  // the slots are assigned. As third card of a page of 3 with cards 140 wide it glides from 1500
  // to 175, while the two before it keep their slots.
  card->PlaceAt({DRAW_ENTRY_X, 0});
  if (MonsterCardPage* page = _page.Get()) page->MoveCardsToSlots();
}

void MonsterDeckUIV2::UseCard(int cardId) {
  MonsterPlayCard* card = FindCard(cardId);
  if (!card) {
    engine::Log::Warning(
        engine::Format("[MonsterDeckUIV2] Card {0} was played but is not in the hand.", cardId));
    return;
  }
  // The card leaves _hand and the page before it vanishes, so FindCard no longer returns it and
  // the slot moves below don't pull it back into the row.
  std::erase_if(_hand, [card](const engine::Handle<MonsterPlayCard>& c) {
    return !c.Get() || c.Get() == card;
  });
  // The rest close the gap, whether or not a card is drawn in its place.
  if (MonsterCardPage* page = _page.Get()) {
    page->RemoveCard(*card);
    page->MoveCardsToSlots();
  }
  card->Vanish();
}

// Changes how many cards the row is centred for, and neither makes nor drops any. Going from 3 to
// 5 with cards 140 wide shifts the first card from x = -175 to -350. Counts below 1 are ignored.
void MonsterDeckUIV2::SetHandCount(int count) {
  MonsterCardPage* page = _page.Get();
  if (!page || count == page->PageSize() || count < 1) return;
  page->SetPageSize(count);
  page->MoveCardsToSlots();
}

// Power is refreshed along with the level. A card that isn't in the hand is passed over silently,
// unlike in UseCard.
void MonsterDeckUIV2::UpdateCardLevel(const DeckCard& deckCard) {
  MonsterPlayCard* card = FindCard(deckCard.cardId);
  if (!card) return;
  if (MonsterCard* face = card->Face()) {
    face->SetCardLevel(deckCard.monsterLevel);
    face->SetPower(deckCard.power);
  }
}

engine::ui::RectTransform* MonsterDeckUIV2::GetMonsterCardTransform(int monsterId) {
  const std::vector<MonsterPlayCard*> hand = Hand();
  for (MonsterPlayCard* card : hand)
    if (card->MonsterId() == monsterId && card->Face() && card->Face()->CardCounter.Value() > 0)
      return card->Rect();
  return hand.empty() ? nullptr : hand.front()->Rect();
}

// ---------------------------------------------------------------------------------------

engine::Transform& MonsterDeckUI::Content() {
  // The assigned object comes first, then the scroller's own content, and last this object, so
  // pages and cards have a parent even in a bare scene.
  if (engine::GameObject* content = _content.Get()) return content->transform();
  if (engine::ui::SnapScroller* scroller = _scroller.Get())
    if (engine::ui::RectTransform* rect = scroller->Content()) return rect->transform();
  return transform();
}

// Null for an index out of range, and also for a page that has been destroyed but not yet dropped
// from the list.
MonsterCardPage* MonsterDeckUI::PageAt(int index) const {
  if (index < 0 || index >= PageCount()) return nullptr;
  return _pages[static_cast<size_t>(index)].Get();
}

MonsterPlayCard* MonsterDeckUI::FindCard(int cardId) const {
  for (const Entry& entry : _entries)
    if (entry.state.CardId == cardId) return entry.card.Get();
  return nullptr;
}

// Rebuilds the collection from nothing. Closed kinds get a card too, which Reflow hides, so that a
// later UpdateCardState can bring it up without making one.
void MonsterDeckUI::SetCardStates(const std::vector<MonsterCardStateData>& states) {
  for (Entry& entry : _entries)
    if (MonsterPlayCard* card = entry.card.Get()) engine::Destroy(card->gameObject());
  _entries.clear();
  for (const MonsterCardStateData& state : states) {
    MonsterPlayCard* card = MakePlayCard(Content(), state.MonsterId, state.IsOpen());
    card->CardId = state.CardId;
    if (MonsterCard* face = card->Face()) face->SetCardCount(state.CardCount);
    card->Reset();
    _entries.push_back({state, card->HandleAs<MonsterPlayCard>()});
  }
  Reflow();
  // The first deal stands at once; only later changes glide.
  for (const engine::Handle<MonsterCardPage>& p : _pages)
    if (MonsterCardPage* page = p.Get()) page->PlaceCardsAtSlots();
}

void MonsterDeckUI::UpdateCardState(const MonsterCardStateData& state) {
  auto it = std::find_if(_entries.begin(), _entries.end(),
                         [&state](const Entry& e) { return e.state.CardId == state.CardId; });
  if (it == _entries.end()) {
    engine::Log::Warning(
        engine::Format("[MonsterDeckUI] No card {0} in the paged hand.", state.CardId));
    return;
  }
  // Read before the state is overwritten, because the comparison at the end needs the old value. A
  // change of count alone leaves the pages as they are.
  const bool wasOpen = it->state.IsOpen();
  it->state = state;
  if (MonsterPlayCard* card = it->card.Get()) {
    if (MonsterCard* face = card->Face()) {
      face->SetCardCount(state.CardCount);
      if (face->IsOpen() != state.IsOpen()) face->SetOpen(state.IsOpen());
    }
    card->Reset();
  }
  if (wasOpen != state.IsOpen()) Reflow();
}

MonsterCardPage& MonsterDeckUI::MakePage(int index) {
  engine::GameObject& obj =
      gameObject().GetEngine().CreateObject("Page" + std::to_string(index), &Content());
  engine::ui::RectTransform& rect = obj.AddComponent<engine::ui::RectTransform>();
  // The page is anchored to the content's left edge and stretched over its full height, which is
  // why LayoutPages gives it a height of 0. The centred pivot accounts for the half width added
  // there.
  rect.SetAnchors({0, 0}, {0, 1});
  rect.pivot = {0.5f, 0.5f};
  MonsterCardPage& page = obj.AddComponent<MonsterCardPage>();
  page.SetPageSize(PAGE_SIZE);
  return page;
}

void MonsterDeckUI::LayoutPages() {
  const engine::ui::SnapScroller* scroller = _scroller.Get();
  const float width = scroller ? scroller->PageWidth() : 0;
  for (int i = 0; i < PageCount(); ++i)
    if (MonsterCardPage* page = PageAt(i))
      if (engine::ui::RectTransform* rect = engine::ui::FindRectTransform(page->gameObject())) {
        rect->sizeDelta = {width, 0};
        // With a scroller 1000 wide, page 0 is centred at x = 500 and page 1 at 1500. Without a
        // scroller the width is 0 and the pages coincide.
        rect->anchoredPosition = {width * (static_cast<float>(i) + 0.5f), 0};
      }
}

// Deals the open cards onto pages in entry order: show or hide, fit the number of pages, refill
// them, then bring layout, dots and scroller into line. It must run whenever a kind opens or
// closes.
void MonsterDeckUI::Reflow() {
  std::vector<MonsterPlayCard*> shown;
  for (const Entry& entry : _entries) {
    MonsterPlayCard* card = entry.card.Get();
    if (!card) continue;
    card->gameObject().SetActive(entry.state.IsOpen());
    if (entry.state.IsOpen()) shown.push_back(card);
  }
  // Rounds up: 6 cards give 8 / 3 = 2 pages, 7 give 9 / 3 = 3, and none give 0.
  const int pagesNeeded = static_cast<int>((shown.size() + PAGE_SIZE - 1) / PAGE_SIZE);
  // Dead pages go first, so that the count below is of living ones and the refill loop can use
  // PageAt without a null check.
  std::erase_if(_pages, [](const engine::Handle<MonsterCardPage>& p) { return !p.Get(); });
  while (PageCount() > pagesNeeded) {
    if (MonsterCardPage* page = _pages.back().Get()) {
      // Its cards belong to other pages by now, or are hidden: keep them out of the bin.
      for (MonsterPlayCard* card : page->Cards()) card->transform().SetParent(&Content(), false);
      engine::Destroy(page->gameObject());
    }
    _pages.pop_back();
  }
  while (PageCount() < pagesNeeded)
    _pages.push_back(MakePage(PageCount()).HandleAs<MonsterCardPage>());

  for (int p = 0; p < PageCount(); ++p) {
    MonsterCardPage* page = PageAt(p);
    // Clearing drops handles and leaves the cards alone; AddCard then takes each over from
    // whatever parent it had. With 7 cards, page 0 gets cards 0 to 2, page 1 gets 3 to 5 and page
    // 2 gets card 6.
    page->Clear();
    for (size_t i = static_cast<size_t>(p) * PAGE_SIZE;
         i < shown.size() && i < static_cast<size_t>(p + 1) * PAGE_SIZE; ++i)
      page->AddCard(*shown[i]);
    page->MoveCardsToSlots();
  }
  LayoutPages();
  for (size_t i = 0; i < _pageDots.size(); ++i)
    if (engine::GameObject* dot = _pageDots[i].Get())
      dot->SetActive(static_cast<int>(i) < pagesNeeded);
  // If the page in view has gone, the scroller moves to the last one left: at index 2 with 2 pages
  // remaining it goes to 1. With no pages it stays put.
  if (engine::ui::SnapScroller* scroller = _scroller.Get())
    if (pagesNeeded > 0 && scroller->CurrentIndex() >= pagesNeeded)
      scroller->GoToPage(pagesNeeded - 1);
}

std::vector<MonsterPlayCard*> MonsterDeckUI::ShownCards() const {
  std::vector<MonsterPlayCard*> out;
  for (const engine::Handle<MonsterCardPage>& p : _pages)
    if (MonsterCardPage* page = p.Get())
      for (MonsterPlayCard* card : page->Cards()) out.push_back(card);
  return out;
}

int MonsterDeckUI::DotsShown() const {
  int shown = 0;
  for (const engine::Handle<engine::GameObject>& dot : _pageDots)
    if (const engine::GameObject* d = dot.Get(); d && d->ActiveSelf()) ++shown;
  return shown;
}

// Searches in page order, so hidden kinds are not candidates. The fallback is the first card of
// the first page that has any.
engine::ui::RectTransform* MonsterDeckUI::GetMonsterCardTransform(int monsterId) {
  const std::vector<MonsterPlayCard*> shown = ShownCards();
  for (MonsterPlayCard* card : shown)
    if (card->MonsterId() == monsterId && card->Face() && card->Face()->CardCounter.Value() > 0)
      return card->Rect();
  return shown.empty() ? nullptr : shown.front()->Rect();
}

}  // namespace dusk
