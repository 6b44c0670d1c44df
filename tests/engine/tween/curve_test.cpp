#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "engine/tween/curve.h"

using namespace engine;

namespace {

// Two Hermite segments whose values were worked out by hand from the basis functions.
AnimationCurve HandCurve() { return AnimationCurve({{0, 0, 0, 2}, {2, 1, -1, 0}, {3, 4, 0, 0}}); }

struct CurvePoint {
  float time;
  float expected;
};

class HermiteValues : public ::testing::TestWithParam<CurvePoint> {};

TEST_P(HermiteValues, MatchHandComputedValues) {
  EXPECT_NEAR(HandCurve().Evaluate(GetParam().time), GetParam().expected, 1e-5f)
      << "at " << GetParam().time;
}

INSTANTIATE_TEST_SUITE_P(
    HandCurve, HermiteValues,
    ::testing::Values(CurvePoint{-1.0f, 0.0f},  // before the first key: held
                      CurvePoint{0.0f, 0.0f},
                      CurvePoint{0.5f, 0.8125f},  // s = 0.25, tangents 2 and -1 over dt = 2
                      CurvePoint{1.0f, 1.25f},    // s = 0.5
                      CurvePoint{2.0f, 1.0f},     // on a key
                      CurvePoint{2.5f, 2.5f},     // flat tangents: the plain smoothstep
                      CurvePoint{3.0f, 4.0f},
                      CurvePoint{10.0f, 4.0f}));  // after the last key: held

TEST(AnimationCurve, HelpersDrawTheirShapes) {
  AnimationCurve line = AnimationCurve::Linear(0, 0, 1, 0.5f);
  EXPECT_NEAR(line.Evaluate(0.2f), 0.1f, 1e-6f);
  EXPECT_NEAR(line.Evaluate(0.5f), 0.25f, 1e-6f);
  EXPECT_EQ(line.Evaluate(1.0f), 0.5f);

  AnimationCurve smooth = AnimationCurve::EaseInOut();
  EXPECT_NEAR(smooth.Evaluate(0.25f), 0.15625f, 1e-6f);
  EXPECT_NEAR(smooth.Evaluate(0.5f), 0.5f, 1e-6f);
  EXPECT_NEAR(smooth.Evaluate(0.75f), 0.84375f, 1e-6f);
}

TEST(AnimationCurve, EdgeShapes) {
  EXPECT_EQ(AnimationCurve().Evaluate(0.5f), 0.0f);
  EXPECT_EQ(AnimationCurve({{1, 7, 0, 0}}).Evaluate(-3.0f), 7.0f);
  EXPECT_EQ(AnimationCurve({{1, 7, 0, 0}}).Evaluate(3.0f), 7.0f);

  // An infinite tangent makes a step that holds the earlier value.
  const float inf = std::numeric_limits<float>::infinity();
  AnimationCurve step({{0, 1, 0, inf}, {1, 3, 0, 0}});
  EXPECT_EQ(step.Evaluate(0.5f), 1.0f);
  EXPECT_EQ(step.Evaluate(0.999f), 1.0f);
  EXPECT_EQ(step.Evaluate(1.0f), 3.0f);

  // Keys given out of order are sorted; added keys go to their place.
  AnimationCurve shuffled({{2, 1, -1, 0}, {0, 0, 0, 2}});
  EXPECT_NEAR(shuffled.Evaluate(1.0f), 1.25f, 1e-5f);
  shuffled.AddKey({3, 4, 0, 0});
  EXPECT_EQ(shuffled, HandCurve());

  // Two keys at one time make a jump rather than a division by zero.
  AnimationCurve jump({{0, 0, 0, 0}, {1, 1, 0, 0}, {1, 5, 0, 0}, {2, 5, 0, 0}});
  EXPECT_NEAR(jump.Evaluate(0.5f), 0.5f, 1e-6f);
  EXPECT_EQ(jump.Evaluate(1.0f), 5.0f);
  EXPECT_TRUE(std::isfinite(jump.Evaluate(0.9999f)));
}

TEST(AnimationCurve, LoadsAuthoredJsonAndWritesItBack) {
  std::string error;
  auto curve =
      AnimationCurve::Parse(R"({"keys": [[0, 0, 0, 2], [2, 1, -1, 0], [3, 4, 0, 0]]})", &error);
  ASSERT_TRUE(curve.has_value()) << error;
  EXPECT_EQ(*curve, HandCurve());

  auto stepped = AnimationCurve::Parse(R"({"keys": [[0, 1, 0, "inf"], [1, 3, "-inf", 0]]})");
  ASSERT_TRUE(stepped.has_value());
  EXPECT_EQ(stepped->Evaluate(0.5f), 1.0f);

  auto again = AnimationCurve::FromJson(stepped->ToJson());
  ASSERT_TRUE(again.has_value());
  EXPECT_EQ(*again, *stepped);
  EXPECT_EQ(stepped->ToJson()["keys"][0][3], "inf");
}

struct BadCurve {
  const char* text;
  const char* fragment;  // of the message
};

class MalformedCurve : public ::testing::TestWithParam<BadCurve> {};

TEST_P(MalformedCurve, IsRefusedWithAMessage) {
  std::string error;
  EXPECT_FALSE(AnimationCurve::Parse(GetParam().text, &error).has_value()) << GetParam().text;
  EXPECT_NE(error.find(GetParam().fragment), std::string::npos) << error;
  // Without a place for the message it still fails cleanly.
  EXPECT_FALSE(AnimationCurve::Parse(GetParam().text).has_value());
}

INSTANTIATE_TEST_SUITE_P(
    Content, MalformedCurve,
    ::testing::Values(BadCurve{"{\"keys\": [[0, 0, 0, 0]", "not valid JSON"},
                      BadCurve{"[[0, 0, 0, 0]]", "expected an object"},
                      BadCurve{"{\"frames\": []}", "\"keys\" must be a list"},
                      BadCurve{"{\"keys\": {}}", "\"keys\" must be a list"},
                      BadCurve{"{\"keys\": [[0, 0, 0]]}", "key 0 must be"},
                      BadCurve{"{\"keys\": [[0, 0, 0, 0], 5]}", "key 1 must be"},
                      BadCurve{"{\"keys\": [[\"0\", 0, 0, 0]]}", "finite time and value"},
                      BadCurve{"{\"keys\": [[0, null, 0, 0]]}", "finite time and value"},
                      BadCurve{"{\"keys\": [[0, 1e300, 0, 0]]}", "finite time and value"},
                      BadCurve{"{\"keys\": [[0, 0, \"steep\", 0]]}", "tangent"}));

TEST(AnimationCurve, EmptyKeyListIsAFlatCurve) {
  auto curve = AnimationCurve::Parse(R"({"keys": []})");
  ASSERT_TRUE(curve.has_value());
  EXPECT_TRUE(curve->Empty());
  EXPECT_EQ(curve->Evaluate(0.3f), 0.0f);
}

}  // namespace
