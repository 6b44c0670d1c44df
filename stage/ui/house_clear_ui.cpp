/*
 * Plays the house-clear screen as a conversation between an animation timeline and the player's
 * choice of payout. Show resets the per-house flags, fills in the pictures and numbers and starts
 * the timeline, whose named events then call back into this component. Two of those events freeze
 * the timeline: the star routine thaws it after the last star, and PlayCoinEarn thaws it at the
 * chest. The payout and the chest's opening may come in either order, so flags remember which has
 * happened and the later one starts the coins. Events that arrive while the screen is closed are
 * dropped.
 */
#include "stage/ui/house_clear_ui.h"

#include <algorithm>
#include <string>

#include "engine/core/engine.h"
#include "engine/core/log.h"
#include "engine/routine/routine.h"

namespace dusk {

void HouseClearUI::Serialize(engine::Archive& ar) {
  ar.Field("completeScreen", _completeScreen);
  ar.Field("group", _group);
  ar.Field("timeline", _timeline);
  ar.Field("stars", _stars);
  ar.Field("rankingViewPoint", _rankingViewPoint);
  ar.Field("rankingViewTemplate", _rankingViewTemplate);
  ar.Field("payoutText", _payoutText);
  ar.Field("chestImage", _chestImage);
  ar.Field("chestOpenImage", _chestOpenImage);
  ar.Field("leveledBoxSprites", _leveledBoxSprites);
  ar.Field("leveledBoxOpenSprites", _leveledBoxOpenSprites);
  ar.Field("rewardButtons_openOnly", _rewardButtonsOpenOnly);
  ar.Field("rewardButtons_includeAd", _rewardButtonsIncludeAd);
  ar.Field("nextStageButtons", _nextStageButtons);
  ar.Field("coinConveyor", _coinConveyor);
  ar.Field("coinUI", _coinUI);
}

void HouseClearUI::Awake() {
  _timelineEvents.Link(_timeline.Get(),
                       [this](const engine::AnimationEvent& event) { OnTimelineEvent(event); });
}

void HouseClearUI::OnDestroy() {
  _timelineEvents.Unlink();
  _starRoutine.Stop();
}

// Events are matched by name, so the names authored in the timeline must equal the constants in
// the header; an unknown name is ignored.
void HouseClearUI::OnTimelineEvent(const engine::AnimationEvent& event) {
  if (!_isOpen) return;
  if (event.name == kStarsAppearedEvent)
    OnCompleteStarsAppeared();
  else if (event.name == kRewardBoxAppearEvent)
    OnRewardBoxAppear();
  else if (event.name == kRewardBoxOpenEvent)
    OnRewardBoxOpen();
  else if (event.name == kShowRankingEvent)
    ShowRanking();
}

// The choices adapter is handed to the three button groups here, so this must run before the first
// Show.
void HouseClearUI::Setup(const Collaborators& collaborators) {
  _c = collaborators;
  if (StageClearUI_JustEarnButton* b = _rewardButtonsOpenOnly.Get()) b->Setup(_c.choices);
  if (StageClearUI_RewardButtons* b = _rewardButtonsIncludeAd.Get()) b->Setup(_c.choices);
  if (StageClearUI_NextStage* b = _nextStageButtons.Get()) b->Setup(_c.choices);
  if (engine::GameObject* screen = _completeScreen.Get()) screen->SetActive(false);
  if (!_timeline.Get())
    engine::Log::Warning(
        "[HouseClearUI] No timeline: the stars, the chest and the ranking are not played.");
}

// Seconds before the decline option is due, longer with more stars because they come up one by
// one: 1 star gives 2 + 0.75 = 2.75, 3 stars give 2 + 2.25 = 4.25.
float HouseClearUI::DeclineDelay(int stars, bool skipCutscenes) {
  if (skipCutscenes) return 0;
  return DECLINE_DELAY_BASE + DECLINE_DELAY_PER_STAR * static_cast<float>(stars);
}

const std::string* HouseClearUI::BoxSprite(const std::vector<std::string>& sprites,
                                           const char* which) const {
  // The lists start at one star: 1 star reads entry 0, 3 stars read entry 2. With too short a list
  // the result is null and the caller keeps the picture the image already has.
  const int index = _houseClearData.star - 1;
  if (index < 0 || index >= static_cast<int>(sprites.size())) {
    engine::Log::Warning(engine::Format("[HouseClearUI] No {0} picture for {1} stars.", which,
                                        _houseClearData.star));
    return nullptr;
  }
  // Points into the authored list, so the caller copies the string rather than keeping the
  // pointer.
  return &sprites[static_cast<size_t>(index)];
}

void HouseClearUI::Show(const HouseClearData& data) {
  _houseClearData = data;
  if (data.star < 1 || data.star > 3)
    engine::Log::Warning(engine::Format(
        "[HouseClearUI] A house cleared with {0} stars; 1 to 3 are shown.", data.star));
  // Clamped after the warning, which reports the count as received, and before the chest and the
  // decline delay use it: 0 becomes 1, 5 becomes 3.
  _houseClearData.star = std::clamp(data.star, 1, 3);
  _isOpen = true;
  _waitingForChoice = false;
  _coinEarnReceived = false;
  _boxOpened = false;
  _coinFlights = 0;
  // A star routine left from an earlier showing would light stars and thaw the new timeline too
  // early.
  _starRoutine.Stop();

  // 1. The screen, with the balance as it was before this house paid.
  if (engine::GameObject* screen = _completeScreen.Get()) screen->SetActive(true);
  if (engine::ui::CanvasGroup* group = _group.Get()) {
    group->SetEnabled(true);
    group->alpha = 1;
  }
  // With a balance of 120 of which 20 was earned here, the display starts at 100; the coin flight
  // later brings it up to the new balance.
  if (CoinUI* coins = _coinUI.Get())
    coins->UpdateCoinText(data.currentCoinBalance - data.coinEarnThisStage);
  // 2. Every star off.
  for (auto& star : _stars)
    if (StageClearStar* s = star.Get()) s->TurnOff();
  // 3. The chest of this many stars.
  if (engine::ui::Image* chest = _chestImage.Get())
    if (const std::string* sprite = BoxSprite(_leveledBoxSprites, "chest")) chest->sprite = *sprite;
  if (engine::ui::Image* chest = _chestOpenImage.Get())
    if (const std::string* sprite = BoxSprite(_leveledBoxOpenSprites, "opened chest"))
      chest->sprite = *sprite;
  // 4. The payout.
  if (engine::ui::Text* payout = _payoutText.Get())
    payout->SetText(std::to_string(data.coinEarnThisStage));
  // 5. The choice of payout.
  StageClearUI_RewardButtons* reward = _rewardButtonsIncludeAd.Get();
  StageClearUI_JustEarnButton* single = _rewardButtonsOpenOnly.Get();
  // Exactly one of the two payout groups is shown; the other is hidden explicitly because it may
  // still be up from the previous house.
  if (data.rewardedAdEnabled) {
    if (single) single->Hide();
    if (reward)
      reward->Show(data.coinEarnThisStage, DeclineDelay(_houseClearData.star, _c.skipCutscenes));
  } else {
    if (single) single->Show(data.coinEarnThisStage);
    if (reward) reward->Hide();
  }
  // 6. Going on, or playing again.
  if (StageClearUI_NextStage* next = _nextStageButtons.Get()) next->Show(data.IsRetryable());

  _timelinePaused = false;
  PlayScreenAnimation(_timeline.Get(), kTimelineState, "HouseClearUI");
}

// Speed 0 holds the timeline at the event that called this, so later events wait until the speed
// is 1 again.
void HouseClearUI::PauseTimeline() {
  _timelinePaused = true;
  if (engine::Animator* timeline = _timeline.Get()) timeline->SetSpeed(0);
}

void HouseClearUI::ResumeTimeline() {
  _timelinePaused = false;
  if (engine::Animator* timeline = _timeline.Get()) timeline->SetSpeed(1);
}

void HouseClearUI::OnCompleteStarsAppeared() {
  if (!_isOpen) return;
  PauseTimeline();
  _starRoutine.Stop();
  _starRoutine = engine::StartRoutine(*this, StarRoutine());
}

engine::Routine HouseClearUI::StarRoutine() {
  // Bounded by the authored stars as well, so a short list cannot be indexed past its end.
  const int count = std::min(_houseClearData.star, static_cast<int>(_stars.size()));
  if (_c.skipCutscenes) {
    for (int i = 0; i < count; ++i)
      if (StageClearStar* s = _stars[static_cast<size_t>(i)].Get()) s->TurnOn();
    co_await engine::NextFrame();
  } else {
    for (int i = 0; i < count; ++i) {
      // The wait precedes each star but the first. For 3 stars they light at 0, 0.35 and 0.7
      // seconds, and the timeline goes on at about 0.9.
      if (i > 0) co_await engine::WaitForSeconds(STAR_INTERVAL);
      if (StageClearStar* s = _stars[static_cast<size_t>(i)].Get()) s->TurnOn();
    }
  }
  co_await engine::WaitForSeconds(AFTER_STARS_WAIT);
  ResumeTimeline();
}

void HouseClearUI::OnRewardBoxAppear() {
  if (!_isOpen) return;
  // A player quick enough to choose before the chest came up is not kept waiting.
  if (_coinEarnReceived) return;
  // Tells PlayCoinEarn that the timeline stands at the chest; without the flag it would not thaw
  // it.
  _waitingForChoice = true;
  PauseTimeline();
}

void HouseClearUI::PlayCoinEarn(const CoinEarnData& data) {
  // Stored before any flight starts, since FlyEarnedCoins reads the amount and balance from here.
  _coinEarnData = data;
  _coinEarnReceived = true;
  if (engine::ui::Text* payout = _payoutText.Get()) payout->SetText(std::to_string(data.amount));
  // The timeline is thawed only if it stopped for this choice. A choice made earlier, while the
  // stars hold it, must not cut their pause short.
  if (_waitingForChoice) {
    _waitingForChoice = false;
    ResumeTimeline();
  }
  // The coins come out of the opened chest: now if it is open already (or there is no
  // timeline to open it), else when it opens.
  if (_boxOpened || !_timeline.Get()) FlyEarnedCoins();
}

// If the payout is not here yet, _boxOpened makes PlayCoinEarn start the coins when it comes.
// Interactions are unlocked in both cases.
void HouseClearUI::OnRewardBoxOpen() {
  if (!_isOpen) return;
  _boxOpened = true;
  if (_coinEarnReceived) FlyEarnedCoins();
  UnlockInteractions();
}

void HouseClearUI::FlyEarnedCoins() {
  // One flight per payout: a second one would count the display down and up again.
  if (_coinFlights > 0) return;
  ++_coinFlights;
  // The balance already includes the payout: balance 150 with amount 30 counts from 120 to 150.
  const int from = _coinEarnData.balance - _coinEarnData.amount;
  const int to = _coinEarnData.balance;
  CoinConveyor* conveyor = _coinConveyor.Get();
  engine::ui::Image* chest = _chestOpenImage.Get();
  int pictures = 0;
  if (conveyor && chest) pictures = conveyor->Play(chest->rectTransform(), from, to);
  // A payout too small for one picture (or nothing to fly with) still ends on the balance.
  if (pictures == 0)
    if (CoinUI* coins = _coinUI.Get()) coins->UpdateCoinText(to);
}

void HouseClearUI::ShowRanking() {
  if (!_isOpen) return;
  // The view of an earlier showing is destroyed first, so repeated events do not pile up views.
  if (engine::GameObject* old = _rankingView.Get()) gameObject().GetEngine().Destroy(*old);
  _rankingView = {};
  if (!_rankingViewTemplate) return;
  engine::GameObject* point = _rankingViewPoint.Get();
  engine::GameObject* view =
      _rankingViewTemplate.Instantiate(point ? &point->transform() : &transform());
  if (!view) return;
  _rankingView = view->GetHandle();
  // The first component that implements IRankingView gets the rank-up. The interface is not a
  // component type itself, hence the dynamic_cast over the view's components.
  for (const auto& component : view->Components())
    if (auto* ranking = dynamic_cast<IRankingView*>(component.get())) {
      ranking->PlayRankUp(_houseClearData.rankingViewParameters);
      return;
    }
  engine::Log::Warning(engine::Format("[HouseClearUI] The ranking view \"{0}\" has no rank-up.",
                                      _rankingViewTemplate.Path()));
}

void HouseClearUI::LockInteractions() {
  if (engine::ui::CanvasGroup* group = _group.Get()) group->interactable = false;
}

void HouseClearUI::UnlockInteractions() {
  if (engine::ui::CanvasGroup* group = _group.Get()) group->interactable = true;
}

// Without a canvas group nothing can be locked, so the answer is false.
bool HouseClearUI::AreInteractionsLocked() const {
  const engine::ui::CanvasGroup* group = _group.Get();
  return group && !group->interactable;
}

int HouseClearUI::StarsOn() const {
  int on = 0;
  for (const auto& star : _stars)
    if (const StageClearStar* s = star.Get(); s && s->IsOn()) ++on;
  return on;
}

void HouseClearUI::Close() {
  if (!_isOpen) return;
  _isOpen = false;
  _waitingForChoice = false;
  // Stopped so that no star lights and no thaw happens after closing. The timeline is not stopped
  // here; _isOpen, already false, makes its late events harmless.
  _starRoutine.Stop();
  if (StageClearUI_RewardButtons* reward = _rewardButtonsIncludeAd.Get()) reward->Hide();
  if (engine::GameObject* screen = _completeScreen.Get()) screen->SetActive(false);
  if (engine::ui::CanvasGroup* group = _group.Get()) group->alpha = 0;
  if (engine::GameObject* view = _rankingView.Get()) gameObject().GetEngine().Destroy(*view);
  _rankingView = {};
}

}  // namespace dusk
