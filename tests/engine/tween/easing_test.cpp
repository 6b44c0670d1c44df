/*
 * Checks the easing functions as pure mappings from a time fraction to a progress value. One
 * hand-written list drives the checks that hold for all of them, namely exact ends and names that
 * parse back, while a table of known values pins the individual formulas. Mirror pairs then
 * compare each In ease with its Out partner at further points, so a mistake in one half shows up
 * even where the table has no entry.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "engine/tween/easing.h"

using namespace engine;

namespace {

// Linear plus ten families of three, 31 in all. Nothing ties this list to the enum, so a new ease
// must be added here by hand to be covered by the tests that loop over it.
const std::vector<Ease> kAllEases = {
    Ease::Linear,      Ease::InSine,     Ease::OutSine,      Ease::InOutSine, Ease::InQuad,
    Ease::OutQuad,     Ease::InOutQuad,  Ease::InCubic,      Ease::OutCubic,  Ease::InOutCubic,
    Ease::InQuart,     Ease::OutQuart,   Ease::InOutQuart,   Ease::InQuint,   Ease::OutQuint,
    Ease::InOutQuint,  Ease::InExpo,     Ease::OutExpo,      Ease::InOutExpo, Ease::InCirc,
    Ease::OutCirc,     Ease::InOutCirc,  Ease::InBack,       Ease::OutBack,   Ease::InOutBack,
    Ease::InElastic,   Ease::OutElastic, Ease::InOutElastic, Ease::InBounce,  Ease::OutBounce,
    Ease::InOutBounce,
};

TEST(Easing, EveryEaseStartsAtZeroAndEndsAtOneExactly) {
  for (Ease e : kAllEases) {
    SCOPED_TRACE(ToString(e));
    // Exact comparison on purpose: a plain exponential ease gives 2^-10, about 0.001, at time 0,
    // and a tween would then start with a small jump.
    EXPECT_EQ(Evaluate(e, 0.0f), 0.0f);
    EXPECT_EQ(Evaluate(e, 1.0f), 1.0f);
    // Outside the range the ends hold, so a tween overrunning its time lands on its end.
    EXPECT_EQ(Evaluate(e, -0.5f), 0.0f);
    EXPECT_EQ(Evaluate(e, 1.5f), 1.0f);
    // NaN fails every ordered comparison, so an ordinary range clamp can let it through. The
    // expected answer is the start value.
    EXPECT_EQ(Evaluate(e, std::nanf("")), 0.0f);
  }
}

struct Midpoint {
  Ease ease;
  float t;
  float expected;
};

class EasingMidpoint : public ::testing::TestWithParam<Midpoint> {};

TEST_P(EasingMidpoint, MatchesTheFormula) {
  const Midpoint& m = GetParam();
  EXPECT_NEAR(Evaluate(m.ease, m.t), m.expected, 1e-5f) << ToString(m.ease) << " at " << m.t;
}

// The InOut eases here all give 0.5 at the halfway point, so only quarter points tell them apart.
// InOutQuad at 0.25 is half of InQuad at 0.5, 0.25 / 2 = 0.125, and at 0.75 it is 1 - 0.125 =
// 0.875.
INSTANTIATE_TEST_SUITE_P(
    KnownValues, EasingMidpoint,
    ::testing::Values(
        Midpoint{Ease::Linear, 0.3f, 0.3f}, Midpoint{Ease::InSine, 0.5f, 1 - std::sqrt(0.5f)},
        Midpoint{Ease::OutSine, 0.5f, std::sqrt(0.5f)}, Midpoint{Ease::InOutSine, 0.5f, 0.5f},
        Midpoint{Ease::InOutSine, 0.25f, (1 - std::sqrt(0.5f)) / 2},
        Midpoint{Ease::InQuad, 0.5f, 0.25f}, Midpoint{Ease::OutQuad, 0.5f, 0.75f},
        Midpoint{Ease::InOutQuad, 0.25f, 0.125f}, Midpoint{Ease::InOutQuad, 0.75f, 0.875f},
        Midpoint{Ease::InCubic, 0.5f, 0.125f}, Midpoint{Ease::OutCubic, 0.5f, 0.875f},
        Midpoint{Ease::InOutCubic, 0.25f, 0.0625f}, Midpoint{Ease::InQuart, 0.5f, 0.0625f},
        Midpoint{Ease::OutQuart, 0.5f, 0.9375f}, Midpoint{Ease::InOutQuart, 0.5f, 0.5f},
        Midpoint{Ease::InQuint, 0.5f, 0.03125f}, Midpoint{Ease::OutQuint, 0.5f, 0.96875f},
        Midpoint{Ease::InOutQuint, 0.5f, 0.5f}, Midpoint{Ease::InExpo, 0.5f, 0.03125f},
        Midpoint{Ease::OutExpo, 0.5f, 0.96875f}, Midpoint{Ease::InOutExpo, 0.5f, 0.5f},
        Midpoint{Ease::InCirc, 0.5f, 1 - std::sqrt(0.75f)},
        Midpoint{Ease::OutCirc, 0.5f, std::sqrt(0.75f)}, Midpoint{Ease::InOutCirc, 0.5f, 0.5f},
        // Back with the usual overshoot of 1.70158 dips below 0 and rises above 1.
        Midpoint{Ease::InBack, 0.5f, -0.0876975f}, Midpoint{Ease::OutBack, 0.5f, 1.0876975f},
        Midpoint{Ease::InOutBack, 0.5f, 0.5f}, Midpoint{Ease::InElastic, 0.5f, -0.015625f},
        Midpoint{Ease::OutElastic, 0.5f, 1.015625f}, Midpoint{Ease::InOutElastic, 0.5f, 0.5f},
        Midpoint{Ease::InBounce, 0.5f, 0.234375f}, Midpoint{Ease::OutBounce, 0.5f, 0.765625f},
        Midpoint{Ease::InOutBounce, 0.5f, 0.5f}));

TEST(Easing, BackOvershootIsAdjustable) {
  // With no overshoot the back curve is a plain cubic.
  EXPECT_NEAR(Evaluate(Ease::InBack, 0.5f, 0.0f), 0.125f, 1e-6f);
  // The two-argument call uses the default overshoot, 1.70158, and gives about 1.088 here; an
  // overshoot of 3 gives 1.25.
  EXPECT_GT(Evaluate(Ease::OutBack, 0.5f, 3.0f), Evaluate(Ease::OutBack, 0.5f));
}

// An In ease is its Out partner turned by half a circle: in(t) = 1 - out(1 - t). For the quadratic
// pair at 0.1 that is 0.01 = 1 - 0.99.
TEST(Easing, InAndOutMirrorEachOther) {
  const std::vector<std::pair<Ease, Ease>> pairs = {
      {Ease::InSine, Ease::OutSine},       {Ease::InQuad, Ease::OutQuad},
      {Ease::InCubic, Ease::OutCubic},     {Ease::InQuart, Ease::OutQuart},
      {Ease::InQuint, Ease::OutQuint},     {Ease::InExpo, Ease::OutExpo},
      {Ease::InCirc, Ease::OutCirc},       {Ease::InBack, Ease::OutBack},
      {Ease::InElastic, Ease::OutElastic}, {Ease::InBounce, Ease::OutBounce},
  };
  for (auto [in, out] : pairs)
    for (float t : {0.1f, 0.37f, 0.8f})
      EXPECT_NEAR(Evaluate(in, t), 1 - Evaluate(out, 1 - t), 1e-5f) << ToString(in) << " " << t;
}

TEST(Easing, NamesRoundTripAndUnknownNamesAreRefused) {
  // ParseEase returns an optional, and an empty one never equals a value, so an unrecognised name
  // fails here too.
  for (Ease e : kAllEases) EXPECT_EQ(ParseEase(ToString(e)), e);
  // Differs from a real name in letter case alone, so parsing must be case-sensitive.
  EXPECT_FALSE(ParseEase("outquad").has_value());
  EXPECT_FALSE(ParseEase("").has_value());
  EXPECT_FALSE(ParseEase("Wobble").has_value());
}

}  // namespace
