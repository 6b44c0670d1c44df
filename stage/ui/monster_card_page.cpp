/*
 * Lays out a row of play cards by their order in one list of handles. Adding a card reparents it
 * and appends it, removing one only drops its handle, and neither moves the others, so the caller
 * follows up with MoveCardsToSlots or PlaceCardsAtSlots. A handle whose card is gone is skipped
 * when reading and swept out when the list changes, so a slot index counts living cards.
 */
#include "stage/ui/monster_card_page.h"

#include <algorithm>

#include "engine/ui/rect_transform.h"
#include "stage/ui/monster_play_card.h"

namespace dusk {

void MonsterCardPage::Prune() {
  std::erase_if(_cards, [](const engine::Handle<MonsterPlayCard>& c) { return !c.Get(); });
}

void MonsterCardPage::AddCard(MonsterPlayCard& card) {
  Prune();
  engine::Transform& t = card.transform();
  t.SetParent(&transform(), false);
  t.SetLocalScale(engine::Vec3(1));
  engine::Vec3 p = t.LocalPosition();
  p.z = 0;
  t.SetLocalPosition(p);
  t.SetLocalRotation(engine::QuatIdentity());
  // A card added twice keeps its first place and takes one slot.
  if (!Contains(card)) _cards.push_back(card.HandleAs<MonsterPlayCard>());
}

bool MonsterCardPage::RemoveCard(const MonsterPlayCard& card) {
  const size_t before = _cards.size();
  std::erase_if(_cards, [&card](const engine::Handle<MonsterPlayCard>& c) {
    return !c.Get() || c.Get() == &card;
  });
  return _cards.size() != before;
}

MonsterPlayCard* MonsterCardPage::TakeFirstCard() {
  // Pruning first makes the front handle a living card. The card taken stays a child of the page
  // until someone reparents it.
  Prune();
  if (_cards.empty()) return nullptr;
  MonsterPlayCard* first = _cards.front().Get();
  _cards.erase(_cards.begin());
  return first;
}

bool MonsterCardPage::Contains(const MonsterPlayCard& card) const {
  return std::any_of(_cards.begin(), _cards.end(),
                     [&card](const engine::Handle<MonsterPlayCard>& c) { return c.Get() == &card; });
}

int MonsterCardPage::CardCount() const {
  return static_cast<int>(std::count_if(_cards.begin(), _cards.end(),
                                        [](const engine::Handle<MonsterPlayCard>& c) { return c.Get(); }));
}

std::vector<MonsterPlayCard*> MonsterCardPage::Cards() const {
  std::vector<MonsterPlayCard*> out;
  for (const engine::Handle<MonsterPlayCard>& c : _cards)
    if (MonsterPlayCard* card = c.Get()) out.push_back(card);
  return out;
}

float MonsterCardPage::CardWidth() const {
  if (_cardWidth > 0) return _cardWidth;
  // Without a set width the first living card with a rect decides. With none the width is 0 and
  // slots stand CARD_GAP apart.
  for (const engine::Handle<MonsterPlayCard>& c : _cards)
    if (MonsterPlayCard* card = c.Get())
      if (engine::ui::RectTransform* rect = card->Rect()) return rect->sizeDelta.x;
  return 0;
}

// With page size 3 and cards 140 wide, centre is 1 and the step 175, so indices 0, 1, 2 give x =
// -175, 0, 175.
engine::Vec2 MonsterCardPage::SlotPosition(int index) const {
  const float centre = static_cast<float>(_pageSize - 1) / 2.0f;
  return {(static_cast<float>(index) - centre) * (CardWidth() + CARD_GAP), 0};
}

void MonsterCardPage::MoveCardsToSlots() {
  if (!gameObject().ActiveInHierarchy()) {
    PlaceCardsAtSlots();
    return;
  }
  const std::vector<MonsterPlayCard*> cards = Cards();
  for (size_t i = 0; i < cards.size(); ++i)
    cards[i]->MoveTo(SlotPosition(static_cast<int>(i)), SLOT_DURATION,
                     SLOT_DELAY_STEP * static_cast<float>(i));
}

void MonsterCardPage::PlaceCardsAtSlots() {
  const std::vector<MonsterPlayCard*> cards = Cards();
  for (size_t i = 0; i < cards.size(); ++i) cards[i]->PlaceAt(SlotPosition(static_cast<int>(i)));
}

}  // namespace dusk
