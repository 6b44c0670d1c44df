#pragma once
// A row of hand cards, centred: card i of a page of size s stands at
// x = (i - (s - 1) / 2) * (card width + gap). The size is how many cards the row is laid out
// for, which may be more than it holds while the hand fills up.
#include <vector>

#include "engine/core/handle.h"
#include "engine/core/math.h"
#include "engine/core/object.h"
#include "engine/resources/archive.h"

namespace dusk {

class MonsterPlayCard;

class MonsterCardPage final : public engine::Component {
 public:
  static constexpr int DEFAULT_PAGE_SIZE = 3;
  static constexpr float CARD_GAP = 35;
  static constexpr float SLOT_DURATION = 0.35f;
  static constexpr float SLOT_DELAY_STEP = 0.1f;  // each card sets off after the one before

  int PageSize() const { return _pageSize; }
  void SetPageSize(int size) { _pageSize = size < 1 ? 1 : size; }

  // Makes it a child of the page, unscaled, flat and unrotated.
  void AddCard(MonsterPlayCard& card);
  bool RemoveCard(const MonsterPlayCard& card);
  // Forgets every card without destroying any.
  void Clear() { _cards.clear(); }
  MonsterPlayCard* TakeFirstCard();

  bool IsFull() const { return CardCount() >= _pageSize; }
  bool IsEmpty() const { return CardCount() == 0; }
  bool Contains(const MonsterPlayCard& card) const;
  int CardCount() const;
  std::vector<MonsterPlayCard*> Cards() const;

  engine::Vec2 SlotPosition(int index) const;
  // While the page shows, the cards glide one after another; while hidden they stand there.
  void MoveCardsToSlots();
  void PlaceCardsAtSlots();

  void Serialize(engine::Archive& ar) {
    ar.Field("pageSize", _pageSize);
    ar.Field("cardWidth", _cardWidth);
  }

 private:
  float CardWidth() const;
  void Prune();

  std::vector<engine::Handle<MonsterPlayCard>> _cards;
  int _pageSize = DEFAULT_PAGE_SIZE;
  // 0: the width of the page's first card.
  float _cardWidth = 0;
};

}  // namespace dusk
