#pragma once
// Easing functions: each maps the fraction of a tween's time (0..1) to the fraction of its
// change. All of them return exactly 0 at 0 and 1 at 1, so a tween always lands on its end
// value; Back and Elastic overshoot in between.
#include <optional>
#include <string_view>

namespace engine {

enum class Ease {
  Linear,
  InSine,
  OutSine,
  InOutSine,
  InQuad,
  OutQuad,
  InOutQuad,
  InCubic,
  OutCubic,
  InOutCubic,
  InQuart,
  OutQuart,
  InOutQuart,
  InQuint,
  OutQuint,
  InOutQuint,
  InExpo,
  OutExpo,
  InOutExpo,
  InCirc,
  OutCirc,
  InOutCirc,
  InBack,
  OutBack,
  InOutBack,
  InElastic,
  OutElastic,
  InOutElastic,
  InBounce,
  OutBounce,
  InOutBounce,
};

inline constexpr float kDefaultOvershoot = 1.70158f;

// `overshoot` is used by the Back family only.
float Evaluate(Ease ease, float t, float overshoot = kDefaultOvershoot);

// Names as authored content spells them: "Linear", "OutQuad", "InOutBack"...
const char* ToString(Ease ease);
std::optional<Ease> ParseEase(std::string_view name);

}  // namespace engine
