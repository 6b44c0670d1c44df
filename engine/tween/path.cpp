/*
 * Builds a table of running lengths along a Catmull-Rom curve and uses it to look positions up by
 * distance. The constructor samples each segment through EvaluateSegment; Evaluate searches the
 * resulting table, turns the hit into a segment and a local parameter, and calls EvaluateSegment
 * again for the point. Points and table must stay in step, because sample numbers are converted to
 * segments by dividing by the resolution.
 */
#include "engine/tween/path.h"

#include <algorithm>

#include "engine/core/log.h"

namespace engine {

CatmullRomPath::CatmullRomPath(std::vector<Vec3> points, int resolution)
    : _points(std::move(points)), _resolution(resolution) {
  if (_resolution < 1) {
    Log::Warning(Format("CatmullRomPath: resolution {0} is below 1; using 1", resolution));
    _resolution = 1;
  }
  if (_points.empty()) {
    Log::Warning("CatmullRomPath: no points; the path stays at the origin");
    return;
  }
  const int segments = SegmentCount();
  _lengths.reserve(static_cast<size_t>(segments) * static_cast<size_t>(_resolution) + 1);
  // Sample 0 is the start of the path, so n segments give n * resolution + 1 entries.
  _lengths.push_back(0);
  Vec3 prev = _points.front();
  for (int s = 0; s < segments; ++s) {
    for (int j = 1; j <= _resolution; ++j) {
      Vec3 p = EvaluateSegment(s, static_cast<float>(j) / static_cast<float>(_resolution));
      _lengths.push_back(_lengths.back() + glm::length(p - prev));
      prev = p;
    }
  }
}

Vec3 CatmullRomPath::EvaluateSegment(int segment, float u) const {
  if (_points.empty()) return Vec3(0);
  const int last = static_cast<int>(_points.size()) - 1;
  if (segment < 0 || last == 0) return _points.front();
  if (segment >= last) return _points.back();
  // The ends hold exactly, rather than as the cubic rounds them.
  if (u <= 0) return _points[static_cast<size_t>(segment)];
  if (u >= 1) return _points[static_cast<size_t>(segment) + 1];
  // At either end the missing neighbour is replaced by the end point itself: segment 0 uses point
  // 0 as both p0 and p1.
  const Vec3& p0 = _points[static_cast<size_t>(std::max(segment, 1)) - 1];
  const Vec3& p1 = _points[static_cast<size_t>(segment)];
  const Vec3& p2 = _points[static_cast<size_t>(segment) + 1];
  const Vec3& p3 = _points[std::min(static_cast<size_t>(segment) + 2, static_cast<size_t>(last))];
  const float u2 = u * u;
  const float u3 = u2 * u;
  return 0.5f * ((2.0f * p1) + (p2 - p0) * u + (2.0f * p0 - 5.0f * p1 + 4.0f * p2 - p3) * u2 +
                 (3.0f * p1 - p0 - 3.0f * p2 + p3) * u3);
}

Vec3 CatmullRomPath::Evaluate(float t) const {
  if (_points.empty()) return Vec3(0);
  if (_points.size() == 1 || !(t > 0)) return _points.front();
  if (t >= 1) return _points.back();
  const float total = Length();
  if (total <= 0) return _points.front();
  const float target = t * total;
  // Last sample at or before the target length.
  auto it = std::upper_bound(_lengths.begin(), _lengths.end(), target);
  // The first entry is 0 and target is not negative, so upper_bound lands past it and the
  // subtraction cannot wrap.
  size_t k = static_cast<size_t>(it - _lengths.begin()) - 1;
  if (k + 1 >= _lengths.size()) return _points.back();
  const float span = _lengths[k + 1] - _lengths[k];
  const float frac = span > 0 ? (target - _lengths[k]) / span : 0.0f;
  const int segment = static_cast<int>(k) / _resolution;
  // With resolution 10, k = 13 and frac = 0.5 give segment 1 and local (3 + 0.5) / 10 = 0.35.
  const float local = (static_cast<float>(static_cast<int>(k) % _resolution) + frac) /
                      static_cast<float>(_resolution);
  return EvaluateSegment(segment, local);
}

float CatmullRomPath::PointFraction(size_t index) const {
  if (_points.size() < 2 || Length() <= 0) return 0;
  if (index >= _points.size() - 1) return 1;
  // Point i is sample i * resolution, so no search is needed.
  return _lengths[index * static_cast<size_t>(_resolution)] / Length();
}

}  // namespace engine
