/*
 * Draws the card faces and keeps their badges and stars in step with them. Whoever owns a face
 * sets its count and level through MonsterCard's reactive properties; the two viewers subscribe in
 * Start and redraw on each value, so the faces know nothing of them. The viewers find their face
 * by an authored handle or, failing that, among their parents. Number and badge animations are
 * tweens kept in a member, and a new change kills the running one before it starts its own.
 */
#include "stage/ui/monster_card.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "engine/core/log.h"
#include "engine/tween/tweens.h"

namespace dusk {

// Negative counts become 0, which also covers AddCardCount: 2 cards plus -5 gives 0, not -3.
void MonsterCard::SetCardCount(int count) { CardCounter.SetValue(std::max(0, count)); }

// ---------------------------------------------------------------------------------------

void MonsterCardV2::Initialize(int monsterId, bool isOpen, const MonsterCardUIData& data) {
  _monsterId = monsterId;
  _data = data;
  // A face shown again for another kind must not keep the last kind's picture.
  if (engine::ui::Image* portrait = _portrait.Get()) portrait->sprite = data.portrait;
  // Any place other than Wall gets the floor marker, so one of the two markers is on at a time.
  const bool wall = data.locatePlaceType == LocatePlaceType::Wall;
  if (engine::ui::Image* marker = _wallMarker.Get()) marker->gameObject().SetActive(wall);
  if (engine::ui::Image* marker = _floorMarker.Get()) marker->gameObject().SetActive(!wall);
  // Comes last because SetOpen takes the name from _data, which must already be this kind's.
  SetOpen(isOpen);
}

// Can be called again at any time without Initialize: the real name stays in _data while the
// locked face shows the placeholder.
void MonsterCardV2::SetOpen(bool open) {
  _isOpen = open;
  if (engine::GameObject* locked = _lockedObject.Get()) locked->SetActive(!open);
  if (engine::GameObject* power = _powerObject.Get()) power->SetActive(open);
  if (engine::ui::Text* name = _nameText.Get()) name->SetText(open ? _data.name : kLockedName);
  if (engine::ui::Image* portrait = _portrait.Get()) portrait->greyscale = !open;
  for (const engine::Handle<engine::ui::Image>& handle : _greyImages)
    if (engine::ui::Image* image = handle.Get()) image->greyscale = !open;
}

void MonsterCardV2::SetUnlockAt(int house) {
  // Sets a parameter of the text rather than the text itself, so the authored wording around the
  // house number stays.
  if (engine::ui::Text* text = _unlockText.Get())
    text->SetParameter(kHouseIdParameter, std::to_string(house));
}

void MonsterCardV2::ShowPower(int power) {
  engine::ui::Text* text = _powerText.Get();
  if (!text) return;
  text->SetText(std::to_string(power));
  // The number sits in a row with its icon, which must widen with it in this same frame.
  if (engine::Transform* parent = text->transform().Parent())
    if (engine::ui::LayoutGroup* row = parent->gameObject().GetComponent<engine::ui::LayoutGroup>())
      row->ForceRebuild();
}

void MonsterCardV2::SetPower(int power) {
  // A count still running would overwrite this number on its next update.
  _powerUp.Kill();
  _shownPower = static_cast<float>(power);
  ShowPower(power);
}

void MonsterCardV2::PlayPowerUp(int from, int to) {
  _powerUp.Kill();
  _shownPower = static_cast<float>(from);
  ShowPower(from);
  // The tween moves a float and each update shows it cut to a whole number: from 100 to 110, a
  // value of 105.7 shows 105. The final callback shows the target itself, so rounding cannot leave
  // it one short. The tween writes into _shownPower and its callbacks hold this, hence the link to
  // the card's object.
  _powerUp = engine::Tweens::To(&_shownPower, static_cast<float>(to), POWER_UP_DURATION)
                 .OnUpdate([this] { ShowPower(static_cast<int>(std::trunc(_shownPower))); })
                 .OnComplete([this, to] { ShowPower(to); })
                 .SetLink(gameObject());
}

// ---------------------------------------------------------------------------------------

void MonsterCardV1::Initialize(int monsterId, bool isOpen, const MonsterCardUIData& data) {
  _monsterId = monsterId;
  if (engine::ui::Image* card = _cardImage.Get()) card->sprite = data.card;
  if (engine::ui::Image* lock = _lockImage.Get()) lock->sprite = data.cardLocked;
  SetOpen(isOpen);
}

// Both pictures were set by Initialize, so opening just switches the lock and the touch target.
void MonsterCardV1::SetOpen(bool open) {
  _isOpen = open;
  if (engine::ui::Image* lock = _lockImage.Get()) lock->gameObject().SetActive(!open);
  // A locked card cannot be picked up.
  if (engine::ui::Image* card = _cardImage.Get()) card->raycastTarget = open;
}

// ---------------------------------------------------------------------------------------

void MonsterCardCountViewer::Start() {
  MonsterCard* card = _card.Get();
  // Lets the badge sit anywhere beneath its face without an authored reference.
  if (!card) card = gameObject().GetComponentInParent<MonsterCard>();
  if (!card) {
    engine::Log::Warning(
        engine::Format("[MonsterCardCountViewer] {0} is on no card face.", gameObject().Name()));
    return;
  }
  // The first value received sets the starting state; later ones go to Show with the count before
  // and after. AddTo ties the subscription to this component, which the callback uses.
  engine::rx::AddTo(card->CardCounter.Subscribe([this](int count) {
    if (!_started) {
      // As it stands now, without animation.
      _started = true;
      _count = count;
      SetText(count);
      ShowStack(count);
      if (engine::GameObject* badge = _badge.Get()) {
        badge->SetActive(count > 1);
        badge->transform().SetLocalScale(engine::Vec3(count > 1 ? 1.0f : 0.0f));
      }
      return;
    }
    const int previous = _count;
    // Updated before Show, so the next change compares with this count even if the animation is
    // still running.
    _count = count;
    Show(previous, count);
  }),
                    *this);
}

void MonsterCardCountViewer::SetText(int count) {
  if (engine::ui::Text* text = _countText.Get()) text->SetText(engine::Format("x{0}", count));
}

void MonsterCardCountViewer::ShowStack(int count) {
  // The face itself stands for one card, so count - 1 backs show behind it: 3 cards light backs 0
  // and 1, and 1 or 0 cards light none. Counts beyond the authored backs show them all.
  for (size_t i = 0; i < _stack.size(); ++i)
    if (engine::GameObject* back = _stack[i].Get())
      back->SetActive(static_cast<int>(i) < count - 1);
}

void MonsterCardCountViewer::Show(int previous, int count) {
  ShowStack(count);
  engine::GameObject* badge = _badge.Get();
  if (!badge) {
    SetText(count);
    return;
  }
  engine::Transform& t = badge->transform();
  _badgeTween.Kill();
  // The flag is otherwise cleared by the shrink's completion, which a killed tween does not reach.
  _leaving = false;
  // From one card or none to several: the text is set first, so the badge grows in with the right
  // number.
  if (previous <= 1 && count >= 2) {
    SetText(count);
    badge->SetActive(true);
    _badgeTween = engine::Tweens::Scale(t, 1.0f, BADGE_DURATION)
                      .SetEase(engine::Ease::OutBack)
                      .SetLink(*badge);
  } else if (previous > 1 && count < 2) {
    SetText(count);
    _leaving = true;
    // The callback looks the badge up again through a handle, so it copes with a badge that is
    // gone by then.
    engine::Handle<engine::GameObject> handle = badge->GetHandle();
    _badgeTween = engine::Tweens::Scale(t, 0.0f, BADGE_DURATION)
                      .SetEase(engine::Ease::InBack)
                      .OnComplete([this, handle] {
                        _leaving = false;
                        if (engine::GameObject* b = handle.Get()) b->SetActive(false);
                      })
                      .SetLink(*badge);
  } else if (previous > 1 && count > 1) {
    // Out, new number, back in: the player sees the number change rather than jump.
    badge->SetActive(true);
    // The number is swapped while the badge is at scale 0. Going from 3 to 4, "x3" shrinks for
    // 0.25 seconds, the text becomes "x4", and it grows back for another 0.25.
    _badgeTween = engine::Tweens::NewSequence()
                      .Append(engine::Tweens::Scale(t, 0.0f, BADGE_DURATION)
                                  .SetEase(engine::Ease::InBack))
                      .AppendCallback([this, count] { SetText(count); })
                      .Append(engine::Tweens::Scale(t, 1.0f, BADGE_DURATION)
                                  .SetEase(engine::Ease::OutBack))
                      .SetLink(*badge);
  } else {
    SetText(count);
  }
}

bool MonsterCardCountViewer::IsBadgeShown() const {
  const engine::GameObject* badge = _badge.Get();
  // A shrinking badge is still active until its tween ends, so _leaving is needed to report it as
  // gone.
  return badge && badge->ActiveSelf() && !_leaving;
}

int MonsterCardCountViewer::StackShown() const {
  int shown = 0;
  for (const engine::Handle<engine::GameObject>& back : _stack)
    if (const engine::GameObject* b = back.Get(); b && b->ActiveSelf()) ++shown;
  return shown;
}

// ---------------------------------------------------------------------------------------

void MonsterCardLevelViewer::Start() {
  MonsterCard* card = _card.Get();
  if (!card) card = gameObject().GetComponentInParent<MonsterCard>();
  if (!card) {
    engine::Log::Warning(
        engine::Format("[MonsterCardLevelViewer] {0} is on no card face.", gameObject().Name()));
    return;
  }
  engine::rx::AddTo(card->CardLevel.Subscribe([this](int level) { Show(level); }), *this);
}

void MonsterCardLevelViewer::Show(int level) {
  // Level 2 lights stars 0 and 1; a level above the number of authored stars lights them all.
  for (size_t i = 0; i < _stars.size(); ++i)
    if (engine::GameObject* star = _stars[i].Get()) star->SetActive(static_cast<int>(i) < level);
  // Rebuilt after the switching, so the row is laid out for the stars now active.
  if (engine::ui::LayoutGroup* layout = _layout.Get()) layout->ForceRebuild();
}

int MonsterCardLevelViewer::StarsShown() const {
  int shown = 0;
  for (const engine::Handle<engine::GameObject>& star : _stars)
    if (const engine::GameObject* s = star.Get(); s && s->ActiveSelf()) ++shown;
  return shown;
}

}  // namespace dusk
