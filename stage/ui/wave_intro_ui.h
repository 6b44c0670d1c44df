#pragma once
// The introduction played before each wave: the wave bar and a title, in one of three looks
// (a normal wave, the boss wave, the first wave of a bonus house). Each look's animation
// ends with the event "IntroDone", which ends the introduction.
#include <cstdint>

#include "engine/anim/animator.h"
#include "engine/core/handle.h"
#include "engine/core/object.h"
#include "engine/resources/archive.h"
#include "engine/routine/routine_runner.h"
#include "engine/rx/rx.h"
#include "engine/ui/text.h"
#include "framework/shared_types.h"
#include "stage/ui/ui_animation.h"
#include "stage/ui/wave_ui.h"

namespace dusk {

enum class WaveIntroKind : int32_t { None = -1, Normal = 0, Boss = 1, Bonus = 2 };

class WaveIntroUI final : public engine::Component {
 public:
  static constexpr const char* kIntroDoneEvent = "IntroDone";
  static constexpr const char* kNormalIntroState = "NormalIntro";
  static constexpr const char* kBossIntroState = "BossIntro";
  static constexpr const char* kBonusIntroState = "BonusIntro";
  static constexpr const char* kWaveIdParameter = "wave_id";

  engine::rx::Observable<engine::rx::Unit> OnWaveIntroDone() const {
    return _onWaveIntroDone.AsObservable();
  }

  // Which look a wave gets: the bonus look only before a bonus house's first wave, the boss
  // look for a boss wave of any other house, the normal look otherwise.
  static WaveIntroKind KindFor(const HouseWaveData& data);

  void Play(const HouseWaveData& data);
  // The end of the look's animation: hides the introduction and tells the listeners.
  void IntroDone();

  bool IsPlaying() const { return _playing != WaveIntroKind::None; }
  WaveIntroKind Playing() const { return _playing; }
  WaveIntroKind LastPlayed() const { return _lastPlayed; }
  WaveUI* Waves() const { return _waveUI.Get(); }
  engine::ui::Text* Title() const { return _title.Get(); }

  void Awake() override;
  void OnDestroy() override;
  void Serialize(engine::Archive& ar) {
    ar.Field("panel", _panel);
    ar.Field("waveUI", _waveUI);
    ar.Field("title", _title);
    ar.Field("normalGroup", _normalGroup);
    ar.Field("bossGroup", _bossGroup);
    ar.Field("bonusGroup", _bonusGroup);
    ar.Field("introAnimator", _introAnimator);
    ar.Field("maxIntroSeconds", _maxIntroSeconds);
  }

 private:
  engine::Routine Watchdog(int playSerial, float seconds);
  void ShowOnly(WaveIntroKind kind);

  engine::Handle<engine::GameObject> _panel;
  engine::Handle<WaveUI> _waveUI;
  engine::Handle<engine::ui::Text> _title;
  engine::Handle<engine::GameObject> _normalGroup;
  engine::Handle<engine::GameObject> _bossGroup;
  engine::Handle<engine::GameObject> _bonusGroup;
  engine::Handle<engine::Animator> _introAnimator;
  // An animation that lost its end event must not hold the house up for ever.
  float _maxIntroSeconds = 6;

  engine::rx::Subject<engine::rx::Unit> _onWaveIntroDone;
  WaveIntroKind _playing = WaveIntroKind::None;
  WaveIntroKind _lastPlayed = WaveIntroKind::None;
  int _playSerial = 0;
  engine::RoutineHandle _watchdog;
  AnimationEventLink _introEvents;
};

}  // namespace dusk
