#pragma once
// The parts of the house-clear screen: the stars, the buttons that go on or retry, the single
// button that takes the payout, and the reward buttons with the swinging multiplier marker.
// Every button reaches the cleared house only through the choices handed to it (the
// persistent adapter into which each house plugs itself).
#include <string>
#include <vector>

#include "engine/core/handle.h"
#include "engine/core/object.h"
#include "engine/resources/archive.h"
#include "engine/routine/routine_runner.h"
#include "engine/tween/tween.h"
#include "engine/ui/button.h"
#include "engine/ui/rect_transform.h"
#include "engine/ui/text.h"
#include "stage/result/result_screen_interfaces.h"

namespace dusk {

class StageClearStar final : public engine::Component {
 public:
  static constexpr float GROW_DURATION = 0.2f;
  static constexpr float FRAME_PUNCH = 0.15f;
  static constexpr float FRAME_PUNCH_DURATION = 0.15f;

  // Star at scale 0, frame at scale 1, no sparkle.
  void TurnOff();
  // The star grows in, then sparkles and its frame bounces.
  void TurnOn();
  bool IsOn() const { return _on; }

  void Serialize(engine::Archive& ar) {
    ar.Field("star", _star);
    ar.Field("frame", _frame);
    ar.Field("particle", _particle);
  }

 private:
  engine::Handle<engine::GameObject> _star;
  engine::Handle<engine::GameObject> _frame;
  engine::Handle<engine::GameObject> _particle;
  bool _on = false;
  engine::Tween _grow;
  engine::Tween _punch;
};

// "Next", with "Retry" beside it when the house may be played again.
class StageClearUI_NextStage final : public engine::Component {
 public:
  void Setup(IHouseClearChoices* choices);
  void Show(bool includeRestart);
  void Hide();
  bool ShowsRestart() const;
  bool ShowsNextOnly() const;
  engine::ui::Button* RetryButton() const { return _retryButton.Get(); }
  engine::ui::Button* NextButton() const { return _nextButton.Get(); }
  engine::ui::Button* NextOnlyButton() const { return _nextOnlyButton.Get(); }

  void Serialize(engine::Archive& ar) {
    ar.Field("buttonGroupIncludeRestart", _buttonGroupIncludeRestart);
    ar.Field("buttonGroupNextOnly", _buttonGroupNextOnly);
    ar.Field("nextButton", _nextButton);
    ar.Field("retryButton", _retryButton);
    ar.Field("nextOnlyButton", _nextOnlyButton);
  }

 private:
  engine::Handle<engine::GameObject> _buttonGroupIncludeRestart;
  engine::Handle<engine::GameObject> _buttonGroupNextOnly;
  engine::Handle<engine::ui::Button> _nextButton;
  engine::Handle<engine::ui::Button> _retryButton;
  engine::Handle<engine::ui::Button> _nextOnlyButton;
  IHouseClearChoices* _choices = nullptr;
  bool _bound = false;
};

// The one button of houses without the rewarded boost: it takes the base payout.
class StageClearUI_JustEarnButton final : public engine::Component {
 public:
  void Setup(IHouseClearChoices* choices);
  void Show(int coinAmount);
  void Hide();
  bool IsShown() const { return gameObject().ActiveSelf(); }
  engine::ui::Button* Button() const { return _button.Get(); }

  void Serialize(engine::Archive& ar) {
    ar.Field("button", _button);
    ar.Field("label", _label);
  }

 private:
  engine::Handle<engine::ui::Button> _button;
  engine::Handle<engine::ui::Text> _label;
  IHouseClearChoices* _choices = nullptr;
  bool _bound = false;
};

struct MultiplierArea {
  int multiplier = 1;
  float proportion = 1;  // of the bar's width, centred on the bar
  void Serialize(engine::Archive& ar) {
    ar.Field("multiplier", multiplier);
    ar.Field("proportion", proportion);
  }
  bool operator==(const MultiplierArea&) const = default;
};

// The marker that swings across the multiplier bar: its position is sin(t), from -1 to 1,
// and the multiplier is that of the first area, in list order, wider than the position's
// distance from the centre.
class MultiplierMarker {
 public:
  void Configure(float speed, std::vector<MultiplierArea> areas);
  void Reset() { _t = 0; }
  // The phase is kept within one swing of the sine: a marker left swinging for hours keeps
  // its smooth motion instead of losing the fraction of a growing phase.
  void Advance(float seconds);
  void SetPhase(float t) { _t = t; }

  float Position() const;
  // Where the marker is drawn across the bar, 0 left to 1 right.
  float BarFraction() const { return (Position() + 1) * 0.5f; }
  // The last area when the marker is outside all of them, 1 with no areas at all.
  int CurrentMultiplier() const;
  const std::vector<MultiplierArea>& Areas() const { return _areas; }

 private:
  float _speed = 1;
  double _t = 0;
  std::vector<MultiplierArea> _areas;
};

// The advertisement button that multiplies the payout by where the marker stands, and the
// decline button that appears a little later and takes the base payout.
class StageClearUI_RewardButtons final : public engine::Component {
 public:
  static constexpr const char* kCoinAmountParameter = "coin_amount";
  static constexpr const char* kCoinSprite = "<sprite name=\"img_coin\">";

  void Setup(IHouseClearChoices* choices);
  void Show(int coinAmount, float declineDelay);
  void Hide();

  bool IsShown() const { return gameObject().ActiveSelf(); }
  bool IsSwinging() const { return _swinging; }
  bool IsDeclineShown() const;
  int CurrentMultiplier() const { return _marker.CurrentMultiplier(); }
  // The payout the advertisement button offers.
  static int BoostedAmount(int coinAmount, int multiplier);
  MultiplierMarker& Marker() { return _marker; }
  engine::ui::Button* AdButton() const { return _adButton.Get(); }
  engine::ui::Button* DeclineButton() const { return _declineButton.Get(); }
  engine::ui::Text* AdButtonText() const { return _adButtonText.Get(); }
  engine::ui::Text* DeclineText() const { return _declineText.Get(); }

  void Awake() override;
  void Update() override;
  void Serialize(engine::Archive& ar) {
    ar.Field("adButton", _adButton);
    ar.Field("adButtonText", _adButtonText);
    ar.Field("declineButton", _declineButton);
    ar.Field("declineText", _declineText);
    ar.Field("bar", _bar);
    ar.Field("marker", _markerRect);
    ar.Field("multiplierAreas", _multiplierAreas);
    ar.Field("markerSpeed", _markerSpeed);
  }

 private:
  engine::Routine ShowDeclineLater(float seconds);
  void Refresh();

  engine::Handle<engine::ui::Button> _adButton;
  engine::Handle<engine::ui::Text> _adButtonText;
  engine::Handle<engine::ui::Button> _declineButton;
  engine::Handle<engine::ui::Text> _declineText;
  engine::Handle<engine::ui::RectTransform> _bar;
  engine::Handle<engine::ui::RectTransform> _markerRect;
  std::vector<MultiplierArea> _multiplierAreas;
  float _markerSpeed = 3;

  IHouseClearChoices* _choices = nullptr;
  bool _bound = false;
  MultiplierMarker _marker;
  bool _swinging = false;
  int _coinAmount = 0;
  int _shownMultiplier = -1;
  engine::RoutineHandle _declineRoutine;
};

}  // namespace dusk
