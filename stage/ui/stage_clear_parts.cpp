/*
 * Runs the parts of the house-clear screen: star animations, the button groups, and a marker whose
 * swing decides the payout multiplier. Setup hands each button part its choices and binds the
 * clicks once; Show and Hide then only switch objects and state. In the reward part, Update
 * advances the marker and Refresh turns its phase into a drawn position and an offered amount. The
 * advertisement click freezes the swing and passes on the multiplier read at that moment.
 */
#include "stage/ui/stage_clear_parts.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <string>

#include "engine/core/log.h"
#include "engine/routine/routine.h"
#include "engine/tween/tweens.h"

namespace dusk {

namespace {

void SetShown(engine::Handle<engine::GameObject>& obj, bool shown) {
  if (engine::GameObject* o = obj.Get()) o->SetActive(shown);
}

// The subscription is tied to the owner's life; an unset button is simply left unbound.
void BindClick(engine::Component& owner, engine::Handle<engine::ui::Button>& button,
               std::function<void()> fn) {
  if (engine::ui::Button* b = button.Get())
    engine::rx::AddTo(b->OnClick().Subscribe(std::move(fn)), owner);
}

void WarnNoChoices(const char* who) {
  engine::Log::Warning(
      engine::Format("[{0}] No house-clear choices: its buttons do nothing.", who));
}

}  // namespace

// ---------------------------------------------------------------- stars

void StageClearStar::TurnOff() {
  _on = false;
  // Both tweens end before the scales are reset, or a running one would write over them.
  _grow.Kill();
  _punch.Kill();
  if (engine::GameObject* star = _star.Get()) star->transform().SetLocalScale(engine::Vec3(0));
  if (engine::GameObject* frame = _frame.Get()) frame->transform().SetLocalScale(engine::Vec3(1));
  SetShown(_particle, false);
}

void StageClearStar::TurnOn() {
  // Set before the star is looked up, so IsOn answers true even when there is no star object to
  // animate.
  _on = true;
  engine::GameObject* star = _star.Get();
  if (!star) return;
  _grow.Kill();
  // Grows from the current scale, which is 0 after TurnOff. The sparkle and the frame's bounce
  // wait for the end of the growth.
  _grow = engine::Tweens::Scale(star->transform(), 1.0f, GROW_DURATION)
              .SetEase(engine::Ease::InQuad)
              .SetLink(*star)
              .OnComplete([self = HandleAs<StageClearStar>()] {
                StageClearStar* me = self.Get();
                if (!me) return;
                SetShown(me->_particle, true);
                if (engine::GameObject* frame = me->_frame.Get())
                  me->_punch =
                      engine::Tweens::PunchScale(frame->transform(), engine::Vec3(FRAME_PUNCH),
                                                 FRAME_PUNCH_DURATION, 10, 1)
                          .SetLink(*frame);
              });
}

// ---------------------------------------------------------------- next / retry

void StageClearUI_NextStage::Setup(IHouseClearChoices* choices) {
  // Setup may be called again: the handlers are bound once but read _choices at each press, so a
  // new pointer takes effect without a second subscription, and null turns presses into no-ops.
  // The pointer isn't owned and must outlive its use here.
  _choices = choices;
  if (!_choices) WarnNoChoices("StageClearUI_NextStage");
  if (_bound) return;
  _bound = true;
  auto next = [this] {
    if (_choices) _choices->GoToNextStage();
  };
  BindClick(*this, _nextButton, next);
  BindClick(*this, _nextOnlyButton, next);
  BindClick(*this, _retryButton, [this] {
    if (_choices) _choices->RetryThisStage();
  });
}

void StageClearUI_NextStage::Show(bool includeRestart) {
  gameObject().SetActive(true);
  SetShown(_buttonGroupIncludeRestart, includeRestart);
  SetShown(_buttonGroupNextOnly, !includeRestart);
}

void StageClearUI_NextStage::Hide() { gameObject().SetActive(false); }

bool StageClearUI_NextStage::ShowsRestart() const {
  const engine::GameObject* g = _buttonGroupIncludeRestart.Get();
  // Both flags matter: Hide switches off only the outer object, so the group's own flag can still
  // be on.
  return gameObject().ActiveSelf() && g && g->ActiveSelf();
}

bool StageClearUI_NextStage::ShowsNextOnly() const {
  const engine::GameObject* g = _buttonGroupNextOnly.Get();
  return gameObject().ActiveSelf() && g && g->ActiveSelf();
}

// ---------------------------------------------------------------- single button

void StageClearUI_JustEarnButton::Setup(IHouseClearChoices* choices) {
  // As in StageClearUI_NextStage, the choices can be replaced while the click stays bound once.
  _choices = choices;
  if (!_choices) WarnNoChoices("StageClearUI_JustEarnButton");
  if (_bound) return;
  _bound = true;
  BindClick(*this, _button, [this] {
    if (_choices) _choices->JustEarnCoin();
  });
}

void StageClearUI_JustEarnButton::Show(int coinAmount) {
  gameObject().SetActive(true);
  if (engine::ui::Text* label = _label.Get())
    label->SetParameter(StageClearUI_RewardButtons::kCoinAmountParameter,
                        std::to_string(coinAmount));
}

void StageClearUI_JustEarnButton::Hide() { gameObject().SetActive(false); }

// ---------------------------------------------------------------- the marker

void MultiplierMarker::Configure(float speed, std::vector<MultiplierArea> areas) {
  _speed = speed;
  _areas = std::move(areas);
  // Phase 0 puts the marker at the bar's centre, since sin(0) is 0.
  _t = 0;
}

void MultiplierMarker::Advance(float seconds) {
  constexpr double kTurn = 6.283185307179586;
  // The phase is in radians, so dropping full turns leaves the sine unchanged. At speed 3, half a
  // second adds 1.5, which brings a marker from the centre almost to the right end (sin 1.5 is
  // about 0.997).
  _t = std::fmod(_t + double{_speed} * seconds, kTurn);
}

float MultiplierMarker::Position() const { return static_cast<float>(std::sin(_t)); }

int MultiplierMarker::CurrentMultiplier() const {
  if (_areas.empty()) return 1;
  // Left and right count alike. With areas x5 at 0.2, x3 at 0.6 and x2 at 1, position -0.5 gives
  // distance 0.5: 0.2 is too narrow, 0.6 fits, so the result is x3. Areas must be listed narrowest
  // first, or a wide one hides those after it.
  const float distance = std::fabs(Position());
  for (const MultiplierArea& area : _areas)
    if (area.proportion > distance) return area.multiplier;
  // The comparison is strict, so a marker at the very end, distance 1, lies outside an area of
  // proportion 1 and lands here.
  return _areas.back().multiplier;
}

// ---------------------------------------------------------------- reward buttons

void StageClearUI_RewardButtons::Awake() {
  if (_multiplierAreas.empty())
    engine::Log::Warning(
        engine::Format("[StageClearUI_RewardButtons] {0} has no multiplier areas; the boost is x1.",
                       gameObject().Name()));
  // The marker gets its own copy of the areas, so later changes to the serialized list don't reach
  // it.
  _marker.Configure(_markerSpeed, _multiplierAreas);
}

void StageClearUI_RewardButtons::Setup(IHouseClearChoices* choices) {
  _choices = choices;
  if (!_choices) WarnNoChoices("StageClearUI_RewardButtons");
  if (_bound) return;
  _bound = true;
  BindClick(*this, _adButton, [this] {
    // The multiplier is where the marker stopped.
    _swinging = false;
    if (_choices) _choices->TryEarnCoinBoost(_marker.CurrentMultiplier());
  });
  BindClick(*this, _declineButton, [this] {
    if (_choices) _choices->JustEarnCoin();
  });
}

void StageClearUI_RewardButtons::Show(int coinAmount, float declineDelay) {
  gameObject().SetActive(true);
  _coinAmount = coinAmount;
  _marker.Reset();
  _swinging = true;
  // No real multiplier is expected to be -1, so Refresh writes the text anew even if the
  // multiplier matches the last showing but the coin amount differs.
  _shownMultiplier = -1;
  if (engine::ui::Text* decline = _declineText.Get())
    decline->SetParameter(kCoinAmountParameter, std::to_string(coinAmount));
  // A countdown left from an earlier Show would otherwise reveal the decline button too soon.
  _declineRoutine.Stop();
  if (engine::ui::Button* decline = _declineButton.Get()) {
    decline->gameObject().SetActive(false);
    _declineRoutine = engine::StartRoutine(*this, ShowDeclineLater(declineDelay));
  }
  // Places the marker and writes the offer now, without waiting for the first Update.
  Refresh();
}

void StageClearUI_RewardButtons::Hide() {
  _swinging = false;
  _declineRoutine.Stop();
  gameObject().SetActive(false);
}

bool StageClearUI_RewardButtons::IsDeclineShown() const {
  const engine::ui::Button* decline = _declineButton.Get();
  // Asks the whole hierarchy, so a button under a hidden panel doesn't count as shown.
  return decline && decline->gameObject().ActiveInHierarchy();
}

engine::Routine StageClearUI_RewardButtons::ShowDeclineLater(float seconds) {
  // Real seconds: the delay is for the player to read the offer, whatever the game speed.
  if (seconds > 0) co_await engine::WaitForSecondsRealtime(seconds);
  // Looked up again after the wait, as the button may have gone meanwhile. A delay of 0 or less
  // gets here without waiting.
  if (engine::ui::Button* decline = _declineButton.Get()) decline->gameObject().SetActive(true);
}

void StageClearUI_RewardButtons::Update() {
  // After the advertisement button is pressed the marker stays put until the next Show.
  if (!_swinging) return;
  _marker.Advance(gameObject().GetEngine().Time().deltaTime);
  Refresh();
}

int StageClearUI_RewardButtons::BoostedAmount(int coinAmount, int multiplier) {
  // What the boost pays stops at the largest balance rather than wrapping; the offer must
  // not show less than it pays.
  const long long boosted = static_cast<long long>(coinAmount) * multiplier;
  // The product is taken in 64 bits and then clamped: 1,500,000,000 times 3 gives 2,147,483,647,
  // and a negative product gives 0.
  return static_cast<int>(std::clamp<long long>(boosted, 0, std::numeric_limits<int>::max()));
}

void StageClearUI_RewardButtons::Refresh() {
  // The marker moves on each call. On a bar 400 wide, a fraction of 0.75 gives x = 100, and the
  // range is -200 to 200; without a bar the width is 0 and it stays in the centre.
  if (engine::ui::RectTransform* marker = _markerRect.Get()) {
    const engine::ui::RectTransform* bar = _bar.Get();
    const float width = bar ? bar->Size().x : 0.0f;
    // The marker hangs from the bar's centre.
    marker->anchoredPosition.x = (_marker.BarFraction() - 0.5f) * width;
  }
  const int multiplier = _marker.CurrentMultiplier();
  // The text depends only on the multiplier while the amount stands, so it is rebuilt just when
  // the marker crosses into another multiplier.
  if (multiplier == _shownMultiplier) return;
  _shownMultiplier = multiplier;
  if (engine::ui::Text* text = _adButtonText.Get())
    text->SetText(std::to_string(BoostedAmount(_coinAmount, multiplier)) + kCoinSprite);
}

}  // namespace dusk
