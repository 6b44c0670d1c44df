#include "engine/services/mesh_slice.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <utility>
#include <vector>

#include "engine/core/format.h"

namespace engine {

using render::Mesh;
using render::Submesh;

namespace {

bool Finite(const Vec3& v) {
  return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z);
}

SlicePlane InvalidPlane() {
  SlicePlane p;
  p.normal = Vec3(0);
  p.distance = 0;
  return p;
}

std::string CheckMesh(const Mesh& m) {
  const size_t n = m.positions.size();
  if (m.normals.size() != n) return Format("{0} normals for {1} positions", m.normals.size(), n);
  if (m.uvs.size() != n) return Format("{0} uvs for {1} positions", m.uvs.size(), n);
  if (m.indices.size() % 3 != 0)
    return Format("{0} indices is not whole triangles", m.indices.size());
  for (size_t i = 0; i < m.indices.size(); ++i) {
    if (m.indices[i] >= n)
      return Format("index {0} is {1}, past the {2} vertices", i, m.indices[i], n);
  }
  for (size_t i = 0; i < n; ++i) {
    if (!Finite(m.positions[i])) return Format("position {0} is not a finite point", i);
  }
  for (size_t s = 0; s < m.submeshes.size(); ++s) {
    const Submesh& r = m.submeshes[s];
    if (r.indexStart % 3 != 0 || r.indexCount % 3 != 0 ||
        static_cast<size_t>(r.indexStart) + r.indexCount > m.indices.size()) {
      return Format("submesh {0} ({1} + {2}) is not whole triangles inside the {3} indices", s,
                    r.indexStart, r.indexCount, m.indices.size());
    }
  }
  return {};
}

// Open-addressed map from 64-bit keys to 32-bit values: the cut's many small lookups
// without an allocation per entry.
class IndexMap {
 public:
  static constexpr uint32_t kMissing = 0xffffffffu;

  explicit IndexMap(size_t expected = 16) { Grow(expected * 2); }

  uint32_t Find(uint64_t key) const {
    for (size_t i = Hash(key) & _mask;; i = (i + 1) & _mask) {
      if (!_used[i]) return kMissing;
      if (_keys[i] == key) return _values[i];
    }
  }
  // Inserts or overwrites.
  void Set(uint64_t key, uint32_t value) {
    if ((_count + 1) * 2 > _keys.size()) Grow(_keys.size() * 2);
    size_t i = Hash(key) & _mask;
    while (_used[i] && _keys[i] != key) i = (i + 1) & _mask;
    if (!_used[i]) {
      _used[i] = 1;
      _keys[i] = key;
      ++_count;
    }
    _values[i] = value;
  }

 private:
  static size_t Hash(uint64_t k) {
    k ^= k >> 33;
    k *= 0xff51afd7ed558ccdull;
    k ^= k >> 33;
    return static_cast<size_t>(k);
  }
  void Grow(size_t wanted) {
    size_t size = 16;
    while (size < wanted) size *= 2;
    std::vector<uint64_t> keys = std::move(_keys);
    std::vector<uint32_t> values = std::move(_values);
    std::vector<uint8_t> used = std::move(_used);
    _keys.assign(size, 0);
    _values.assign(size, 0);
    _used.assign(size, 0);
    _mask = size - 1;
    _count = 0;
    for (size_t i = 0; i < used.size(); ++i) {
      if (used[i]) Set(keys[i], values[i]);
    }
  }

  std::vector<uint64_t> _keys;
  std::vector<uint32_t> _values;
  std::vector<uint8_t> _used;
  size_t _mask = 0;
  size_t _count = 0;
};

// Gives points closer than `tolerance` one id, so the two copies of a vertex on either side
// of a uv seam (or a hard edge) count as one corner of the cut outline.
class Welder {
 public:
  // Cells twice the tolerance wide: a point's neighbours lie in its own cell or, along each
  // axis, the one on the side it is nearer to, so 8 cells are looked at.
  explicit Welder(float tolerance, size_t expected)
      : _cell(2.0 * static_cast<double>(tolerance)),
        _tolerance2(static_cast<double>(tolerance) * static_cast<double>(tolerance)),
        _heads(expected) {
    _points.reserve(expected);
    _next.reserve(expected);
  }

  uint32_t Id(const Vec3& p) {
    int64_t cell[3], side[3];
    for (int k = 0; k < 3; ++k) {
      const double f = static_cast<double>(p[k]) / _cell;
      const double c = std::floor(std::clamp(f, -1e15, 1e15));
      cell[k] = static_cast<int64_t>(c);
      side[k] = f - c < 0.5 ? -1 : 1;
    }
    for (int corner = 0; corner < 8; ++corner) {
      const uint64_t key =
          Key(cell[0] + ((corner & 1) ? side[0] : 0), cell[1] + ((corner & 2) ? side[1] : 0),
              cell[2] + ((corner & 4) ? side[2] : 0));
      for (uint32_t id = _heads.Find(key); id != IndexMap::kMissing; id = _next[id]) {
        const Vec3 d = _points[id] - p;
        if (static_cast<double>(glm::dot(d, d)) <= _tolerance2) return id;
      }
    }
    const auto id = static_cast<uint32_t>(_points.size());
    _points.push_back(p);
    const uint64_t home = Key(cell[0], cell[1], cell[2]);
    _next.push_back(_heads.Find(home));
    _heads.Set(home, id);
    return id;
  }
  const Vec3& Point(uint32_t id) const { return _points[id]; }
  size_t Count() const { return _points.size(); }

 private:
  static uint64_t Key(int64_t x, int64_t y, int64_t z) {
    constexpr uint64_t kMask = (1u << 21) - 1;
    return ((static_cast<uint64_t>(x) & kMask) << 42) | ((static_cast<uint64_t>(y) & kMask) << 21) |
           (static_cast<uint64_t>(z) & kMask);
  }

  double _cell;
  double _tolerance2;
  std::vector<Vec3> _points;
  std::vector<uint32_t> _next;  // the next point in the same cell
  IndexMap _heads;
};

struct CutPoint {
  Vec3 position;
  Vec3 normal;
  Vec2 uv;
};

// One half while it is being built.
struct Half {
  Mesh mesh;
  std::vector<uint8_t> onPlane;     // per vertex of the half
  std::vector<int32_t> fromSource;  // source vertex -> vertex of the half, -1 for none yet
  IndexMap fromEdge;                // crossed source edge -> its cut vertex
  std::vector<std::vector<uint32_t>> ranges;  // triangles per source range

  uint32_t Push(const Vec3& p, const Vec3& n, const Vec2& uv, bool on) {
    const auto index = static_cast<uint32_t>(mesh.positions.size());
    mesh.positions.push_back(p);
    mesh.normals.push_back(n);
    mesh.uvs.push_back(uv);
    onPlane.push_back(on ? 1 : 0);
    return index;
  }
};

uint64_t EdgeKey(uint32_t a, uint32_t b) {
  if (a > b) std::swap(a, b);
  return (static_cast<uint64_t>(a) << 32) | b;
}

bool LexLess(const Vec3& a, const Vec3& b) {
  if (a.x != b.x) return a.x < b.x;
  if (a.y != b.y) return a.y < b.y;
  return a.z < b.z;
}

// ---------------------------------------------------------------- cap triangulation

struct P2 {
  double x, y;
};

double Orient(const P2& a, const P2& b, const P2& c) {
  return (b.x - a.x) * (c.y - a.y) - (b.y - a.y) * (c.x - a.x);
}

double Length(const P2& a, const P2& b) {
  const double dx = b.x - a.x, dy = b.y - a.y;
  return std::sqrt(dx * dx + dy * dy);
}

// How far the corner b stands out of the line from a to c, measured from the triangle's
// longest side: positive for a left turn. A corner is flat when this is within the
// tolerance: thinner than that is float noise, and may even come out wound the wrong way
// once its points are rounded back to floats.
double Height(const P2& a, const P2& b, const P2& c) {
  const double longest = std::max({Length(a, b), Length(b, c), Length(c, a), 1e-300});
  return Orient(a, b, c) / longest;
}

double SignedArea(const std::vector<uint32_t>& loop, const std::vector<P2>& pts) {
  double twice = 0;
  for (size_t i = 0; i < loop.size(); ++i) {
    const P2& a = pts[loop[i]];
    const P2& b = pts[loop[(i + 1) % loop.size()]];
    twice += a.x * b.y - b.x * a.y;
  }
  return twice * 0.5;
}

bool InsideLoop(const P2& p, const std::vector<uint32_t>& loop, const std::vector<P2>& pts) {
  bool inside = false;
  for (size_t i = 0, j = loop.size() - 1; i < loop.size(); j = i++) {
    const P2& a = pts[loop[i]];
    const P2& b = pts[loop[j]];
    if ((a.y > p.y) != (b.y > p.y) && p.x < (b.x - a.x) * (p.y - a.y) / (b.y - a.y) + a.x) {
      inside = !inside;
    }
  }
  return inside;
}

// Whether segments p1-p2 and q1-q2 cross or touch, within `tol` of each other's lines.
bool SegmentsMeet(const P2& p1, const P2& p2, const P2& q1, const P2& q2, double tol) {
  const double lp = tol * Length(p1, p2), lq = tol * Length(q1, q2);
  const double d1 = Orient(q1, q2, p1), d2 = Orient(q1, q2, p2);
  const double d3 = Orient(p1, p2, q1), d4 = Orient(p1, p2, q2);
  if (((d1 > lq && d2 < -lq) || (d1 < -lq && d2 > lq)) &&
      ((d3 > lp && d4 < -lp) || (d3 < -lp && d4 > lp))) {
    return true;
  }
  // An end lying on the other segment.
  auto within = [&](const P2& a, const P2& b, const P2& p) {
    return p.x >= std::min(a.x, b.x) - tol && p.x <= std::max(a.x, b.x) + tol &&
           p.y >= std::min(a.y, b.y) - tol && p.y <= std::max(a.y, b.y) + tol;
  };
  return (std::fabs(d1) <= lq && within(q1, q2, p1)) ||
         (std::fabs(d2) <= lq && within(q1, q2, p2)) ||
         (std::fabs(d3) <= lp && within(p1, p2, q1)) || (std::fabs(d4) <= lp && within(p1, p2, q2));
}

// Whether the bridge a-b runs into an edge of `loop` other than those at its own ends.
bool BridgeBlocked(const P2& a, const P2& b, uint32_t endA, uint32_t endB,
                   const std::vector<uint32_t>& loop, const std::vector<P2>& pts, double tol) {
  for (size_t i = 0; i < loop.size(); ++i) {
    const uint32_t u = loop[i], v = loop[(i + 1) % loop.size()];
    if (u == endA || u == endB || v == endA || v == endB) continue;
    if (SegmentsMeet(a, b, pts[u], pts[v], tol)) return true;
  }
  return false;
}

// Whether a segment leaving corner `at` of a loop towards `to` starts out on the loop's
// left, the inside of a counter-clockwise outline and the outside of a clockwise hole.
bool LeavesLeftward(const P2& prev, const P2& at, const P2& next, const P2& to) {
  const bool left1 = Orient(prev, at, to) > 0, left2 = Orient(at, next, to) > 0;
  return Orient(prev, at, next) > 0 ? (left1 && left2) : (left1 || left2);
}

// Joins a hole into the outline that holds it through a two-way bridge from the hole's
// rightmost point to an outline vertex it can see, so one ear-clipping pass fills the ring.
void BridgeHole(std::vector<uint32_t>& outline, const std::vector<uint32_t>& hole,
                const std::vector<std::vector<uint32_t>>& otherHoles, const std::vector<P2>& pts,
                double tol) {
  size_t hi = 0;
  for (size_t i = 1; i < hole.size(); ++i) {
    if (pts[hole[i]].x > pts[hole[hi]].x) hi = i;
  }
  const uint32_t h = hole[hi];
  const P2& hp = pts[h];
  const P2& holePrev = pts[hole[(hi + hole.size() - 1) % hole.size()]];
  const P2& holeNext = pts[hole[(hi + 1) % hole.size()]];

  std::vector<size_t> order(outline.size());
  for (size_t i = 0; i < order.size(); ++i) order[i] = i;
  auto dist2 = [&](size_t i) {
    const P2& p = pts[outline[i]];
    return (p.x - hp.x) * (p.x - hp.x) + (p.y - hp.y) * (p.y - hp.y);
  };
  std::stable_sort(order.begin(), order.end(),
                   [&](size_t a, size_t b) { return dist2(a) < dist2(b); });

  size_t chosen = order.front();
  for (size_t i : order) {
    const uint32_t v = outline[i];
    const P2& vp = pts[v];
    // The bridge must run through the ring: into the outline at one end, out of the hole
    // at the other...
    const P2& prev = pts[outline[(i + outline.size() - 1) % outline.size()]];
    const P2& next = pts[outline[(i + 1) % outline.size()]];
    if (!LeavesLeftward(prev, vp, next, hp) || !LeavesLeftward(holePrev, hp, holeNext, vp)) {
      continue;
    }
    // ...and meet no edge on the way.
    if (BridgeBlocked(vp, hp, v, h, outline, pts, tol)) continue;
    if (BridgeBlocked(vp, hp, v, h, hole, pts, tol)) continue;
    bool blocked = false;
    for (const auto& other : otherHoles) {
      if (BridgeBlocked(vp, hp, v, h, other, pts, tol)) {
        blocked = true;
        break;
      }
    }
    if (blocked) continue;
    chosen = i;
    break;
  }

  std::vector<uint32_t> merged;
  merged.reserve(outline.size() + hole.size() + 2);
  merged.insert(merged.end(), outline.begin(), outline.begin() + static_cast<long>(chosen) + 1);
  for (size_t k = 0; k <= hole.size(); ++k) merged.push_back(hole[(hi + k) % hole.size()]);
  merged.insert(merged.end(), outline.begin() + static_cast<long>(chosen), outline.end());
  outline = std::move(merged);
}

// Ear clipping of a counter-clockwise outline (which may touch itself at bridge points).
// Appends triangles, counter-clockwise, as triples of point ids.
void EarClip(const std::vector<uint32_t>& poly, const std::vector<P2>& pts, double tol,
             std::vector<uint32_t>& out, std::vector<uint32_t>& slivers) {
  const int n = static_cast<int>(poly.size());
  if (n < 3) return;
  std::vector<int> prev(static_cast<size_t>(n)), next(static_cast<size_t>(n));
  for (int i = 0; i < n; ++i) {
    prev[static_cast<size_t>(i)] = (i + n - 1) % n;
    next[static_cast<size_t>(i)] = (i + 1) % n;
  }
  auto at = [&](int i) -> const P2& { return pts[poly[static_cast<size_t>(i)]]; };
  auto same = [&](int i, int j) {
    const P2& a = at(i);
    const P2& b = at(j);
    return poly[static_cast<size_t>(i)] == poly[static_cast<size_t>(j)] ||
           (a.x == b.x && a.y == b.y);
  };
  // Only corners that are not strictly convex can lie in an ear, so only they are tested.
  // Clipping an ear only ever makes its neighbours more convex, so the list just shrinks.
  std::vector<uint8_t> concave(static_cast<size_t>(n)), flat(static_cast<size_t>(n)),
      listed(static_cast<size_t>(n), 0), removed(static_cast<size_t>(n), 0);
  std::vector<int> concaveList;
  auto classify = [&](int i) {
    const double h =
        Height(at(prev[static_cast<size_t>(i)]), at(i), at(next[static_cast<size_t>(i)]));
    const bool c = h <= tol;
    concave[static_cast<size_t>(i)] = c;
    flat[static_cast<size_t>(i)] = std::fabs(h) <= tol;
    if (c && !listed[static_cast<size_t>(i)]) {
      listed[static_cast<size_t>(i)] = 1;
      concaveList.push_back(i);
    }
  };
  for (int i = 0; i < n; ++i) classify(i);
  auto isEar = [&](int i, bool strict) {
    const int a = prev[static_cast<size_t>(i)], c = next[static_cast<size_t>(i)];
    if (concave[static_cast<size_t>(i)]) return false;
    const P2 &pa = at(a), &pb = at(i), &pc = at(c);
    // Tolerances for the point-in-ear test, as areas along each side.
    const double ab = tol * Length(pa, pb), bc = tol * Length(pb, pc), ca = tol * Length(pc, pa);
    const double minX = std::min({pa.x, pb.x, pc.x}), maxX = std::max({pa.x, pb.x, pc.x});
    const double minY = std::min({pa.y, pb.y, pc.y}), maxY = std::max({pa.y, pb.y, pc.y});
    for (size_t k = 0; k < concaveList.size();) {
      const int j = concaveList[k];
      if (removed[static_cast<size_t>(j)] || !concave[static_cast<size_t>(j)]) {
        listed[static_cast<size_t>(j)] = 0;
        concaveList[k] = concaveList.back();
        concaveList.pop_back();
        continue;
      }
      ++k;
      if (j == a || j == i || j == c) continue;
      const P2& p = at(j);
      if (p.x < minX || p.x > maxX || p.y < minY || p.y > maxY) continue;
      if (same(j, a) || same(j, i) || same(j, c)) continue;
      const double o1 = Orient(pa, pb, p), o2 = Orient(pb, pc, p), o3 = Orient(pc, pa, p);
      const bool inside =
          strict ? (o1 > ab && o2 > bc && o3 > ca) : (o1 >= -ab && o2 >= -bc && o3 >= -ca);
      if (inside) return false;
    }
    return true;
  };
  auto clip = [&](int i) {
    const int a = prev[static_cast<size_t>(i)], c = next[static_cast<size_t>(i)];
    out.push_back(poly[static_cast<size_t>(a)]);
    out.push_back(poly[static_cast<size_t>(i)]);
    out.push_back(poly[static_cast<size_t>(c)]);
    next[static_cast<size_t>(a)] = c;
    prev[static_cast<size_t>(c)] = a;
    removed[static_cast<size_t>(i)] = 1;
    classify(a);
    classify(c);
    return c;
  };

  int remaining = n;
  int i = 0;
  int misses = 0;
  // 0: no other point on or in the ear; 1: none strictly inside; 2: the fattest convex
  // corner, for outlines that numerical noise has made slightly self-crossing.
  int stage = 0;
  // A corner lying on the line between its neighbours can never be an ear itself: it must
  // go into an ear of a neighbour while it still has one, or it ends up in a flat sliver
  // that nothing covers.
  auto earBesideFlat = [&]() {
    for (int f : concaveList) {
      if (removed[static_cast<size_t>(f)] || !flat[static_cast<size_t>(f)]) continue;
      const int a = prev[static_cast<size_t>(f)], c = next[static_cast<size_t>(f)];
      if (isEar(a, false)) return a;
      if (isEar(c, false)) return c;
    }
    return -1;
  };
  while (remaining > 3) {
    if (stage == 0) {
      if (int ear = earBesideFlat(); ear >= 0) {
        i = clip(ear);
        --remaining;
        misses = 0;
        continue;
      }
    }
    if (stage < 2 && isEar(i, stage == 1)) {
      i = clip(i);
      --remaining;
      misses = 0;
      stage = 0;
      continue;
    }
    i = next[static_cast<size_t>(i)];
    if (++misses < remaining) continue;
    misses = 0;
    if (stage < 1) {
      ++stage;
      continue;
    }
    int best = -1;
    double bestHeight = tol;
    int j = i;
    for (int k = 0; k < remaining; ++k, j = next[static_cast<size_t>(j)]) {
      const double h =
          Height(at(prev[static_cast<size_t>(j)]), at(j), at(next[static_cast<size_t>(j)]));
      if (h > bestHeight) {
        bestHeight = h;
        best = j;
      }
    }
    if (best < 0) break;  // nothing with area is left
    i = clip(best);
    --remaining;
    stage = 0;
  }
  if (remaining == 3 &&
      Height(at(prev[static_cast<size_t>(i)]), at(i), at(next[static_cast<size_t>(i)])) > tol) {
    clip(i);
    return;
  }
  // What is left is flat: a fan over it seals the cap, for the caller to keep where the
  // rounding leaves it facing the right way.
  for (int j = next[static_cast<size_t>(i)]; next[static_cast<size_t>(j)] != i;
       j = next[static_cast<size_t>(j)]) {
    slivers.push_back(poly[static_cast<size_t>(i)]);
    slivers.push_back(poly[static_cast<size_t>(j)]);
    slivers.push_back(poly[static_cast<size_t>(next[static_cast<size_t>(j)])]);
  }
}

// Closes the opening of a half with caps facing `front`, in a submesh of their own.
// Returns how many separate caps it made.
int AddCaps(Half& half, const Vec3& front, float tolerance, float uvScale) {
  // The opening's outline: edges on the plane that only one triangle of the half uses.
  Welder welder(tolerance, 64);
  std::vector<int64_t> weldOf(half.mesh.positions.size(), -1);
  // Points of the cut closer than the tolerance become one, in the skin as in the cap, so
  // the two meet without a sliver of a gap; a skin triangle between two of them collapses
  // to nothing.
  for (size_t v = 0; v < weldOf.size(); ++v) {
    if (!half.onPlane[v]) continue;
    weldOf[v] = welder.Id(half.mesh.positions[v]);
    half.mesh.positions[v] = welder.Point(static_cast<uint32_t>(weldOf[v]));
  }
  auto weld = [&](uint32_t v) { return static_cast<uint32_t>(weldOf[v]); };
  struct DirectedEdge {
    uint32_t from, to;
    int count;
  };
  std::vector<DirectedEdge> edges;
  IndexMap slot(64);
  auto key = [](uint32_t a, uint32_t b) { return (static_cast<uint64_t>(a) << 32) | b; };
  const std::vector<uint32_t>& idx = half.mesh.indices;
  for (size_t t = 0; t + 2 < idx.size(); t += 3) {
    for (int e = 0; e < 3; ++e) {
      const uint32_t a = idx[t + static_cast<size_t>(e)],
                     b = idx[t + static_cast<size_t>((e + 1) % 3)];
      if (!half.onPlane[a] || !half.onPlane[b]) continue;
      const uint32_t wa = weld(a), wb = weld(b);
      if (wa == wb) continue;
      if (uint32_t rev = slot.Find(key(wb, wa));
          rev != IndexMap::kMissing && edges[rev].count > 0) {
        --edges[rev].count;
        continue;
      }
      uint32_t at = slot.Find(key(wa, wb));
      if (at == IndexMap::kMissing) {
        at = static_cast<uint32_t>(edges.size());
        edges.push_back({wa, wb, 0});
        slot.Set(key(wa, wb), at);
      }
      ++edges[at].count;
    }
  }

  // A cap runs along its outline the other way round from the skin beside it.
  std::vector<std::pair<uint32_t, uint32_t>> capEdges;
  for (const DirectedEdge& e : edges) {
    for (int k = 0; k < e.count; ++k) capEdges.emplace_back(e.to, e.from);
  }
  if (capEdges.size() < 3) return 0;

  const size_t points = welder.Count();
  // Edges by the point they leave, as one array with a start per point.
  std::vector<uint32_t> first(points + 1, 0), order(capEdges.size());
  for (const auto& e : capEdges) ++first[e.first + 1];
  for (size_t p = 0; p < points; ++p) first[p + 1] += first[p];
  std::vector<uint32_t> cursor(first.begin(), first.end() - 1);
  for (size_t e = 0; e < capEdges.size(); ++e)
    order[cursor[capEdges[e].first]++] = static_cast<uint32_t>(e);
  std::copy(first.begin(), first.end() - 1, cursor.begin());
  std::vector<uint8_t> used(capEdges.size(), 0);
  std::vector<std::vector<uint32_t>> loops;
  for (size_t e0 = 0; e0 < capEdges.size(); ++e0) {
    if (used[e0]) continue;
    used[e0] = 1;
    const uint32_t start = capEdges[e0].first;
    std::vector<uint32_t> loop{start};
    uint32_t cur = capEdges[e0].second;
    bool closed = true;
    while (cur != start) {
      loop.push_back(cur);
      uint32_t& c = cursor[cur];
      while (c < first[cur + 1] && used[order[c]]) ++c;
      if (c == first[cur + 1]) {
        closed = false;  // a mesh with a hole of its own: no outline to close
        break;
      }
      used[order[c]] = 1;
      cur = capEdges[order[c]].second;
    }
    if (closed && loop.size() >= 3) loops.push_back(std::move(loop));
  }
  if (loops.empty()) return 0;

  // Flatten onto the plane: u, v with cross(u, v) = front, so counter-clockwise in (u, v)
  // is the engine's front-facing winding.
  const Vec3 helper = std::fabs(front.x) < 0.9f ? Vec3(1, 0, 0) : Vec3(0, 1, 0);
  const Vec3 u = glm::normalize(glm::cross(helper, front));
  const Vec3 v = glm::cross(front, u);
  Vec3 origin = welder.Point(loops[0][0]);
  std::vector<P2> pts(points);
  for (size_t p = 0; p < points; ++p) {
    const Vec3 d = welder.Point(static_cast<uint32_t>(p)) - origin;
    pts[p] = {static_cast<double>(glm::dot(d, u)), static_cast<double>(glm::dot(d, v))};
  }

  std::vector<double> areas(loops.size());
  size_t largest = 0;
  for (size_t l = 0; l < loops.size(); ++l) {
    areas[l] = SignedArea(loops[l], pts);
    if (std::fabs(areas[l]) > std::fabs(areas[largest])) largest = l;
  }
  // A mesh wound inside out still gets caps facing `front`: its outer outlines simply run
  // the other way.
  if (areas[largest] < 0) {
    for (size_t l = 0; l < loops.size(); ++l) {
      std::reverse(loops[l].begin(), loops[l].end());
      areas[l] = -areas[l];
    }
  }
  const double tol = static_cast<double>(tolerance);
  const double areaEps = tol * tol;
  // Cap triangles may be far thinner than the distance that puts a point on the plane, down
  // to a few float roundings of the points: closing every sliver keeps the halves sealed.
  const double flat = tol * 0.5;
  std::vector<size_t> outers, holes;
  for (size_t l = 0; l < loops.size(); ++l) {
    if (areas[l] > areaEps) outers.push_back(l);
    if (areas[l] < -areaEps) holes.push_back(l);
  }
  // Each hole belongs to the smallest outline around it.
  std::vector<std::vector<size_t>> holesOf(loops.size());
  for (size_t hIndex : holes) {
    const P2& probe = pts[loops[hIndex][0]];
    size_t owner = loops.size();
    for (size_t o : outers) {
      if (!InsideLoop(probe, loops[o], pts)) continue;
      if (owner == loops.size() || areas[o] < areas[owner]) owner = o;
    }
    if (owner < loops.size()) holesOf[owner].push_back(hIndex);
  }

  std::vector<uint32_t> triangles, slivers;
  int caps = 0;
  for (size_t o : outers) {
    std::vector<uint32_t> outline = loops[o];
    std::vector<size_t>& mine = holesOf[o];
    auto maxX = [&](size_t l) {
      double m = pts[loops[l][0]].x;
      for (uint32_t p : loops[l]) m = std::max(m, pts[p].x);
      return m;
    };
    std::stable_sort(mine.begin(), mine.end(),
                     [&](size_t a, size_t b) { return maxX(a) > maxX(b); });
    for (size_t k = 0; k < mine.size(); ++k) {
      std::vector<std::vector<uint32_t>> rest;
      for (size_t r = k + 1; r < mine.size(); ++r) rest.push_back(loops[mine[r]]);
      BridgeHole(outline, loops[mine[k]], rest, pts, flat);
    }
    const size_t before = triangles.size();
    slivers.clear();
    EarClip(outline, pts, flat, triangles, slivers);
    for (size_t t = 0; t + 2 < slivers.size(); t += 3) {
      const Vec3& a = welder.Point(slivers[t]);
      const Vec3 face =
          glm::cross(welder.Point(slivers[t + 1]) - a, welder.Point(slivers[t + 2]) - a);
      if (glm::dot(face, front) >= 0) {
        triangles.insert(triangles.end(), slivers.begin() + static_cast<long>(t),
                         slivers.begin() + static_cast<long>(t) + 3);
      }
    }
    if (triangles.size() > before) ++caps;
  }
  if (triangles.empty()) return 0;

  // Cap vertices of their own: the cap is flat, with its own normal and planar uvs.
  std::vector<int64_t> capVertex(points, -1);
  Submesh cap;
  cap.indexStart = static_cast<uint32_t>(half.mesh.indices.size());
  for (uint32_t p : triangles) {
    if (capVertex[p] < 0) {
      const Vec3& pos = welder.Point(p);
      const Vec2 uv(glm::dot(pos, u) * uvScale, glm::dot(pos, v) * uvScale);
      capVertex[p] = half.Push(pos, front, uv, true);
    }
    half.mesh.indices.push_back(static_cast<uint32_t>(capVertex[p]));
  }
  cap.indexCount = static_cast<uint32_t>(triangles.size());
  half.mesh.submeshes.push_back(cap);
  return caps;
}

}  // namespace

SlicePlane SlicePlane::FromPointNormal(const Vec3& point, const Vec3& normal) {
  const float len = glm::length(normal);
  if (!(len > 1e-20f) || !std::isfinite(len) || !Finite(point)) return InvalidPlane();
  SlicePlane p;
  p.normal = normal / len;
  p.distance = glm::dot(p.normal, point);
  return p;
}

bool SlicePlane::IsValid() const {
  return Finite(normal) && std::isfinite(distance) && std::fabs(glm::length(normal) - 1.0f) < 1e-3f;
}

SlicePlane SlicePlane::ToLocal(const Mat4& localToWorld) const {
  // A local point p lands at x = A p + t, so dot(n, x) = d reads dot(A^T n, p) = d - dot(n, t).
  const glm::mat3 a(localToWorld);
  const Vec3 t(localToWorld[3]);
  const Vec3 n = glm::transpose(a) * normal;
  const float len = glm::length(n);
  if (!(len > 1e-12f) || !std::isfinite(len)) return InvalidPlane();
  SlicePlane p;
  p.normal = n / len;
  p.distance = (distance - glm::dot(normal, t)) / len;
  return p.IsValid() ? p : InvalidPlane();
}

MeshSlice SliceMesh(const Mesh& mesh, const SlicePlane& plane, const MeshSliceOptions& options) {
  MeshSlice out;
  if (!plane.IsValid()) {
    out.error = "the cutting plane has no direction";
    return out;
  }
  if (std::string problem = CheckMesh(mesh); !problem.empty()) {
    out.error = Format("mesh \"{0}\" cannot be cut: {1}", mesh.name, problem);
    return out;
  }

  // Points this close to the plane lie on it: well above float noise in the distances, far
  // below anything that shows.
  const size_t n = mesh.positions.size();
  float reach = std::fabs(plane.distance);
  for (const Vec3& p : mesh.positions) {
    reach = std::max({reach, std::fabs(p.x), std::fabs(p.y), std::fabs(p.z)});
  }
  const float tolerance = std::max(reach, 1e-3f) * 2e-6f;
  std::vector<float> dist(n);
  std::vector<int8_t> side(n);
  for (size_t i = 0; i < n; ++i) {
    const float d = plane.SignedDistance(mesh.positions[i]);
    if (std::fabs(d) <= tolerance) {
      dist[i] = 0;
      side[i] = 0;
    } else {
      dist[i] = d;
      side[i] = d > 0 ? 1 : -1;
    }
  }

  const std::vector<Submesh> ranges = mesh.Ranges();
  Half pos, neg;
  size_t onSide[2] = {0, 0};
  for (size_t i = 0; i < n; ++i) {
    onSide[0] += side[i] >= 0;
    onSide[1] += side[i] <= 0;
  }
  for (int k = 0; k < 2; ++k) {
    Half& h = k == 0 ? pos : neg;
    // The side's own vertices, the cut's and the caps' (a guess at the outline's length).
    const size_t expected =
        onSide[k] == 0 ? 0 : onSide[k] + 2 * static_cast<size_t>(std::sqrt(n)) + 16;
    h.fromSource.assign(n, -1);
    h.ranges.resize(ranges.size());
    h.mesh.positions.reserve(expected);
    h.mesh.normals.reserve(expected);
    h.mesh.uvs.reserve(expected);
    h.onPlane.reserve(expected);
  }
  // Where each crossed edge is cut, worked out once for both halves.
  IndexMap cutOfEdge(64);
  std::vector<CutPoint> cuts;

  auto source = [&](Half& h, uint32_t i) {
    int32_t& mapped = h.fromSource[i];
    if (mapped < 0) {
      mapped = static_cast<int32_t>(
          h.Push(mesh.positions[i], mesh.normals[i], mesh.uvs[i], side[i] == 0));
    }
    return static_cast<uint32_t>(mapped);
  };
  auto cut = [&](Half& h, uint32_t i, uint32_t j) {
    const uint64_t key = EdgeKey(i, j);
    if (uint32_t found = h.fromEdge.Find(key); found != IndexMap::kMissing) return found;
    uint32_t at = cutOfEdge.Find(key);
    if (at == IndexMap::kMissing) {
      // Always blend from the same end (the lower point), so both copies of a seam edge
      // land on exactly the same spot.
      if (LexLess(mesh.positions[j], mesh.positions[i])) std::swap(i, j);
      const float t = dist[i] / (dist[i] - dist[j]);
      CutPoint c;
      c.position = mesh.positions[i] + (mesh.positions[j] - mesh.positions[i]) * t;
      const Vec3 blended = mesh.normals[i] + (mesh.normals[j] - mesh.normals[i]) * t;
      const float len = glm::length(blended);
      c.normal = len > 1e-6f ? blended / len : mesh.normals[i];
      c.uv = mesh.uvs[i] + (mesh.uvs[j] - mesh.uvs[i]) * t;
      at = static_cast<uint32_t>(cuts.size());
      cuts.push_back(c);
      cutOfEdge.Set(key, at);
    }
    const CutPoint& c = cuts[at];
    const uint32_t index = h.Push(c.position, c.normal, c.uv, true);
    h.fromEdge.Set(key, index);
    return index;
  };

  for (size_t r = 0; r < ranges.size(); ++r) {
    const size_t end = static_cast<size_t>(ranges[r].indexStart) + ranges[r].indexCount;
    for (size_t t = ranges[r].indexStart; t + 3 <= end; t += 3) {
      const uint32_t v[3] = {mesh.indices[t], mesh.indices[t + 1], mesh.indices[t + 2]};
      const int8_t s[3] = {side[v[0]], side[v[1]], side[v[2]]};
      const bool anyPos = s[0] > 0 || s[1] > 0 || s[2] > 0;
      const bool anyNeg = s[0] < 0 || s[1] < 0 || s[2] < 0;
      if (!anyPos && !anyNeg) {
        // Lying in the plane: it already closes whichever half it faces away from.
        const Vec3 face = glm::cross(mesh.positions[v[1]] - mesh.positions[v[0]],
                                     mesh.positions[v[2]] - mesh.positions[v[0]]);
        Half& h = glm::dot(face, plane.normal) > 0 ? neg : pos;
        for (uint32_t k : v) h.ranges[r].push_back(source(h, k));
        continue;
      }
      if (!anyNeg || !anyPos) {
        Half& h = anyPos ? pos : neg;
        for (uint32_t k : v) h.ranges[r].push_back(source(h, k));
        continue;
      }
      // Clipped to each side in turn, the triangle keeps its winding as a triangle or a
      // convex quad.
      for (int sign : {1, -1}) {
        Half& h = sign > 0 ? pos : neg;
        uint32_t poly[6];
        int count = 0;
        for (int k = 0; k < 3; ++k) {
          const int next = (k + 1) % 3;
          if (s[k] * sign >= 0) poly[count++] = source(h, v[k]);
          if (s[k] * s[next] < 0) poly[count++] = cut(h, v[k], v[next]);
        }
        for (int f = 1; f + 1 < count; ++f) {
          h.ranges[r].insert(h.ranges[r].end(), {poly[0], poly[f], poly[f + 1]});
        }
      }
    }
  }

  struct Output {
    Half* half;
    Mesh* mesh;
    int* caps;
    Vec3 front;
    const char* suffix;
  };
  // The positive half's opening faces back along the normal, the negative half's along it.
  for (const Output& o : {Output{&pos, &out.positive, &out.positiveCaps, -plane.normal, " (+)"},
                          Output{&neg, &out.negative, &out.negativeCaps, plane.normal, " (-)"}}) {
    Half& h = *o.half;
    size_t triangles = 0;
    for (const auto& r : h.ranges) triangles += r.size();
    if (triangles > 0) {
      for (const auto& r : h.ranges) {
        Submesh sub;
        sub.indexStart = static_cast<uint32_t>(h.mesh.indices.size());
        sub.indexCount = static_cast<uint32_t>(r.size());
        h.mesh.indices.insert(h.mesh.indices.end(), r.begin(), r.end());
        h.mesh.submeshes.push_back(sub);
      }
      *o.caps = AddCaps(h, o.front, tolerance, options.capUvScale);
    }
    h.mesh.name = mesh.name + o.suffix;
    *o.mesh = std::move(h.mesh);
  }
  return out;
}

}  // namespace engine
