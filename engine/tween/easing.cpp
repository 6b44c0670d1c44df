/*
 * Converts an elapsed fraction into an eased one and translates curve names to and from text.
 * Evaluate settles everything at or beyond the ends first, so its switch sees only t strictly
 * between 0 and 1, the range in which the square roots below stay real. Polynomial and bounce
 * cases go through small helpers; the others are written out in place. ToString and ParseEase
 * search the same name table, which needs a new row whenever the enum gains a value.
 */
#include "engine/tween/easing.h"

#include <array>
#include <cmath>

namespace engine {

namespace {

constexpr float kPi = 3.14159265358979f;

// Four arcs of one parabola, shifted so that neighbours meet at 1. As n is d squared, the first
// reaches 1 at t = 1/d. The second is centred on 1.5/d, dips to 0.75 and is back at 1 by 2/d,
// since n * (0.5/d)^2 = 0.25.
float OutBounce(float t) {
  constexpr float n = 7.5625f;
  constexpr float d = 2.75f;
  if (t < 1.0f / d) return n * t * t;
  if (t < 2.0f / d) {
    t -= 1.5f / d;
    return n * t * t + 0.75f;
  }
  if (t < 2.5f / d) {
    t -= 2.25f / d;
    return n * t * t + 0.9375f;
  }
  t -= 2.625f / d;
  return n * t * t + 0.984375f;
}

float Pow(float v, int n) {
  float r = 1;
  for (int i = 0; i < n; ++i) r *= v;
  return r;
}

// The polynomial families differ only in their power.
float InPow(float t, int n) { return Pow(t, n); }
float OutPow(float t, int n) { return 1 - Pow(1 - t, n); }
float InOutPow(float t, int n) {
  return t < 0.5f ? Pow(2, n - 1) * Pow(t, n) : 1 - Pow(-2 * t + 2, n) / 2;
}

struct EaseName {
  Ease ease;
  const char* name;
};

constexpr std::array<EaseName, 31> kNames{{
    {Ease::Linear, "Linear"},           {Ease::InSine, "InSine"},
    {Ease::OutSine, "OutSine"},         {Ease::InOutSine, "InOutSine"},
    {Ease::InQuad, "InQuad"},           {Ease::OutQuad, "OutQuad"},
    {Ease::InOutQuad, "InOutQuad"},     {Ease::InCubic, "InCubic"},
    {Ease::OutCubic, "OutCubic"},       {Ease::InOutCubic, "InOutCubic"},
    {Ease::InQuart, "InQuart"},         {Ease::OutQuart, "OutQuart"},
    {Ease::InOutQuart, "InOutQuart"},   {Ease::InQuint, "InQuint"},
    {Ease::OutQuint, "OutQuint"},       {Ease::InOutQuint, "InOutQuint"},
    {Ease::InExpo, "InExpo"},           {Ease::OutExpo, "OutExpo"},
    {Ease::InOutExpo, "InOutExpo"},     {Ease::InCirc, "InCirc"},
    {Ease::OutCirc, "OutCirc"},         {Ease::InOutCirc, "InOutCirc"},
    {Ease::InBack, "InBack"},           {Ease::OutBack, "OutBack"},
    {Ease::InOutBack, "InOutBack"},     {Ease::InElastic, "InElastic"},
    {Ease::OutElastic, "OutElastic"},   {Ease::InOutElastic, "InOutElastic"},
    {Ease::InBounce, "InBounce"},       {Ease::OutBounce, "OutBounce"},
    {Ease::InOutBounce, "InOutBounce"},
}};

}  // namespace

float Evaluate(Ease ease, float t, float s) {
  // Pinning the ends keeps every tween landing exactly on its end value, whatever rounding
  // the formulas below do near 0 and 1.
  if (!(t > 0)) return 0;  // also catches NaN
  if (t >= 1) return 1;
  switch (ease) {
    case Ease::Linear:
      return t;
    case Ease::InSine:
      return 1 - std::cos(t * kPi / 2);
    case Ease::OutSine:
      return std::sin(t * kPi / 2);
    case Ease::InOutSine:
      return -(std::cos(kPi * t) - 1) / 2;
    case Ease::InQuad:
      return InPow(t, 2);
    case Ease::OutQuad:
      return OutPow(t, 2);
    case Ease::InOutQuad:
      return InOutPow(t, 2);
    case Ease::InCubic:
      return InPow(t, 3);
    case Ease::OutCubic:
      return OutPow(t, 3);
    case Ease::InOutCubic:
      return InOutPow(t, 3);
    case Ease::InQuart:
      return InPow(t, 4);
    case Ease::OutQuart:
      return OutPow(t, 4);
    case Ease::InOutQuart:
      return InOutPow(t, 4);
    case Ease::InQuint:
      return InPow(t, 5);
    case Ease::OutQuint:
      return OutPow(t, 5);
    case Ease::InOutQuint:
      return InOutPow(t, 5);
    case Ease::InExpo:
      // Close to t = 0 this is still about 2^-10, so the exact 0 comes from the check above, not
      // from the formula.
      return std::pow(2.0f, 10 * t - 10);
    case Ease::OutExpo:
      return 1 - std::pow(2.0f, -10 * t);
    case Ease::InOutExpo:
      return t < 0.5f ? std::pow(2.0f, 20 * t - 10) / 2 : (2 - std::pow(2.0f, -20 * t + 10)) / 2;
    case Ease::InCirc:
      return 1 - std::sqrt(1 - t * t);
    case Ease::OutCirc:
      return std::sqrt(1 - (t - 1) * (t - 1));
    case Ease::InOutCirc:
      return t < 0.5f ? (1 - std::sqrt(1 - 4 * t * t)) / 2
                      : (std::sqrt(1 - (-2 * t + 2) * (-2 * t + 2)) + 1) / 2;
    case Ease::InBack:
      // Negative early on, which is the pull back: with s = 1.70158, t = 0.5 gives about -0.088.
      return (s + 1) * t * t * t - s * t * t;
    case Ease::OutBack: {
      float u = t - 1;
      return 1 + (s + 1) * u * u * u + s * u * u;
    }
    case Ease::InOutBack: {
      float c = s * 1.525f;
      if (t < 0.5f) return (4 * t * t * ((c + 1) * 2 * t - c)) / 2;
      // u runs from -1 to 0 over the second half; at -1 the result is 0.5 whatever c is, matching
      // the first half.
      float u = 2 * t - 2;
      return (u * u * ((c + 1) * u + c) + 2) / 2;
    }
    case Ease::InElastic:
      // The offset 10.75 puts the sine at -1 when t = 1, so the formula itself arrives at 1.
      return -std::pow(2.0f, 10 * t - 10) * std::sin((t * 10 - 10.75f) * (2 * kPi / 3));
    case Ease::OutElastic:
      return std::pow(2.0f, -10 * t) * std::sin((t * 10 - 0.75f) * (2 * kPi / 3)) + 1;
    case Ease::InOutElastic: {
      constexpr float c = 2 * kPi / 4.5f;
      if (t < 0.5f) return -(std::pow(2.0f, 20 * t - 10) * std::sin((20 * t - 11.125f) * c)) / 2;
      return (std::pow(2.0f, -20 * t + 10) * std::sin((20 * t - 11.125f) * c)) / 2 + 1;
    }
    case Ease::InBounce:
      return 1 - OutBounce(1 - t);
    case Ease::OutBounce:
      return OutBounce(t);
    case Ease::InOutBounce:
      return t < 0.5f ? (1 - OutBounce(1 - 2 * t)) / 2 : (1 + OutBounce(2 * t - 1)) / 2;
  }
  // Reached only by a value outside the enum, which then behaves as Linear.
  return t;
}

const char* ToString(Ease ease) {
  for (const EaseName& n : kNames)
    if (n.ease == ease) return n.name;
  return "Linear";
}

// Matches the whole name, case included: "linear" yields nullopt.
std::optional<Ease> ParseEase(std::string_view name) {
  for (const EaseName& n : kNames)
    if (name == n.name) return n.ease;
  return std::nullopt;
}

}  // namespace engine
