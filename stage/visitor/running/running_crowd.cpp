#include "stage/visitor/running/running_crowd.h"

#include <algorithm>
#include <cmath>
#if defined(__SSE2__)
#include <emmintrin.h>
#include <xmmintrin.h>
#endif

namespace dusk {

using engine::Quat;
using engine::Vec3;

namespace {

// How far a visitor's own predicted position may wander, through the pushes of its own row,
// before its neighbours are looked up again. Each push moves it by 2 units/s × one step
// (0.04 units at 0.02 s), so a handful of pushes fit in before a second look-up.
constexpr float kDriftMargin = 0.25f;
constexpr uint32_t kNoBucket = 0xffffffffu;

float SqrMagnitude(const Vec3& v) { return v.x * v.x + v.y * v.y + v.z * v.z; }

bool IsFinite(const Vec3& v) {
  return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z);
}

// A double in [0, 1), as a seeded tie-breaker is drawn.
double NextDouble(engine::RandomGenerator& random) {
  return static_cast<double>(random.NextU32()) / 4294967296.0;
}

int32_t CellOf(float coordinate, float cellSize) {
  // Far-flung points still land in some cell; the exact test decides anyway.
  return static_cast<int32_t>(std::clamp(std::floor(coordinate / cellSize), -1e9f, 1e9f));
}

uint32_t HashCell(int32_t x, int32_t z) {
  uint32_t h = static_cast<uint32_t>(x) * 0x9E3779B1u;
  h ^= static_cast<uint32_t>(z) * 0x85EBCA77u;
  h ^= h >> 15;
  return h;
}

// The rule of one pair, written once so that both separations round alike: the visitor at
// `position` with `velocity` gives way to a neighbour that will be at `predictedJ` after
// this step when the two will be closer than the push distance.
inline void PushApart(Vec3& velocity, const Vec3& position, const Vec3& predictedJ, float deltaTime,
                      engine::RandomGenerator& random) {
  const Vec3 predictedI = position + velocity * deltaTime;
  Vec3 d = predictedJ - predictedI;
  if (!(SqrMagnitude(d) < RunningCrowd::kPushDistanceSqr)) return;
  if (d.x == 0 && d.y == 0 && d.z == 0) {
    d.x = static_cast<float>(NextDouble(random));
    d.z = static_cast<float>(NextDouble(random));
  }
  d.y = 0;
  velocity -= NormalizedOrZero(d) * RunningCrowd::kPushSpeed;
}

// The rotation that looks along the unit vector `f` with the world's up as up: a turn about
// the vertical (yaw) after a tilt about the side axis (pitch), put together from half-angle
// cosines rather than from a matrix, which costs branches this pass cannot afford.
Quat LookAlong(const Vec3& f) {
  const float flat = f.x * f.x + f.z * f.z;
  // Straight up or down: the general form picks a side.
  if (flat < 1e-10f) return engine::QuatLookRotation(f);
  if (f.y == 0 && f.z > -0.99f) {
    // On a level floor only the yaw is left: the turn from forward onto f is half-way
    // between them, (1 + f.z, 0, f.x, 0) before normalising.
    const float w = 1 + f.z;
    const float inv = 1 / std::sqrt(w * w + f.x * f.x);
    return Quat(w * inv, 0, f.x * inv, 0);
  }
  const float h = std::sqrt(flat);
  const float cosYaw = std::clamp(f.z / h, -1.0f, 1.0f);
  const float cy = std::sqrt((1 + cosYaw) * 0.5f);
  const float sy = std::copysign(std::sqrt((1 - cosYaw) * 0.5f), f.x);
  if (f.y == 0) return Quat(cy, 0, sy, 0);
  const float cosPitch = std::min(h, 1.0f);
  const float cx = std::sqrt((1 + cosPitch) * 0.5f);
  const float sx = std::copysign(std::sqrt((1 - cosPitch) * 0.5f), -f.y);
  return Quat(cy * cx, cy * sx, cx * sy, -sy * sx);
}

// A slerp by a fixed angle: with θ the half-angle between the two and h half of the turn,
// slerp weighs `from` by sin(θ - h) / sin θ and `to` by sin h / sin θ, and sin(θ - h) comes
// from the cosines and sines already at hand, so no trigonometry is left per visitor. Inlined
// into the pass: a quaternion handed back through memory from a call is read back in halves
// before it is fully written, which stalls the pass more than the arithmetic costs.
inline Quat TurnTowards(const Quat& from, const Quat& to, float cosHalfMax, float sinHalfMax) {
  float dot = glm::dot(from, to);
  Quat target = to;
  if (dot < 0) {  // the other sign of the same rotation lies on the shorter arc
    dot = -dot;
    target = -to;
  }
  dot = std::min(dot, 1.0f);
  if (dot > 1.0f - 1e-6f || dot >= cosHalfMax) return to;
  const float sinTheta = std::sqrt(1.0f - dot * dot);
  const float keep = (sinTheta * cosHalfMax - dot * sinHalfMax) / sinTheta;
  const float take = sinHalfMax / sinTheta;
  return glm::normalize(from * keep + target * take);
}

// A visitor standing on its point has no way to face; it keeps the way it faces.
inline void TurnOne(Quat& rotation, const Vec3& direction, float cosHalfMax, float sinHalfMax) {
  if (SqrMagnitude(direction) > 0)
    rotation = TurnTowards(rotation, LookAlong(direction), cosHalfMax, sinHalfMax);
}

#if defined(__SSE2__)
// TurnOne for four visitors at once, one per lane: LookAlong's three ways and TurnTowards'
// two are all worked out and the right one kept, since which one a visitor takes changes
// from step to step and a wrongly guessed branch costs more than the sums. Each lane does
// the scalar code's operations in its order (SSE rounds them alike, and min and max are
// taken with the operands in the order that gives std::min's and std::clamp's answers), so
// the bits are the same. Returns false, changing nothing, when one of the four looks
// straight up or down, which the scalar code takes.
bool TurnFour(Quat* rotation, const Vec3* direction, float cosHalfMax, float sinHalfMax) {
  const __m128 fx = _mm_setr_ps(direction[0].x, direction[1].x, direction[2].x, direction[3].x);
  const __m128 fy = _mm_setr_ps(direction[0].y, direction[1].y, direction[2].y, direction[3].y);
  const __m128 fz = _mm_setr_ps(direction[0].z, direction[1].z, direction[2].z, direction[3].z);
  const __m128 zero = _mm_setzero_ps();
  const __m128 one = _mm_set1_ps(1.0f);
  const __m128 half = _mm_set1_ps(0.5f);
  const __m128 signBit = _mm_set1_ps(-0.0f);
  const __m128 xx = _mm_mul_ps(fx, fx);
  const __m128 zz = _mm_mul_ps(fz, fz);
  const __m128 moving = _mm_cmpgt_ps(_mm_add_ps(_mm_add_ps(xx, _mm_mul_ps(fy, fy)), zz), zero);
  const __m128 flat = _mm_add_ps(xx, zz);
  if (_mm_movemask_ps(_mm_and_ps(moving, _mm_cmplt_ps(flat, _mm_set1_ps(1e-10f))))) return false;
  const auto select = [](__m128 mask, __m128 yes, __m128 no) {
    return _mm_or_ps(_mm_and_ps(mask, yes), _mm_andnot_ps(mask, no));
  };
  const auto copySign = [&](__m128 magnitude, __m128 sign) {
    return _mm_or_ps(_mm_andnot_ps(signBit, magnitude), _mm_and_ps(signBit, sign));
  };

  // LookAlong, level and not facing back: the half-way turn.
  const __m128 w = _mm_add_ps(one, fz);
  const __m128 inv = _mm_div_ps(one, _mm_sqrt_ps(_mm_add_ps(_mm_mul_ps(w, w), xx)));
  // Yaw from half-angle cosines, then pitch.
  const __m128 h = _mm_sqrt_ps(flat);
  const __m128 cosYaw = _mm_max_ps(_mm_set1_ps(-1.0f), _mm_min_ps(one, _mm_div_ps(fz, h)));
  const __m128 cy = _mm_sqrt_ps(_mm_mul_ps(_mm_add_ps(one, cosYaw), half));
  const __m128 sy = copySign(_mm_sqrt_ps(_mm_mul_ps(_mm_sub_ps(one, cosYaw), half)), fx);
  const __m128 cosPitch = _mm_min_ps(one, h);
  const __m128 cx = _mm_sqrt_ps(_mm_mul_ps(_mm_add_ps(one, cosPitch), half));
  const __m128 sx =
      copySign(_mm_sqrt_ps(_mm_mul_ps(_mm_sub_ps(one, cosPitch), half)), _mm_xor_ps(fy, signBit));
  const __m128 level = _mm_cmpeq_ps(fy, zero);
  const __m128 halfWay = _mm_and_ps(level, _mm_cmpgt_ps(fz, _mm_set1_ps(-0.99f)));
  // The look rotation, (w, x, y, z).
  const __m128 tw = select(halfWay, _mm_mul_ps(w, inv), select(level, cy, _mm_mul_ps(cy, cx)));
  const __m128 tx = select(level, zero, _mm_mul_ps(cy, sx));
  const __m128 ty = select(halfWay, _mm_mul_ps(fx, inv), select(level, sy, _mm_mul_ps(cx, sy)));
  const __m128 tz = select(level, zero, _mm_mul_ps(_mm_xor_ps(sy, signBit), sx));

  // TurnTowards. Quaternions are stored x, y, z, w.
  __m128 qx = _mm_loadu_ps(&rotation[0].x);
  __m128 qy = _mm_loadu_ps(&rotation[1].x);
  __m128 qz = _mm_loadu_ps(&rotation[2].x);
  __m128 qw = _mm_loadu_ps(&rotation[3].x);
  _MM_TRANSPOSE4_PS(qx, qy, qz, qw);
  const __m128 rawDot = _mm_add_ps(_mm_add_ps(_mm_mul_ps(qw, tw), _mm_mul_ps(qx, tx)),
                                   _mm_add_ps(_mm_mul_ps(qy, ty), _mm_mul_ps(qz, tz)));
  const __m128 flip = _mm_and_ps(_mm_cmplt_ps(rawDot, zero), signBit);
  const __m128 dot = _mm_min_ps(one, _mm_xor_ps(rawDot, flip));
  const __m128 snap = _mm_or_ps(_mm_cmpgt_ps(dot, _mm_set1_ps(1.0f - 1e-6f)),
                                _mm_cmpge_ps(dot, _mm_set1_ps(cosHalfMax)));
  const __m128 cosH = _mm_set1_ps(cosHalfMax);
  const __m128 sinH = _mm_set1_ps(sinHalfMax);
  const __m128 sinTheta = _mm_sqrt_ps(_mm_sub_ps(one, _mm_mul_ps(dot, dot)));
  const __m128 keep =
      _mm_div_ps(_mm_sub_ps(_mm_mul_ps(sinTheta, cosH), _mm_mul_ps(dot, sinH)), sinTheta);
  const __m128 take = _mm_div_ps(sinH, sinTheta);
  const __m128 rw = _mm_add_ps(_mm_mul_ps(qw, keep), _mm_mul_ps(_mm_xor_ps(tw, flip), take));
  const __m128 rx = _mm_add_ps(_mm_mul_ps(qx, keep), _mm_mul_ps(_mm_xor_ps(tx, flip), take));
  const __m128 ry = _mm_add_ps(_mm_mul_ps(qy, keep), _mm_mul_ps(_mm_xor_ps(ty, flip), take));
  const __m128 rz = _mm_add_ps(_mm_mul_ps(qz, keep), _mm_mul_ps(_mm_xor_ps(tz, flip), take));
  // glm::normalize, with its identity for a quaternion of no length.
  const __m128 length = _mm_sqrt_ps(_mm_add_ps(_mm_add_ps(_mm_mul_ps(rw, rw), _mm_mul_ps(rx, rx)),
                                               _mm_add_ps(_mm_mul_ps(ry, ry), _mm_mul_ps(rz, rz))));
  const __m128 none = _mm_cmple_ps(length, zero);
  const __m128 oneOver = _mm_div_ps(one, length);
  const __m128 nw = select(none, one, _mm_mul_ps(rw, oneOver));
  const __m128 nx = select(none, zero, _mm_mul_ps(rx, oneOver));
  const __m128 ny = select(none, zero, _mm_mul_ps(ry, oneOver));
  const __m128 nz = select(none, zero, _mm_mul_ps(rz, oneOver));

  // Snapped: the look rotation itself; not moving: as it was.
  __m128 ox = select(moving, select(snap, tx, nx), qx);
  __m128 oy = select(moving, select(snap, ty, ny), qy);
  __m128 oz = select(moving, select(snap, tz, nz), qz);
  __m128 ow = select(moving, select(snap, tw, nw), qw);
  _MM_TRANSPOSE4_PS(ox, oy, oz, ow);
  _mm_storeu_ps(&rotation[0].x, ox);
  _mm_storeu_ps(&rotation[1].x, oy);
  _mm_storeu_ps(&rotation[2].x, oz);
  _mm_storeu_ps(&rotation[3].x, ow);
  return true;
}
#endif

}  // namespace

Quat RotateTowards(const Quat& from, const Quat& to, float maxDegrees) {
  const float half = maxDegrees * 0.5f * engine::kDeg2Rad;
  return RotateTowards(from, to, std::cos(half), std::sin(half));
}

Quat RotateTowards(const Quat& from, const Quat& to, float cosHalfMax, float sinHalfMax) {
  return TurnTowards(from, to, cosHalfMax, sinHalfMax);
}

void RunningCrowd::Arrays::Resize(size_t n) {
  position.resize(n);
  rotation.resize(n, engine::QuatIdentity());
  speed.resize(n);
  bonus.resize(n);
  path.resize(n);
  pathCount.resize(n);
  pathIndex.resize(n);
  arrivedDistance.resize(n);
  velocity.resize(n);
  direction.resize(n);
  pathDirection.resize(n);
  moved.resize(n);
  finished.resize(n);
}

RunningCrowd::RunningCrowd(uint64_t seed) : _random(seed) {}

void RunningCrowd::Step(float deltaTime) {
  CalculateVelocities();
  if (_separation == Separation::Grid)
    SeparateGrid(deltaTime);
  else
    SeparatePairwise(deltaTime);
  ApplyVelocities(deltaTime);
  CheckArrivals();
}

void RunningCrowd::CalculateVelocities() {
  Arrays& a = _arrays;
  const size_t n = a.Size();
  for (size_t k = 0; k < n; ++k) {
    const int32_t count = a.pathCount[k];
    if (count <= 0) {
      // Nothing to run: the visitor stands, though it still takes part in the crowding.
      a.direction[k] = Vec3(0, 0, 0);
      a.pathDirection[k] = Vec3(0, 0, 0);
      a.velocity[k] = a.bonus[k];
      continue;
    }
    const int32_t index = std::clamp(a.pathIndex[k], 0, count - 1);
    const Vec3& point = a.path[k][index];
    a.direction[k] = NormalizedOrZero(point - a.position[k]);
    a.pathDirection[k] = index > 0 ? point - a.path[k][index - 1] : a.direction[k];
    a.velocity[k] = a.direction[k] * a.speed[k] + a.bonus[k];
  }
}

void RunningCrowd::HandleCollision(size_t i, size_t j, float deltaTime) {
  Arrays& a = _arrays;
  PushApart(a.velocity[i], a.position[i], a.position[j] + a.velocity[j] * deltaTime, deltaTime,
            _random);
}

void RunningCrowd::SeparatePairwise(float deltaTime) {
  Arrays& a = _arrays;
  const size_t n = a.Size();
  uint64_t visited = 0;
  for (size_t i = 0; i + 1 < n; ++i) {
    Vec3 velocity = a.velocity[i];
    const Vec3 position = a.position[i];
    for (size_t j = i + 1; j < n; ++j)
      PushApart(velocity, position, a.position[j] + a.velocity[j] * deltaTime, deltaTime, _random);
    a.velocity[i] = velocity;
    visited += n - 1 - i;
  }
  _pairsVisited = visited;
}

// Why the grid gives the very same velocities as the pairwise pass:
// - In row i (the pairs (i, j), j ascending) only list[i]'s velocity changes. List[j]'s
//   velocity changes only in its own, later row, so every j is still where pass 1 put it:
//   the grid can be built once, from the predictions at the start of the pass.
// - List[i]'s own prediction moves with each push of its row. Its neighbours are looked up
//   within the push distance plus a margin around where it was predicted at the look-up;
//   once the pushes have carried it further than the margin, the rest of its row is looked
//   up again around where it is now. No pair that can push is ever left out.
// - A visitor whose prediction is not a finite point (a broken speed or position) pushes
//   nobody and is pushed by nobody under the rule, so it is left out of the grid.
// - The candidates are visited in ascending j, through the same PushApart, so the pushes are
//   summed in the same order and the tie-breaker is drawn in the same order.
void RunningCrowd::SeparateGrid(float deltaTime) {
  BuildGrid(deltaTime);
  BuildPairRows();
  const size_t n = _arrays.Size();
  uint64_t visited = 0;
#if defined(__SSE2__)
  if (_grid.hasRows) {
    visited = SeparateRowsInLanes(deltaTime);
    _pairsVisited = visited;
    return;
  }
#endif
  for (size_t i = 0; i + 1 < n; ++i) visited += SeparateRow(i, deltaTime);
  _pairsVisited = visited;
}

size_t RunningCrowd::SeparateRow(size_t i, float deltaTime) {
  Arrays& a = _arrays;
  Grid& g = _grid;
  if (g.bucketOf[i] == kNoBucket) return 0;
  const Vec3 velocity = a.velocity[i];
  const Vec3 around = a.position[i] + velocity * deltaTime;
  if (g.hasRows) {
    const uint32_t* list = g.rowPairs.data() + g.rowStart[i];
    return ContinueRow(i, velocity, around, list, g.rowStart[i + 1] - g.rowStart[i], 0, deltaTime);
  }
  GatherCandidates(around, i);
  return ContinueRow(i, velocity, around, g.candidates.data(), g.candidateCount, 0, deltaTime);
}

size_t RunningCrowd::ContinueRow(size_t i, Vec3 velocity, Vec3 around, const uint32_t* list,
                                 size_t count, size_t c, float deltaTime) {
  Arrays& a = _arrays;
  Grid& g = _grid;
  const float marginSqr = kDriftMargin * kDriftMargin;
  const Vec3 position = a.position[i];
  size_t visited = 0;
  while (c < count) {
    const size_t j = list[c++];
    // j's velocity is still the one of pass 1, so its prediction is the grid's.
    const PaddedPoint& p = g.predicted[j];
    PushApart(velocity, position, Vec3(p.x, p.y, p.z), deltaTime, _random);
    ++visited;
    if (c == count) break;
    const Vec3 now = position + velocity * deltaTime;
    if (SqrMagnitude(now - around) > marginSqr) {
      around = now;
      GatherCandidates(around, j);
      list = g.candidates.data();
      count = g.candidateCount;
      c = 0;
    }
  }
  a.velocity[i] = velocity;
  return visited;
}

#if defined(__SSE2__)
// Rows of the same length share the lanes, so that no lane idles while the others finish a
// longer row; which rows go together changes nothing, since rows do not depend on one another.
// The rows that left the lanes are finished last, in list order.
size_t RunningCrowd::SeparateRowsInLanes(float deltaTime) {
  Grid& g = _grid;
  const size_t n = _arrays.Size();
  constexpr uint32_t kLengths = 32;  // longer rows share the last group
  uint32_t groupStart[kLengths + 2] = {};
  g.rowOrder.resize(n);
  for (size_t i = 0; i + 1 < n; ++i) {
    const uint32_t length =
        g.bucketOf[i] == kNoBucket ? 0 : std::min(g.rowStart[i + 1] - g.rowStart[i], kLengths);
    ++groupStart[length + 1];
  }
  // Rows with nothing to push are left out.
  groupStart[1] = 0;
  for (uint32_t l = 1; l <= kLengths; ++l) groupStart[l + 1] += groupStart[l];
  for (size_t i = 0; i + 1 < n; ++i) {
    const uint32_t length =
        g.bucketOf[i] == kNoBucket ? 0 : std::min(g.rowStart[i + 1] - g.rowStart[i], kLengths);
    if (length > 0) g.rowOrder[groupStart[length]++] = static_cast<uint32_t>(i);
  }
  const size_t rows = groupStart[kLengths];
  _deferred.clear();
  size_t visited = 0;
  for (size_t r = 0; r < rows; r += 4)
    visited += SeparateFourRows(g.rowOrder.data() + r, std::min<size_t>(4, rows - r), deltaTime);
  std::sort(_deferred.begin(), _deferred.end(),
            [](const DeferredRow& x, const DeferredRow& y) { return x.row < y.row; });
  Arrays& a = _arrays;
  for (const DeferredRow& d : _deferred) {
    const size_t i = d.row;
    if (d.drifted) {
      const Vec3 around = a.position[i] + d.velocity * deltaTime;
      GatherCandidates(around, d.at);
      visited +=
          ContinueRow(i, d.velocity, around, g.candidates.data(), g.candidateCount, 0, deltaTime);
    } else {
      const Vec3 around = a.position[i] + a.velocity[i] * deltaTime;
      visited += ContinueRow(i, d.velocity, around, g.rowPairs.data() + g.rowStart[i],
                             g.rowStart[i + 1] - g.rowStart[i], d.at, deltaTime);
    }
  }
  return visited;
}

// Four rows side by side, one in each lane of SSE registers. SSE rounds every operation as
// the plain floats of PushApart do, and each lane does PushApart's operations in PushApart's
// order, so the bits are the same. The gain is not only the width: a row is one long chain
// (each push needs the velocity the last one left), and four chains at once keep the
// processor busy while a square root or a division of one is under way. Whether a neighbour
// is close is a coin toss, so every push is worked out and then kept or not, rather than
// branched on.
//
// A row that meets what the lanes do not do (a pair on the same spot, which draws from the
// tie-breaker, or drifting off its look-up) leaves the lanes there, and is finished by
// ContinueRow after all the rows, in list order, so the draws are made in the pairwise order.
//
// Heights never change in a push (the push is level), so only x and z are pushed.
size_t RunningCrowd::SeparateFourRows(const uint32_t* rows, size_t lanes, float deltaTime) {
  Arrays& a = _arrays;
  Grid& g = _grid;
  static const uint32_t kNoPair = 0;
  const uint32_t* list[4];
  uint32_t last[4];
  alignas(16) int32_t counts[4];
  alignas(16) float px[4], py[4], pz[4], vx[4], vy[4], vz[4];
  int32_t longest = 0;
  for (size_t l = 0; l < 4; ++l) {
    // A missing lane runs the first row again, and keeps nothing of it.
    const size_t i = rows[l < lanes ? l : 0];
    const uint32_t start = g.rowStart[i];
    counts[l] = l < lanes ? static_cast<int32_t>(g.rowStart[i + 1] - start) : 0;
    list[l] = counts[l] > 0 ? g.rowPairs.data() + start : &kNoPair;
    last[l] = counts[l] > 0 ? static_cast<uint32_t>(counts[l] - 1) : 0;
    longest = std::max(longest, counts[l]);
    px[l] = a.position[i].x;
    py[l] = a.position[i].y;
    pz[l] = a.position[i].z;
    vx[l] = a.velocity[i].x;
    vy[l] = a.velocity[i].y;
    vz[l] = a.velocity[i].z;
  }
  if (longest == 0) return 0;
  const __m128 step = _mm_set1_ps(deltaTime);
  const __m128 pushDistanceSqr = _mm_set1_ps(kPushDistanceSqr);
  const __m128 shortest = _mm_set1_ps(1e-5f);
  const __m128 one = _mm_set1_ps(1.0f);
  const __m128 pushSpeed = _mm_set1_ps(kPushSpeed);
  const __m128 marginSqr = _mm_set1_ps(kDriftMargin * kDriftMargin);
  const __m128 posX = _mm_load_ps(px), posY = _mm_load_ps(py), posZ = _mm_load_ps(pz);
  __m128 velX = _mm_load_ps(vx);
  const __m128 velY = _mm_load_ps(vy);
  __m128 velZ = _mm_load_ps(vz);
  // The prediction a row's neighbours were looked up around; it never moves in the lanes.
  const __m128 aroundX = _mm_add_ps(posX, _mm_mul_ps(velX, step));
  const __m128 aroundZ = _mm_add_ps(posZ, _mm_mul_ps(velZ, step));
  const __m128i countVec = _mm_load_si128(reinterpret_cast<const __m128i*>(counts));

  // Lanes that left: why, and where their row stands.
  int left = 0;
  bool drifted[4] = {};
  uint32_t leftAt[4] = {};
  alignas(16) float leftX[4], leftZ[4];
  size_t visited = 0;
  const PaddedPoint* predicted = g.predicted.data();
  for (int32_t c = 0; c < longest; ++c) {
    const __m128i cVec = _mm_set1_epi32(c);
    const int running = _mm_movemask_ps(_mm_castsi128_ps(_mm_cmpgt_epi32(countVec, cVec))) & ~left;
    if (running == 0) break;
    const auto at = [&](size_t l) { return list[l][std::min(static_cast<uint32_t>(c), last[l])]; };
    __m128 jx = _mm_load_ps(&predicted[at(0)].x);
    __m128 jy = _mm_load_ps(&predicted[at(1)].x);
    __m128 jz = _mm_load_ps(&predicted[at(2)].x);
    __m128 jw = _mm_load_ps(&predicted[at(3)].x);
    _MM_TRANSPOSE4_PS(jx, jy, jz, jw);
    const __m128 dx = _mm_sub_ps(jx, _mm_add_ps(posX, _mm_mul_ps(velX, step)));
    const __m128 dy = _mm_sub_ps(jy, _mm_add_ps(posY, _mm_mul_ps(velY, step)));
    const __m128 dz = _mm_sub_ps(jz, _mm_add_ps(posZ, _mm_mul_ps(velZ, step)));
    const __m128 xx = _mm_mul_ps(dx, dx);
    const __m128 zz = _mm_mul_ps(dz, dz);
    const __m128 sqr = _mm_add_ps(_mm_add_ps(xx, _mm_mul_ps(dy, dy)), zz);
    int pushing = running;
    if (const int same = _mm_movemask_ps(_mm_cmpeq_ps(sqr, _mm_setzero_ps())) & running)
        [[unlikely]] {
      _mm_store_ps(leftX, velX);
      _mm_store_ps(leftZ, velZ);
      for (size_t l = 0; l < 4; ++l)
        if (same & (1 << l)) {
          vx[l] = leftX[l];
          vz[l] = leftZ[l];
          leftAt[l] = static_cast<uint32_t>(c);
        }
      left |= same;
      pushing &= ~same;
    }
    const __m128 pushMask = _mm_castsi128_ps(_mm_setr_epi32(
        -(pushing & 1), -((pushing >> 1) & 1), -((pushing >> 2) & 1), -((pushing >> 3) & 1)));
    const __m128 close = _mm_and_ps(_mm_cmplt_ps(sqr, pushDistanceSqr), pushMask);
    // NormalizedOrZero of d made level: with y zero its square adds nothing.
    const __m128 m = _mm_sqrt_ps(_mm_add_ps(xx, zz));
    const __m128 longEnough = _mm_cmpgt_ps(m, shortest);
    const __m128 inverse = _mm_div_ps(one, m);
    const __m128 nx = _mm_and_ps(_mm_mul_ps(dx, inverse), longEnough);
    const __m128 nz = _mm_and_ps(_mm_mul_ps(dz, inverse), longEnough);
    const __m128 pushedX = _mm_sub_ps(velX, _mm_mul_ps(nx, pushSpeed));
    const __m128 pushedZ = _mm_sub_ps(velZ, _mm_mul_ps(nz, pushSpeed));
    velX = _mm_or_ps(_mm_and_ps(close, pushedX), _mm_andnot_ps(close, velX));
    velZ = _mm_or_ps(_mm_and_ps(close, pushedZ), _mm_andnot_ps(close, velZ));
    visited += static_cast<size_t>(
        ((pushing & 1) + ((pushing >> 1) & 1) + ((pushing >> 2) & 1) + ((pushing >> 3) & 1)));

    // Drifted off the look-up with more of the row to go.
    const int more =
        pushing &
        _mm_movemask_ps(_mm_castsi128_ps(_mm_cmpgt_epi32(countVec, _mm_set1_epi32(c + 1))));
    // The height of the prediction is where it was looked up: its square adds nothing.
    const __m128 ex = _mm_sub_ps(_mm_add_ps(posX, _mm_mul_ps(velX, step)), aroundX);
    const __m128 ez = _mm_sub_ps(_mm_add_ps(posZ, _mm_mul_ps(velZ, step)), aroundZ);
    const __m128 drift = _mm_add_ps(_mm_mul_ps(ex, ex), _mm_mul_ps(ez, ez));
    if (const int off = _mm_movemask_ps(_mm_cmpgt_ps(drift, marginSqr)) & more) [[unlikely]] {
      _mm_store_ps(leftX, velX);
      _mm_store_ps(leftZ, velZ);
      for (size_t l = 0; l < 4; ++l)
        if (off & (1 << l)) {
          vx[l] = leftX[l];
          vz[l] = leftZ[l];
          leftAt[l] = list[l][c];
          drifted[l] = true;
        }
      left |= off;
    }
  }
  alignas(16) float doneX[4], doneZ[4];
  _mm_store_ps(doneX, velX);
  _mm_store_ps(doneZ, velZ);
  for (size_t l = 0; l < lanes; ++l) {
    const size_t i = rows[l];
    if (!(left & (1 << l)))
      a.velocity[i] = Vec3(doneX[l], vy[l], doneZ[l]);
    else
      _deferred.push_back(
          {static_cast<uint32_t>(i), leftAt[l], drifted[l], Vec3(vx[l], vy[l], vz[l])});
  }
  return visited;
}
#endif

void RunningCrowd::BuildGrid(float deltaTime) {
  Arrays& a = _arrays;
  Grid& g = _grid;
  const size_t n = a.Size();
  g.bucketOf.resize(n);
  g.entries.resize(n);
  g.predicted.resize(n);

  float minX = 0, maxX = 0, minZ = 0, maxZ = 0, extent = 0;
  bool any = false;
  for (size_t k = 0; k < n; ++k) {
    const Vec3 p = a.position[k] + a.velocity[k] * deltaTime;
    g.predicted[k] = {p.x, p.y, p.z, 0};
    GridEntry& e = g.entries[k];
    e.predicted = p;
    e.index = static_cast<uint32_t>(k);
    if (!IsFinite(p)) {
      g.bucketOf[k] = kNoBucket;
      continue;
    }
    g.bucketOf[k] = 0;
    if (!any) {
      minX = maxX = p.x;
      minZ = maxZ = p.z;
      any = true;
    }
    minX = std::min(minX, p.x);
    maxX = std::max(maxX, p.x);
    minZ = std::min(minZ, p.z);
    maxZ = std::max(maxZ, p.z);
    extent = std::max({extent, std::fabs(p.x), std::fabs(p.z)});
  }
  // Float rounding grows with the size of the coordinates; the look-up's reach grows with it,
  // so that no close pair is ever lost to a rounding error far from the origin.
  const float slack = 0.01f + extent * 1e-5f;
  g.cellSize = std::sqrt(kPushDistanceSqr) + kDriftMargin + slack;
  g.reachSqr = g.cellSize * g.cellSize;

  const double columns = std::floor((static_cast<double>(maxX) - minX) / g.cellSize) + 1;
  const double rows = std::floor((static_cast<double>(maxZ) - minZ) / g.cellSize) + 1;
  g.dense = columns * rows <= 4.0 * static_cast<double>(n) + 64.0;
  uint32_t buckets = 16;
  if (g.dense) {
    g.originX = minX;
    g.originZ = minZ;
    g.columns = static_cast<int32_t>(columns);
    g.rows = static_cast<int32_t>(rows);
    buckets = static_cast<uint32_t>(g.columns * g.rows);
  } else {
    while (buckets < 2 * n) buckets <<= 1;
    g.mask = buckets - 1;
  }
  g.bucketStart.assign(buckets + 1, 0);

  // Cells are columns on the floor plane: the test is in 3D, and a horizontal distance is
  // never longer than the full one, so a column never misses a close pair.
  for (size_t k = 0; k < n; ++k) {
    if (g.bucketOf[k] == kNoBucket) continue;
    GridEntry& e = g.entries[k];
    if (g.dense) {
      e.cellX = std::min(CellOf(e.predicted.x - g.originX, g.cellSize), g.columns - 1);
      e.cellZ = std::min(CellOf(e.predicted.z - g.originZ, g.cellSize), g.rows - 1);
      g.bucketOf[k] = static_cast<uint32_t>(e.cellZ * g.columns + e.cellX);
    } else {
      e.cellX = CellOf(e.predicted.x, g.cellSize);
      e.cellZ = CellOf(e.predicted.z, g.cellSize);
      g.bucketOf[k] = HashCell(e.cellX, e.cellZ) & g.mask;
    }
    ++g.bucketStart[g.bucketOf[k] + 1];
  }
  for (uint32_t b = 0; b < buckets; ++b) g.bucketStart[b + 1] += g.bucketStart[b];
  // A counting sort that keeps ascending list order inside every bucket.
  std::vector<GridEntry>& sorted = _gridScratch;
  sorted.resize(g.bucketStart[buckets]);
  g.candidates.assign(g.bucketStart.begin(), g.bucketStart.end() - 1);
  for (size_t k = 0; k < n; ++k)
    if (g.bucketOf[k] != kNoBucket) sorted[g.candidates[g.bucketOf[k]]++] = g.entries[k];
  g.entries.swap(sorted);
  // Room for every visitor: a look-up writes before it decides.
  g.candidates.resize(n);
  g.candidateCount = 0;
}

// Every pair of neighbouring cells is met once: a cell with itself and its east neighbour
// (one run of entries), and with the three cells of the next row (another run). A pair
// within reach goes to the row of the one earlier in the list.
void RunningCrowd::BuildPairRows() {
  Grid& g = _grid;
  const size_t n = _arrays.Size();
  g.hasRows = false;
  if (!g.dense) return;
  // Past this many pairs the crowd is one heap; looking rows up one by one keeps the memory
  // to the number of visitors.
  const size_t budget = 64 * n + 1024;
  g.pairs.resize(budget);
  uint64_t* out = g.pairs.data();
  size_t count = 0;
  const GridEntry* entries = g.entries.data();
  const uint32_t* start = g.bucketStart.data();
  const size_t columns = static_cast<size_t>(g.columns);
  const size_t rows = static_cast<size_t>(g.rows);
  const float reachSqr = g.reachSqr;
  for (size_t z = 0; z < rows; ++z) {
    for (size_t x = 0; x < columns; ++x) {
      const size_t cell = z * columns + x;
      const uint32_t s0 = start[cell];
      const uint32_t s1 = start[cell + 1];
      if (s0 == s1) continue;
      const uint32_t eastEnd = x + 1 < columns ? start[cell + 2] : s1;
      uint32_t n0 = 0, n1 = 0;
      if (z + 1 < rows) {
        const size_t row = (z + 1) * columns;
        n0 = start[row + (x > 0 ? x - 1 : 0)];
        n1 = start[row + std::min(x + 1, columns - 1) + 1];
      }
      const size_t most = static_cast<size_t>(s1 - s0) * ((eastEnd - s0) + (n1 - n0));
      if (count + most > budget) return;
      for (uint32_t ea = s0; ea < s1; ++ea) {
        const GridEntry& pa = entries[ea];
        const auto test = [&](uint32_t eb) {
          const GridEntry& pb = entries[eb];
          const float dx = pb.predicted.x - pa.predicted.x;
          const float dz = pb.predicted.z - pa.predicted.z;
          // The earlier of the two without a branch: which one it is, is a coin toss.
          const uint32_t earlier = 0u - static_cast<uint32_t>(pa.index < pb.index);
          const uint32_t lo = (pa.index & earlier) | (pb.index & ~earlier);
          const uint32_t hi = pa.index ^ pb.index ^ lo;
          out[count] = (static_cast<uint64_t>(lo) << 32) | hi;
          count += dx * dx + dz * dz < reachSqr ? 1 : 0;
        };
        for (uint32_t eb = ea + 1; eb < eastEnd; ++eb) test(eb);
        for (uint32_t eb = n0; eb < n1; ++eb) test(eb);
      }
    }
  }
  // Rows in ascending order by two counting sorts: on the later visitor, then, keeping that
  // order, on the earlier one.
  std::vector<uint64_t>& byLater = g.pairsByLater;
  byLater.resize(count);
  g.rowStart.assign(n + 1, 0);
  for (size_t p = 0; p < count; ++p) ++g.rowStart[(out[p] & 0xffffffffu) + 1];
  for (size_t k = 0; k < n; ++k) g.rowStart[k + 1] += g.rowStart[k];
  for (size_t p = 0; p < count; ++p) byLater[g.rowStart[out[p] & 0xffffffffu]++] = out[p];
  g.rowStart.assign(n + 1, 0);
  for (size_t p = 0; p < count; ++p) ++g.rowStart[(byLater[p] >> 32) + 1];
  for (size_t k = 0; k < n; ++k) g.rowStart[k + 1] += g.rowStart[k];
  g.rowPairs.resize(count);
  g.candidates.assign(g.rowStart.begin(), g.rowStart.end() - 1);
  for (size_t p = 0; p < count; ++p)
    g.rowPairs[g.candidates[byLater[p] >> 32]++] = static_cast<uint32_t>(byLater[p]);
  g.candidates.resize(n);
  g.hasRows = true;
}

// Which neighbours are near is as good as random, and a wrong guess of the branch costs more
// than the test: candidates are written first and kept or not without branching.
void RunningCrowd::GatherCandidates(const Vec3& around, size_t after) {
  Grid& g = _grid;
  uint32_t* out = g.candidates.data();
  size_t count = 0;
  const auto scan = [&](const GridEntry* e, const GridEntry* end, bool anyCell, int32_t x,
                        int32_t z) {
    for (; e != end; ++e) {
      const float ddx = e->predicted.x - around.x;
      const float ddz = e->predicted.z - around.z;
      const bool take = (e->index > after) & (ddx * ddx + ddz * ddz < g.reachSqr) &
                        (anyCell | ((e->cellX == x) & (e->cellZ == z)));
      out[count] = e->index;
      count += take ? 1 : 0;
    }
  };
  if (g.dense) {
    const int32_t cx = CellOf(around.x - g.originX, g.cellSize);
    const int32_t cz = CellOf(around.z - g.originZ, g.cellSize);
    const int32_t x0 = std::max(cx - 1, 0);
    const int32_t x1 = std::min(cx + 1, g.columns - 1);
    for (int32_t z = std::max(cz - 1, 0); z <= std::min(cz + 1, g.rows - 1) && x0 <= x1; ++z) {
      // Three cells side by side are one run.
      const size_t row = static_cast<size_t>(z) * static_cast<size_t>(g.columns);
      scan(g.entries.data() + g.bucketStart[row + static_cast<size_t>(x0)],
           g.entries.data() + g.bucketStart[row + static_cast<size_t>(x1) + 1], true, 0, 0);
    }
  } else {
    const int32_t cx = CellOf(around.x, g.cellSize);
    const int32_t cz = CellOf(around.z, g.cellSize);
    for (int32_t dz = -1; dz <= 1; ++dz)
      for (int32_t dx = -1; dx <= 1; ++dx) {
        // A bucket may hold other cells too (and be reached from two of the nine cells):
        // only the visitors of the asked cell are taken, so nobody is taken twice.
        const uint32_t b = HashCell(cx + dx, cz + dz) & g.mask;
        scan(g.entries.data() + g.bucketStart[b], g.entries.data() + g.bucketStart[b + 1], false,
             cx + dx, cz + dz);
      }
  }
  g.candidateCount = count;
  // Few enough for an insertion sort, which the row then walks in list order.
  for (size_t k = 1; k < count; ++k) {
    const uint32_t v = out[k];
    size_t m = k;
    for (; m > 0 && out[m - 1] > v; --m) out[m] = out[m - 1];
    out[m] = v;
  }
}

void RunningCrowd::ApplyVelocities(float deltaTime) {
  Arrays& a = _arrays;
  const size_t n = a.Size();
  const float maxDegrees = deltaTime * kTurnDegreesPerSecond;
  const float cosHalfMax = std::cos(maxDegrees * 0.5f * engine::kDeg2Rad);
  const float sinHalfMax = std::sin(maxDegrees * 0.5f * engine::kDeg2Rad);
  for (size_t k = 0; k < n; ++k) {
    const Vec3 delta = a.velocity[k] * deltaTime;
    a.position[k] += delta;
    a.moved[k] = std::sqrt(SqrMagnitude(delta));
  }
  size_t k = 0;
#if defined(__SSE2__)
  for (; k + 4 <= n; k += 4)
    if (!TurnFour(a.rotation.data() + k, a.direction.data() + k, cosHalfMax, sinHalfMax))
      for (size_t m = k; m < k + 4; ++m)
        TurnOne(a.rotation[m], a.direction[m], cosHalfMax, sinHalfMax);
#endif
  for (; k < n; ++k) TurnOne(a.rotation[k], a.direction[k], cosHalfMax, sinHalfMax);
}

void RunningCrowd::CheckArrivals() {
  Arrays& a = _arrays;
  const size_t n = a.Size();
  for (size_t k = 0; k < n; ++k) {
    a.finished[k] = 0;
    const int32_t count = a.pathCount[k];
    if (count <= 0) continue;
    const int32_t index = std::clamp(a.pathIndex[k], 0, count - 1);
    const Vec3& point = a.path[k][index];
    const bool passed = glm::dot(a.pathDirection[k], a.direction[k]) < 0;
    const bool close =
        SqrMagnitude(point - a.position[k]) < a.arrivedDistance[k] * a.arrivedDistance[k];
    if (!passed && !close) continue;
    a.pathIndex[k] = index + 1;
    if (a.pathIndex[k] >= count) a.finished[k] = 1;
  }
}

}  // namespace dusk
