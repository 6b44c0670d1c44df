/*
 * Plays the introduction that fits a wave and reports once when it is over. Play picks the kind,
 * shows its group and starts the animation; the end comes from the animation's event, from the
 * watchdog, or at once when nothing can play. All three meet in IntroDone, which lets only the
 * first through.
 */
#include "stage/ui/wave_intro_ui.h"

#include <string>

#include "engine/core/log.h"
#include "engine/routine/routine.h"
#include "stage/ui/ui_animation.h"

namespace dusk {

// A bonus house has its own introduction on wave 1 only; its wave 2 plays the normal one even when
// it is a boss wave.
WaveIntroKind WaveIntroUI::KindFor(const HouseWaveData& data) {
  if (data.isBonusStage && data.wave == 1) return WaveIntroKind::Bonus;
  if (data.isBossWave && !data.isBonusStage) return WaveIntroKind::Boss;
  return WaveIntroKind::Normal;
}

void WaveIntroUI::Awake() {
  if (engine::GameObject* panel = _panel.Get()) panel->SetActive(false);
  _introEvents.Link(_introAnimator.Get(), [this](const engine::AnimationEvent& event) {
    if (event.name == kIntroDoneEvent) IntroDone();
  });
}

void WaveIntroUI::OnDestroy() { _introEvents.Unlink(); }

void WaveIntroUI::ShowOnly(WaveIntroKind kind) {
  auto show = [](engine::Handle<engine::GameObject>& group, bool on) {
    if (engine::GameObject* g = group.Get()) g->SetActive(on);
  };
  show(_normalGroup, kind == WaveIntroKind::Normal);
  show(_bossGroup, kind == WaveIntroKind::Boss);
  show(_bonusGroup, kind == WaveIntroKind::Bonus);
}

void WaveIntroUI::Play(const HouseWaveData& data) {
  if (WaveUI* waves = _waveUI.Get()) {
    waves->SetWaveMax(data.waveMax);
    waves->SetBossWave(data.bossWave);
    waves->SetCurrentWave(data.wave);
  }
  const WaveIntroKind kind = KindFor(data);
  const char* state = kNormalIntroState;
  if (kind == WaveIntroKind::Bonus) {
    state = kBonusIntroState;
  } else if (kind == WaveIntroKind::Boss) {
    state = kBossIntroState;
  } else if (engine::ui::Text* title = _title.Get()) {
    title->SetParameter(kWaveIdParameter, std::to_string(data.wave));
  }
  // Activated before playing, since PlayScreenAnimation refuses an animator whose object is
  // inactive in the hierarchy.
  if (engine::GameObject* panel = _panel.Get()) panel->SetActive(true);
  ShowOnly(kind);
  // Set before the animation starts, because IntroDone ignores calls while nothing is playing.
  _playing = kind;
  _lastPlayed = kind;
  const int serial = ++_playSerial;
  _watchdog.Stop();
  if (!PlayScreenAnimation(_introAnimator.Get(), state, "WaveIntroUI")) {
    IntroDone();
    return;
  }
  if (_maxIntroSeconds > 0)
    _watchdog = engine::StartRoutine(*this, Watchdog(serial, _maxIntroSeconds));
}

engine::Routine WaveIntroUI::Watchdog(int playSerial, float seconds) {
  co_await engine::WaitForSeconds(seconds);
  // The serial tells plays apart: a watchdog from play 1 that wakes during play 2 sees 1 against 2
  // and leaves it alone.
  if (playSerial != _playSerial || !IsPlaying()) co_return;
  engine::Log::Warning(engine::Format(
      "[WaveIntroUI] The introduction of {0} did not end by itself within {1} s; ending it.",
      gameObject().Name(), seconds));
  IntroDone();
}

void WaveIntroUI::IntroDone() {
  if (!IsPlaying()) return;
  _playing = WaveIntroKind::None;
  _watchdog.Stop();
  if (engine::GameObject* panel = _panel.Get()) panel->SetActive(false);
  // Sent last, so a subscriber that starts another introduction finds this one fully closed.
  _onWaveIntroDone.OnNext(engine::rx::Unit{});
}

}  // namespace dusk
