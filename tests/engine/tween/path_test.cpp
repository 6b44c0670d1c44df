/*
 * Tests Catmull-Rom paths first as plain geometry and then as the route of a tweened object. The
 * geometry tests establish that a fraction of the path means a fraction of its length, and the
 * tween tests rely on this when they compare a position with the elapsed time. Most of the tween
 * tests step the tween manager by hand for exact times, while the physics-step test runs whole
 * engine frames.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "engine/core/engine.h"
#include "engine/tween/tweens.h"

using namespace engine;

namespace {

// An absolute tolerance per axis. The checks are non-fatal, so one failure still reports all three
// axes.
void ExpectNear(const Vec3& a, const Vec3& b, float tol) {
  EXPECT_NEAR(a.x, b.x, tol);
  EXPECT_NEAR(a.y, b.y, tol);
  EXPECT_NEAR(a.z, b.z, tol);
}

// An arc like a coin's flight: up to a high middle point and down again.
CatmullRomPath Arc() { return CatmullRomPath({Vec3(0, 0, 0), Vec3(2, 5, 1), Vec3(4, 0, 2)}, 10); }

TEST(CatmullRomPath, PassesThroughEveryPoint) {
  const std::vector<CatmullRomPath> paths = {
      Arc(),
      CatmullRomPath({Vec3(0), Vec3(1, 0, 0), Vec3(1, 3, 0), Vec3(-2, 3, 5), Vec3(0, 0, 9)}, 4),
      CatmullRomPath({Vec3(3, 1, 0), Vec3(-3, 1, 0)}, 1),
  };
  for (const CatmullRomPath& path : paths) {
    for (size_t i = 0; i < path.Points().size(); ++i) {
      SCOPED_TRACE(testing::Message() << "point " << i);
      // PointFraction says how far along the path's length a point lies, and Evaluate turns that
      // back into a position. The trip goes through measured lengths, hence a tolerance here but
      // not for EvaluateSegment.
      ExpectNear(path.Evaluate(path.PointFraction(i)), path.Points()[i], 1e-4f);
      // The last point ends a segment and starts none, so it has no segment index to ask for.
      if (i + 1 < path.Points().size()) {
        EXPECT_EQ(path.EvaluateSegment(static_cast<int>(i), 0), path.Points()[i]);
      }
    }
    EXPECT_EQ(path.Evaluate(0), path.Points().front());
    EXPECT_EQ(path.Evaluate(1), path.Points().back());
    // Fractions outside 0 to 1 are held at the ends, not extrapolated.
    EXPECT_EQ(path.Evaluate(-2), path.Points().front());
    EXPECT_EQ(path.Evaluate(7), path.Points().back());
  }
}

TEST(CatmullRomPath, StraightLineHasItsLengthAndEvenSpeed) {
  CatmullRomPath line({Vec3(0), Vec3(5, 0, 0), Vec3(10, 0, 0)}, 10);
  EXPECT_NEAR(line.Length(), 10.0f, 1e-3f);
  for (float t : {0.1f, 0.25f, 0.5f, 0.8f}) ExpectNear(line.Evaluate(t), Vec3(10 * t, 0, 0), 0.05f);

  // The arc is longer than its chords but not by much more than its outline.
  CatmullRomPath arc = Arc();
  // Both chords, (2, 5, 1) and (2, -5, 1), have length sqrt(30), so together they are about 10.95,
  // and the arc must stay below about 14.24.
  const float chords = 2 * glm::length(Vec3(2, 5, 1));
  EXPECT_GT(arc.Length(), chords);
  EXPECT_LT(arc.Length(), chords * 1.3f);

  // Equal fractions of the length are equal distances along the curve, even where one
  // segment is eight times as long as the other.
  CatmullRomPath uneven({Vec3(0), Vec3(1, 0, 0), Vec3(1, 8, 0)}, 30);
  // If each segment took an equal share of time, steps on the long segment would be about eight
  // times those on the short one. The tolerance is 5% of a step, which leaves room for a chord
  // cutting the bend.
  for (int i = 0; i < 10; ++i) {
    const float chord = glm::length(uneven.Evaluate(static_cast<float>(i + 1) / 10) -
                                    uneven.Evaluate(static_cast<float>(i) / 10));
    EXPECT_NEAR(chord, uneven.Length() / 10, uneven.Length() * 0.005f) << "tenth " << i;
  }
}

TEST(CatmullRomPath, FewPointsAndBadResolution) {
  LogCapture log;
  CatmullRomPath empty(std::vector<Vec3>{});
  EXPECT_TRUE(log.Contains(LogLevel::Warning, "no points"));
  EXPECT_EQ(empty.Evaluate(0.5f), Vec3(0));
  EXPECT_EQ(empty.Length(), 0);

  CatmullRomPath one({Vec3(1, 2, 3)});
  EXPECT_EQ(one.Evaluate(0.5f), Vec3(1, 2, 3));
  EXPECT_EQ(one.Length(), 0);

  // Coinciding points give a path of length zero, where dividing by the length would yield NaN
  // instead of the point.
  CatmullRomPath same({Vec3(1), Vec3(1), Vec3(1)});
  EXPECT_EQ(same.Evaluate(0.5f), Vec3(1));

  CatmullRomPath coarse({Vec3(0), Vec3(1, 0, 0)}, 0);
  EXPECT_TRUE(log.Contains(LogLevel::Warning, "resolution 0"));
  // A resolution of 0 is raised to 1, the smallest that still measures a segment; for this
  // straight one the single chord is the full length.
  EXPECT_EQ(coarse.Resolution(), 1);
  EXPECT_NEAR(coarse.Length(), 1, 1e-6f);
}

class PathTweens : public ::testing::Test {
 protected:
  // Advances just the per-frame tweens, with the same dt for both time arguments, so no frame
  // timing of the engine comes into play.
  void Step(float dt, int times = 1) {
    for (int i = 0; i < times; ++i) engine.Service<TweenManager>().Step(UpdateKind::Frame, dt, dt);
  }
  // Must stay above coin, whose initialiser uses it; members are built in the order they are
  // declared.
  Engine engine;
  GameObject& coin = engine.CreateObject("coin");
};

TEST_F(PathTweens, MovesAlongThePathAndLandsOnItsEnd) {
  CatmullRomPath arc = Arc();
  // Linear easing makes elapsed time equal path fraction, so half a second of one second is
  // Evaluate(0.5). Two steps of 0.5 add up to exactly 1 in binary, so the tween finishes on the
  // second.
  Tween t = Tweens::MovePath(coin.transform(), arc, 1.0f).SetEase(Ease::Linear);
  Step(0.5f);
  ExpectNear(coin.transform().Position(), arc.Evaluate(0.5f), 1e-5f);
  EXPECT_GT(coin.transform().Position().y, 4.0f);  // high in its flight
  Step(0.5f);
  EXPECT_EQ(coin.transform().Position(), Vec3(4, 0, 2));
  EXPECT_FALSE(t.IsActive());
}

TEST_F(PathTweens, LocalPathsAndLookingAhead) {
  GameObject& parent = engine.CreateObject("parent");
  // The offset tells local from world space: 0.3 s along ten units gives a local z of 3, while the
  // world x must remain 100.
  parent.transform().SetPosition(Vec3(100, 0, 0));
  coin.transform().SetParent(&parent.transform(), false);
  PathOptions options;
  options.local = true;
  options.lookAhead = 0.05f;
  Tweens::MovePath(coin.transform(), CatmullRomPath({Vec3(0), Vec3(0, 0, 5), Vec3(0, 0, 10)}), 1.0f,
                   options)
      .SetEase(Ease::Linear);
  Step(0.3f);
  EXPECT_NEAR(coin.transform().LocalPosition().z, 3, 0.05f);
  EXPECT_NEAR(coin.transform().Position().x, 100, 1e-4f);
  ExpectNear(coin.transform().Forward(), kForward, 1e-4f);  // facing the way it goes
  // At the end there is no path left to look ahead to, so the direction would have zero length;
  // the object must keep its last facing.
  Step(0.7f);
  ExpectNear(coin.transform().Forward(), kForward, 1e-4f);  // still, at the very end
}

TEST_F(PathTweens, YoyoFacesBackOnTheWayBack) {
  PathOptions options;
  options.lookAhead = 0.1f;
  Tweens::MovePath(coin.transform(), CatmullRomPath({Vec3(0), Vec3(10, 0, 0)}), 1.0f, options)
      .SetEase(Ease::Linear)
      .SetLoops(2, LoopType::Yoyo);
  Step(0.5f);
  ExpectNear(coin.transform().Forward(), kRight, 1e-4f);
  // Total time is now 1.5 s, half-way through the returning loop. The position is the same x = 5
  // as at 0.5 s, so only the facing shows the direction of travel.
  Step(1.0f);
  ExpectNear(coin.transform().Forward(), -kRight, 1e-4f);
  EXPECT_NEAR(coin.transform().Position().x, 5, 0.05f);
}

TEST_F(PathTweens, FixedStepPathWithAnAuthoredCurveAndAGoneObject) {
  // A split child tossed along a path in the physics step, then destroyed mid-flight.
  Tween t = Tweens::MovePath(coin.transform(), Arc(), 0.5f)
                .SetEase(AnimationCurve::EaseInOut())
                .SetUpdate(UpdateKind::Fixed);
  // Runs real frames because Step does not advance fixed-step tweens. Ten frames must stay short
  // of the 0.5 s duration for the tween to be alive when the coin is destroyed.
  engine.RunFrames(10);
  EXPECT_TRUE(t.IsActive());
  EXPECT_NE(coin.transform().Position(), Vec3(0));
  Destroy(coin);
  // Gives the manager a chance to notice that its target is gone; the tween must end by itself
  // without touching the transform.
  engine.RunFrames(3);
  EXPECT_FALSE(t.IsActive());

  LogCapture log;
  GameObject& other = engine.CreateObject("other");
  EXPECT_FALSE(
      Tweens::MovePath(other.transform(), CatmullRomPath(std::vector<Vec3>{}), 1.0f).IsActive());
  // Building the empty path logs its own warning, "no points", so this different wording shows
  // that MovePath warned as well.
  EXPECT_TRUE(log.Contains(LogLevel::Warning, "without points"));
}

}  // namespace
