#pragma once
// The hand of cards at the bottom of the house screen, as the deck tells it what it holds.
//
// MonsterDeckUIV2 is the hand of the game: up to a few drawn cards in one centred row. A
// drawn card comes in from the right edge, a played one fades out upwards, and the whole
// hand slides down out of the way while the player holds a card over the house.
//
// MonsterDeckUI is the older view, bound when a house plays with the older deck: one card
// per monster kind the player owns with its count, three to a page in a scroller with page
// dots. A kind whose cards run out leaves its page and the later kinds move up.
#include <functional>
#include <vector>

#include "cards/deck/deck_card.h"
#include "cards/deck/monster_deck_v1_presenter.h"
#include "cards/deck/monster_deck_v2_presenter.h"
#include "engine/core/handle.h"
#include "engine/core/object.h"
#include "engine/resources/archive.h"
#include "engine/resources/template_ref.h"
#include "engine/rx/rx.h"
#include "engine/tween/tween.h"
#include "engine/ui/snap_scroller.h"
#include "engine/ui/text.h"
#include "stage/ui/monster_card_page.h"
#include "stage/ui/monster_card_transform_provider.h"
#include "stage/ui/monster_card_ui_data.h"
#include "stage/ui/monster_deck_ui_view_control.h"
#include "stage/ui/monster_play_card.h"

namespace dusk {

// What both hand views share: the cards made from a template, the count of cards left and
// following whether a card is held.
class MonsterDeckUIBase : public engine::Component, public IMonsterCardTransformProvider {
 public:
  static constexpr float LEFT_COUNT_PUNCH = 0.3f;
  static constexpr float LEFT_COUNT_DURATION = 0.2f;
  static constexpr int LEFT_COUNT_VIBRATO = 10;
  static constexpr const char* kMonstersCountParameter = "monsters_count";

  struct Collaborators {
    const IMonsterCardUIDataProvider* cardData = nullptr;
  };

  // By the house scene's composition root, before the deck first talks to the hand.
  void Initialize(const Collaborators& collaborators);

  bool IsHoldingCard() const { return _isHoldingCard.Value(); }
  MonsterDeckUIViewControl* ViewControl() const { return _viewControl.Get(); }
  engine::ui::Text* MonstersLeftText() const { return _leftCountText.Get(); }

 protected:
  MonsterPlayCard* MakePlayCard(engine::Transform& parent, int monsterId, bool open);
  void ShowMonstersLeft(int count);
  void SerializeBase(engine::Archive& ar) {
    ar.Field("viewControl", _viewControl);
    ar.Field("monstersLeftText", _leftCountText);
    ar.Field("playCardTemplate", _playCardTemplate);
  }

 private:
  void OnHoldingChanged(bool holding);

  engine::Handle<MonsterDeckUIViewControl> _viewControl;
  engine::Handle<engine::ui::Text> _leftCountText;
  engine::TemplateRef _playCardTemplate;

  Collaborators _c;
  bool _initialized = false;
  engine::rx::ReactiveProperty<bool> _isHoldingCard{false};
  engine::Tween _leftCountPunch;
};

class MonsterDeckUIV2 final : public MonsterDeckUIBase, public IMonsterDeckV2Presenter {
 public:
  static constexpr float DRAW_ENTRY_X = 1500;  // off the right edge of any phone

  // IMonsterDeckV2Presenter
  void InitializeHand(const std::vector<DeckCard*>& hand) override;
  void ClearHand() override;
  void DrawCard(const DeckCard& card) override;
  void UseCard(int cardId) override;
  void SetHandCount(int count) override;
  void UpdateCardLevel(const DeckCard& card) override;
  void SetMonsterLeftCount(int count) override { ShowMonstersLeft(count); }

  // IMonsterCardTransformProvider
  engine::ui::RectTransform* GetMonsterCardTransform(int monsterId) override;

  MonsterCardPage* Page() const { return _page.Get(); }
  std::vector<MonsterPlayCard*> Hand() const;
  MonsterPlayCard* FindCard(int cardId) const;

  void Serialize(engine::Archive& ar) {
    SerializeBase(ar);
    ar.Field("page", _page);
  }

 private:
  MonsterPlayCard* NewCard(const DeckCard& card);

  engine::Handle<MonsterCardPage> _page;
  std::vector<engine::Handle<MonsterPlayCard>> _hand;
};

class MonsterDeckUI final : public MonsterDeckUIBase, public IMonsterDeckV1Presenter {
 public:
  static constexpr int PAGE_SIZE = 3;

  // IMonsterDeckV1Presenter
  void SetCardStates(const std::vector<MonsterCardStateData>& states) override;
  void UpdateCardState(const MonsterCardStateData& state) override;
  void SetMonsterLeftCount(int count) override { ShowMonstersLeft(count); }

  // IMonsterCardTransformProvider
  engine::ui::RectTransform* GetMonsterCardTransform(int monsterId) override;

  engine::ui::SnapScroller* Scroller() const { return _scroller.Get(); }
  int PageCount() const { return static_cast<int>(_pages.size()); }
  MonsterCardPage* PageAt(int index) const;
  // The cards shown, page after page.
  std::vector<MonsterPlayCard*> ShownCards() const;
  MonsterPlayCard* FindCard(int cardId) const;
  int DotsShown() const;

  // Pages stand side by side one scroller width apart, which is known only once laid out.
  void LateUpdate() override { LayoutPages(); }

  void Serialize(engine::Archive& ar) {
    SerializeBase(ar);
    ar.Field("scroller", _scroller);
    ar.Field("content", _content);
    ar.Field("pageDots", _pageDots);
  }

 private:
  struct Entry {
    MonsterCardStateData state;
    engine::Handle<MonsterPlayCard> card;
  };
  void Reflow();
  void LayoutPages();
  MonsterCardPage& MakePage(int index);
  engine::Transform& Content();

  engine::Handle<engine::ui::SnapScroller> _scroller;
  engine::Handle<engine::GameObject> _content;
  std::vector<engine::Handle<engine::GameObject>> _pageDots;

  std::vector<Entry> _entries;  // in the collection's order
  std::vector<engine::Handle<MonsterCardPage>> _pages;
};

}  // namespace dusk
