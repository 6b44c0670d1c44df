/*
 * Presents one monster on a panel and reports its closing once per opening. Setup supplies the
 * collaborators, Awake hides the panel and binds the buttons, and Play fills and opens it. The OK
 * and plain buttons close it directly, while the advertisement button runs a coroutine that closes
 * it only on success; both ways end in Complete. _open guards against a second close, and
 * _waitingForAd against a second advertisement.
 */
#include "stage/ui/new_monster_introduction.h"

#include <string>

#include "engine/core/log.h"
#include "engine/routine/async_result.h"
#include "framework/event_bus.h"
#include "framework/game_events.h"

namespace dusk {

void NewMonsterCardView::Fill(int monsterId, const MonsterCardUIData& data, int cardLevel,
                              int power) {
  // The id and level are kept even when the display parts are missing; each unset handle below
  // just skips its own part.
  _monsterId = monsterId;
  _cardLevel = cardLevel;
  if (engine::ui::Text* name = _nameText.Get()) name->SetText(data.name);
  if (engine::ui::Image* portrait = _portrait.Get()) {
    portrait->sprite = data.portrait;
    portrait->greyscale = false;
  }
  if (engine::ui::Image* card = _cardImage.Get()) card->sprite = data.card;
  // The two markers are tested separately, so a place type that is neither wall nor floor hides
  // both.
  if (engine::GameObject* wall = _wallMarker.Get())
    wall->SetActive(data.locatePlaceType == LocatePlaceType::Wall);
  if (engine::GameObject* floor = _floorMarker.Get())
    floor->SetActive(data.locatePlaceType == LocatePlaceType::Floor);
  // The house has unlocked the kind before the panel opens: the card is always open here.
  if (engine::GameObject* locked = _lockedObject.Get()) locked->SetActive(false);
  if (engine::ui::Text* powerText = _powerText.Get()) powerText->SetText(std::to_string(power));
  if (engine::ui::Text* level = _levelText.Get())
    level->SetParameter("level", std::to_string(cardLevel));
}

void NewMonsterIntroduction::Setup(const Collaborators& collaborators) { _c = collaborators; }

void NewMonsterIntroduction::Awake() {
  if (engine::GameObject* panel = _panel.Get()) panel->SetActive(false);
  auto bind = [this](engine::Handle<engine::ui::Button>& handle, auto fn) {
    if (engine::ui::Button* button = handle.Get())
      engine::rx::AddTo(button->OnClick().Subscribe(fn), *this);
  };
  bind(_okButton, [this] { Complete(); });
  bind(_plainButton, [this] { Complete(); });
  bind(_adButton, [this] {
    // A press counts only while the panel is open and no advertisement is running. The handle is
    // kept so that OnDestroy can stop the routine.
    if (_open && !_waitingForAd) _adRoutine = engine::StartRoutine(*this, WatchAdvertisement());
  });
}

// Otherwise the routine could resume after the advertisement and touch a component that is gone.
void NewMonsterIntroduction::OnDestroy() { _adRoutine.Stop(); }

bool NewMonsterIntroduction::ShowsAdVariant() const {
  const engine::GameObject* group = _adGroup.Get();
  return group && group->ActiveSelf();
}

void NewMonsterIntroduction::Play(int monsterId, bool useFakeRV) {
  if (engine::GameObject* panel = _panel.Get()) panel->SetActive(true);
  if (engine::GameObject* group = _adGroup.Get()) group->SetActive(useFakeRV);
  if (engine::GameObject* group = _plainGroup.Get()) group->SetActive(!useFakeRV);
  _open = true;
  // A successful advertisement closes the panel with its buttons still disabled, so each opening
  // has to enable them again.
  SetButtonsInteractable(true);

  MonsterCardUIData data;
  if (_c.cardData) {
    data = _c.cardData->GetUIData(monsterId);
  } else {
    engine::Log::Warning("[NewMonsterIntroduction] No card display data; the card shows no name.");
  }
  // Without a power function the card shows 0.
  const int power = _c.monsterPower ? _c.monsterPower(monsterId) : 0;
  if (NewMonsterCardView* card = _cardView.Get()) card->Fill(monsterId, data, CARD_LEVEL, power);
  PlayScreenAnimation(_introAnimator.Get(), kIntroState, "NewMonsterIntroduction");
}

void NewMonsterIntroduction::SetButtonsInteractable(bool interactable) {
  for (auto* handle : {&_adButton, &_okButton, &_plainButton})
    if (engine::ui::Button* button = handle->Get()) button->SetInteractable(interactable);
}

engine::Routine NewMonsterIntroduction::WatchAdvertisement() {
  _waitingForAd = true;
  SetButtonsInteractable(false);
  // Starting from NotLoaded makes a missing adapter and a failed show end alike: the panel stays
  // open and its buttons come back.
  RewardedAdResult result = RewardedAdResult::NotLoaded;
  if (_c.rewardedAds) {
    engine::AsyncResult<RewardedAdResult> show =
        _c.rewardedAds->Show(RV_PLACEMENT_ID, RV_PLACEMENT);
    co_await engine::WaitForCompletion(show);
    if (const RewardedAdResult* value = show.TryValue()) {
      result = *value;
    } else {
      engine::Log::Warning(engine::Format(
          "[NewMonsterIntroduction] The advertisement failed ({0}); the panel stays open.",
          show.Error()));
    }
  } else {
    engine::Log::Warning("[NewMonsterIntroduction] No rewarded advertisements to show.");
  }
  // Cleared before Complete, whose subscribers may call Play again at once and should not find the
  // old wait still set.
  _waitingForAd = false;
  if (result == RewardedAdResult::Success) {
    Complete();
  } else {
    SetButtonsInteractable(true);
  }
}

void NewMonsterIntroduction::Complete() {
  // Two buttons pressed in one frame must not close the panel twice.
  if (!_open) return;
  // The closed state is set before anyone is told, so a subscriber that reopens the panel isn't
  // undone here. OnComplete subscribers hear of it before the event bus does.
  _open = false;
  if (engine::GameObject* panel = _panel.Get()) panel->SetActive(false);
  _onComplete.OnNext(engine::rx::Unit{});
  EventBus::Broadcast(NewMonsterIntroductionClosed{});
}

}  // namespace dusk
