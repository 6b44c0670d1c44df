/*
 * Tests punches and shakes, motions that swing away from a starting value and come back to it. The
 * offset functions are sampled directly to check shape, number of swings and fading. The same
 * motions then run as tweens on a transform, where the main rule is that the starting value is
 * restored exactly, also after an early completion. Shakes draw on random numbers, so they are
 * checked through seeds and bounds and not through fixed positions.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "engine/core/engine.h"
#include "engine/tween/tweens.h"

using namespace engine;

namespace {

// Samples the punch's offset along its direction (x) finely.
std::vector<float> Samples(float duration, int vibrato, float elasticity, int count = 2000) {
  std::vector<float> out;
  // The loop includes count itself, so the samples cover both ends, 0 and 1, giving 2001 values by
  // default.
  for (int i = 0; i <= count; ++i)
    out.push_back(PunchOffset(Vec3(1, 0, 0), duration, vibrato, elasticity,
                              static_cast<float>(i) / static_cast<float>(count))
                      .x);
  return out;
}

// Counts how often the curve crosses zero. Values within 1e-6 of zero are skipped and the last
// clear sign is kept, so 0.5, 0, -0.2 is one change while 0.5, 0, 0.3 is none.
int SignChanges(const std::vector<float>& v) {
  int changes = 0;
  float last = 0;
  for (float s : v) {
    if (std::fabs(s) < 1e-6f) continue;
    if (last != 0 && (s > 0) != (last > 0)) ++changes;
    last = s;
  }
  return changes;
}

struct PunchCase {
  float duration;
  int vibrato;
  float elasticity;
};

class PunchShape : public ::testing::TestWithParam<PunchCase> {};

TEST_P(PunchShape, StartsAndEndsAtRestAndPeaksAtTheFullPunch) {
  const PunchCase& c = GetParam();
  EXPECT_EQ(PunchOffset(Vec3(1, 2, 3), c.duration, c.vibrato, c.elasticity, 0), Vec3(0));
  EXPECT_EQ(PunchOffset(Vec3(1, 2, 3), c.duration, c.vibrato, c.elasticity, 1), Vec3(0));
  std::vector<float> s = Samples(c.duration, c.vibrato, c.elasticity);
  const float peak = *std::max_element(s.begin(), s.end());
  const float dip = *std::min_element(s.begin(), s.end());
  // The samples may straddle the exact peak, hence a looser tolerance than for the other bounds.
  EXPECT_NEAR(peak, 1.0f, 1e-3f);  // the first swing goes the whole way
  EXPECT_GE(dip, -c.elasticity - 1e-6f);
  if (c.elasticity == 0) {
    EXPECT_GE(dip, 0.0f);  // never back past the start
  }
  // Motion is smooth: no sample jumps far from its neighbour.
  for (size_t i = 1; i < s.size(); ++i) EXPECT_LT(std::fabs(s[i] - s[i - 1]), 0.05f);
}

// The settings include the extremes: elasticity 0, which must not swing back, vibrato 0, which
// leaves a single out-and-back movement, and vibrato 30, the fastest swings for the smoothness
// check.
INSTANTIATE_TEST_SUITE_P(Settings, PunchShape,
                         ::testing::Values(PunchCase{0.2f, 10, 1}, PunchCase{0.15f, 5, 1},
                                           PunchCase{0.25f, 10, 0}, PunchCase{0.5f, 10, 0.5f},
                                           PunchCase{1.0f, 0, 1}, PunchCase{0.2f, 30, 1}));

TEST(Punch, MoreVibratoSwingsMoreOften) {
  // Two turns, out to the full punch and back past the start, so zero is crossed once.
  EXPECT_EQ(SignChanges(Samples(1.0f, 1, 1)), 1);
  EXPECT_LT(SignChanges(Samples(1.0f, 3, 1)), SignChanges(Samples(1.0f, 8, 1)));
  // The expected turns fit twice duration times vibrato, rounded and at least 1: 2 x 0.2 x 10 = 4.
  EXPECT_EQ(PunchTurns(0.2f, 10), 4);
  EXPECT_EQ(PunchTurns(0.15f, 5), 2);  // 1.5 swings round to 2
  EXPECT_EQ(PunchTurns(0.1f, 0), 1);   // at least out and back
  // Elasticity 0 never crosses the start.
  EXPECT_EQ(SignChanges(Samples(1.0f, 8, 0)), 0);
}

TEST(Punch, SwingsShrinkAlongTheWay) {
  // With 4 turns the turning points are +1, -0.75, +0.5, -0.25 of the punch.
  const float d = 0.2f;
  // Each of the four turns takes a quarter of the time and peaks in its middle, at 1/8, 3/8, 5/8
  // and 7/8. With a punch of 2, the second peak is -0.75 x 2 = -1.5.
  auto at = [&](float f) { return PunchOffset(Vec3(2, 0, 0), d, 10, 1, f).x; };
  EXPECT_NEAR(at(0.125f), 2.0f, 1e-5f);
  EXPECT_NEAR(at(0.375f), -1.5f, 1e-5f);
  EXPECT_NEAR(at(0.625f), 1.0f, 1e-5f);
  EXPECT_NEAR(at(0.875f), -0.5f, 1e-5f);
}

class PunchTweens : public ::testing::Test {
 protected:
  Engine engine;
  GameObject& box = engine.CreateObject("box");
  Transform& tr = box.transform();
};

TEST_F(PunchTweens, EveryChannelReturnsExactlyToWhereItStarted) {
  // None of the three starting values is a default, so a punch that ended at zero, unit scale or
  // no rotation would be caught.
  tr.SetLocalPosition(Vec3(1, 2, 3));
  tr.SetLocalScale(Vec3(0.7f));
  tr.SetLocalRotation(QuatAngleAxis(30, kUp));
  const Vec3 p = tr.LocalPosition();
  const Vec3 s = tr.LocalScale();
  const Quat r = tr.LocalRotation();
  // These flags prove that something happened in between; a tween that did nothing would also
  // leave the transform at its start.
  bool moved = false, scaled = false;
  Tween a = Tweens::PunchPosition(tr, Vec3(0, 1, 0), 0.2f).OnUpdate([&] {
    moved = moved || tr.LocalPosition() != p;
  });
  Tween b = Tweens::PunchScale(tr, Vec3(0.35f), 0.2f).OnUpdate([&] {
    scaled = scaled || tr.LocalScale() != s;
  });
  Tween c = Tweens::PunchRotation(tr, Vec3(0, 0, 20), 0.25f, 8, 0.5f);
  // Longer than the longest punch, 0.25 s, so all three have finished.
  engine.RunSeconds(0.5);
  EXPECT_TRUE(moved);
  EXPECT_TRUE(scaled);
  EXPECT_FALSE(a.IsActive() || b.IsActive() || c.IsActive());
  EXPECT_EQ(tr.LocalPosition(), p);
  EXPECT_EQ(tr.LocalScale(), s);
  // The transform renormalises what it is given, so the rotation may differ in its last bit.
  EXPECT_NEAR(glm::dot(tr.LocalRotation(), r), 1.0f, 1e-6f);
}

TEST_F(PunchTweens, CompletingARunningBounceRestoresTheSizeBeforeTheNextOne) {
  // As a coin box does when coins land in quick succession.
  Tween bounce;
  for (int i = 0; i < 5; ++i) {
    // On the first pass the handle is empty and killing it must do nothing. Later, passing true
    // finishes the bounce and restores the scale before the next punch takes it as its base;
    // otherwise the box would drift in size with each coin.
    bounce.Kill(true);
    bounce = Tweens::PunchScale(tr, Vec3(0.35f), 0.2f, 10, 1);
    engine.RunFrames(3);
    EXPECT_NE(tr.LocalScale(), Vec3(1));
  }
  bounce.Kill(true);
  EXPECT_EQ(tr.LocalScale(), Vec3(1));
}

TEST_F(PunchTweens, ShakesAreSeededAndEndAtTheStart) {
  auto run = [&](uint64_t seed) {
    // Shakes draw from the shared random generator, so both seed and position are reset to make
    // the runs comparable.
    Random::InitState(seed);
    tr.SetLocalPosition(Vec3(0));
    std::vector<Vec3> path;
    Tweens::ShakePosition(tr, Vec3(1, 0.5f, 0), 0.3f).OnUpdate([&] {
      path.push_back(tr.LocalPosition());
    });
    // Must outlast the 0.3 s shake, because the callback holds a reference to the local path.
    engine.RunSeconds(0.5);
    EXPECT_EQ(tr.LocalPosition(), Vec3(0));
    return path;
  };
  std::vector<Vec3> first = run(7);
  std::vector<Vec3> again = run(7);
  std::vector<Vec3> other = run(8);
  EXPECT_EQ(first, again);
  EXPECT_NE(first, other);
  // Each axis is limited by its own strength, and an axis with strength 0 must not move at all.
  for (const Vec3& v : first) {
    EXPECT_LE(std::fabs(v.x), 1.0f + 1e-5f);
    EXPECT_LE(std::fabs(v.y), 0.5f + 1e-5f);
    EXPECT_EQ(v.z, 0);
  }
}

TEST(Shake, PointsFadeAndAlternate) {
  RandomGenerator random(3);
  std::vector<Vec3> points = ShakePoints(Vec3(1), 1.0f, 5, true, random);
  // One second at vibrato 5 gives ten segments and so eleven points. The loop below limits point k
  // to a length of 1 - k / 10: 0.9 for the first inner point, 0.1 for the last.
  ASSERT_EQ(points.size(), 11u);  // ten segments
  EXPECT_EQ(points.front(), Vec3(0));
  EXPECT_EQ(points.back(), Vec3(0));
  for (size_t k = 1; k + 1 < points.size(); ++k)
    EXPECT_LE(glm::length(points[k]), 1.0f - static_cast<float>(k) / 10 + 1e-5f);
  // 0.05 is the middle of the first tenth, so the offset is half-way from rest to the first point.
  EXPECT_EQ(ShakeOffset(points, 0.05f), points[1] * 0.5f);
}

}  // namespace
