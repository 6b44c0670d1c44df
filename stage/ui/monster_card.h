#pragma once
// The card face of a monster kind, wherever a card is drawn: in the hand, the collection and
// the gacha reveal. A face shows the kind's name, portrait, where it stands (floor or wall)
// and its power; a locked face shows "???" in grey. The count badge and the level stars
// follow the face's counter and level through their own viewers.
#include <string>
#include <vector>

#include "engine/core/handle.h"
#include "engine/core/object.h"
#include "engine/resources/archive.h"
#include "engine/rx/rx.h"
#include "engine/tween/tween.h"
#include "engine/ui/graphic.h"
#include "engine/ui/layout.h"
#include "engine/ui/text.h"
#include "stage/ui/monster_card_ui_data.h"

namespace dusk {

class MonsterCard : public engine::Component {
 public:
  // How many cards of the kind the face stands for (never below 0), and the kind's level.
  engine::rx::ReactiveProperty<int> CardCounter{0};
  engine::rx::ReactiveProperty<int> CardLevel{1};

  virtual int MonsterId() const = 0;
  virtual bool IsOpen() const = 0;
  virtual void Initialize(int monsterId, bool isOpen, const MonsterCardUIData& data) = 0;
  virtual void SetOpen(bool open) = 0;
  // The house at which a locked kind becomes the player's.
  virtual void SetUnlockAt(int house) = 0;
  virtual void SetPower(int power) = 0;
  // Counts the shown power up from one value to the other.
  virtual void PlayPowerUp(int from, int to) = 0;

  void SetCardCount(int count);
  void AddCardCount(int count) { SetCardCount(CardCounter.Value() + count); }
  void SetCardLevel(int level) { CardLevel.SetValue(level); }
};

// The face of the game.
class MonsterCardV2 final : public MonsterCard {
 public:
  static constexpr const char* kLockedName = "???";
  static constexpr const char* kHouseIdParameter = "house_id";
  static constexpr float POWER_UP_DURATION = 1.0f;

  int MonsterId() const override { return _monsterId; }
  bool IsOpen() const override { return _isOpen; }
  void Initialize(int monsterId, bool isOpen, const MonsterCardUIData& data) override;
  void SetOpen(bool open) override;
  void SetUnlockAt(int house) override;
  void SetPower(int power) override;
  void PlayPowerUp(int from, int to) override;

  const MonsterCardUIData& Data() const { return _data; }
  engine::ui::Text* NameText() const { return _nameText.Get(); }
  engine::ui::Image* Portrait() const { return _portrait.Get(); }
  engine::ui::Text* PowerText() const { return _powerText.Get(); }
  engine::ui::Text* UnlockText() const { return _unlockText.Get(); }
  engine::GameObject* LockedObject() const { return _lockedObject.Get(); }
  engine::GameObject* PowerObject() const { return _powerObject.Get(); }
  engine::ui::Image* WallMarker() const { return _wallMarker.Get(); }
  engine::ui::Image* FloorMarker() const { return _floorMarker.Get(); }
  bool IsPoweringUp() const { return _powerUp.IsActive(); }

  void Serialize(engine::Archive& ar) {
    ar.Field("nameText", _nameText);
    ar.Field("portrait", _portrait);
    ar.Field("lockedObject", _lockedObject);
    ar.Field("wallMarker", _wallMarker);
    ar.Field("floorMarker", _floorMarker);
    ar.Field("greyImages", _greyImages);
    ar.Field("powerObject", _powerObject);
    ar.Field("powerText", _powerText);
    ar.Field("unlockText", _unlockText);
  }

 private:
  void ShowPower(int power);

  engine::Handle<engine::ui::Text> _nameText;
  engine::Handle<engine::ui::Image> _portrait;
  engine::Handle<engine::GameObject> _lockedObject;
  engine::Handle<engine::ui::Image> _wallMarker;
  engine::Handle<engine::ui::Image> _floorMarker;
  // Pictures of the face that turn grey with the portrait while the kind is locked.
  std::vector<engine::Handle<engine::ui::Image>> _greyImages;
  engine::Handle<engine::GameObject> _powerObject;
  engine::Handle<engine::ui::Text> _powerText;
  engine::Handle<engine::ui::Text> _unlockText;

  int _monsterId = 0;
  bool _isOpen = false;
  MonsterCardUIData _data;
  float _shownPower = 0;
  engine::Tween _powerUp;
};

// The older face: one authored picture of the whole card and a lock over it.
class MonsterCardV1 final : public MonsterCard {
 public:
  int MonsterId() const override { return _monsterId; }
  bool IsOpen() const override { return _isOpen; }
  void Initialize(int monsterId, bool isOpen, const MonsterCardUIData& data) override;
  void SetOpen(bool open) override;
  void SetUnlockAt(int) override {}
  void SetPower(int) override {}
  void PlayPowerUp(int, int) override {}

  engine::ui::Image* CardImage() const { return _cardImage.Get(); }
  engine::ui::Image* LockImage() const { return _lockImage.Get(); }

  void Serialize(engine::Archive& ar) {
    ar.Field("cardImage", _cardImage);
    ar.Field("lockImage", _lockImage);
  }

 private:
  engine::Handle<engine::ui::Image> _cardImage;
  engine::Handle<engine::ui::Image> _lockImage;
  int _monsterId = 0;
  bool _isOpen = false;
};

// The "x3" badge of a face and the card backs stacked behind it: a single card has neither.
class MonsterCardCountViewer final : public engine::Component {
 public:
  static constexpr float BADGE_DURATION = 0.25f;

  void Start() override;

  engine::GameObject* Badge() const { return _badge.Get(); }
  engine::ui::Text* CountText() const { return _countText.Get(); }
  // Whether the badge is shown and not on its way out.
  bool IsBadgeShown() const;
  int StackShown() const;

  void Serialize(engine::Archive& ar) {
    ar.Field("card", _card);
    ar.Field("badge", _badge);
    ar.Field("countText", _countText);
    ar.Field("stack", _stack);
  }

 private:
  void Show(int previous, int count);
  void SetText(int count);
  void ShowStack(int count);

  engine::Handle<MonsterCard> _card;
  engine::Handle<engine::GameObject> _badge;
  engine::Handle<engine::ui::Text> _countText;
  std::vector<engine::Handle<engine::GameObject>> _stack;
  bool _started = false;
  int _count = 0;
  bool _leaving = false;
  engine::Tween _badgeTween;
};

// The level stars of a face: as many shown as the kind's level.
class MonsterCardLevelViewer final : public engine::Component {
 public:
  void Start() override;
  int StarsShown() const;

  void Serialize(engine::Archive& ar) {
    ar.Field("card", _card);
    ar.Field("stars", _stars);
    ar.Field("layout", _layout);
  }

 private:
  void Show(int level);

  engine::Handle<MonsterCard> _card;
  std::vector<engine::Handle<engine::GameObject>> _stars;
  engine::Handle<engine::ui::LayoutGroup> _layout;
};

}  // namespace dusk
