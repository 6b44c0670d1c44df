#pragma once
// Catmull-Rom paths: a smooth curve through every point, its first and last segments shaped
// by repeating the end points. Positions are looked up by fraction of length, from a table
// of `resolution` samples per segment, so a tween along the path moves at an even speed
// however unevenly the points are spaced.
#include <vector>

#include "engine/core/math.h"

namespace engine {

class CatmullRomPath {
 public:
  static constexpr int kDefaultResolution = 10;

  CatmullRomPath() = default;
  explicit CatmullRomPath(std::vector<Vec3> points, int resolution = kDefaultResolution);

  const std::vector<Vec3>& Points() const { return _points; }
  int Resolution() const { return _resolution; }
  int SegmentCount() const { return _points.size() < 2 ? 0 : static_cast<int>(_points.size()) - 1; }
  bool Empty() const { return _points.empty(); }
  // Measured along the samples, so slightly short of the true curve on tight bends.
  float Length() const { return _lengths.empty() ? 0.0f : _lengths.back(); }

  // The point at fraction `t` of the length, clamped to 0..1. The origin for an empty path.
  Vec3 Evaluate(float t) const;
  // The curve by its own parameter: `u` in 0..1 within segment `segment` (from point
  // `segment` to point `segment` + 1). Not even in speed.
  Vec3 EvaluateSegment(int segment, float u) const;
  // The fraction of the length at which the path passes point `index`.
  float PointFraction(size_t index) const;

 private:
  std::vector<Vec3> _points;
  int _resolution = kDefaultResolution;
  // Length from the start up to each sample; sample k sits at segment k / resolution.
  std::vector<float> _lengths;
};

}  // namespace engine
