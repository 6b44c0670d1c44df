#pragma once
// The arithmetic of one physics step of running, over plain arrays with one entry per running
// visitor in the order of the running list. The running system copies its visitors in, steps
// and copies the results out; benchmarks and tests fill the arrays directly, so what they
// measure is the code the game runs.
//
// A step is four passes, each in list order:
//   1. velocities: towards the point each visitor heads for, plus its walkway push;
//   2. separation: for every pair i < j of list positions closer than about 2.24 units once
//      both have moved, i gives way to j by 2 units per second; visitors on exactly the same
//      spot are told apart by the seeded generator;
//   3. moving and turning (at most 180 degrees per second, towards the point);
//   4. arrival at the point, by distance or by having passed it.
//
// Separation can compare every pair (the rule as stated) or only the pairs a uniform grid
// says can be close. The grid gives the same velocities, summed in the same order: see
// SeparateGrid.
#include <cmath>
#include <cstdint>
#include <vector>

#include "engine/core/math.h"
#include "engine/core/random.h"

namespace dusk {

class RunningCrowd {
 public:
  // Visitors closer than this (squared, after moving) push each other.
  static constexpr float kPushDistanceSqr = 5.0f;
  // How fast the one in front gives way, units per second per close follower.
  static constexpr float kPushSpeed = 2.0f;
  static constexpr float kTurnDegreesPerSecond = 180.0f;

  enum class Separation { Grid, Pairwise };

  // One entry per running visitor. Inputs are set before Step; outputs are valid after it.
  // Positions, rotations and path indices are both.
  struct Arrays {
    std::vector<engine::Vec3> position;
    std::vector<engine::Quat> rotation;
    std::vector<float> speed;               // running speed with every multiplier applied
    std::vector<engine::Vec3> bonus;        // walkway push after this step's fading
    std::vector<const engine::Vec3*> path;  // the points being run; not owned
    std::vector<int32_t> pathCount;
    std::vector<int32_t> pathIndex;  // the point being headed for
    std::vector<float> arrivedDistance;

    std::vector<engine::Vec3> velocity;
    std::vector<engine::Vec3> direction;
    std::vector<engine::Vec3> pathDirection;
    std::vector<float> moved;       // length of this step's movement
    std::vector<uint8_t> finished;  // the last point was reached in this step

    size_t Size() const { return position.size(); }
    void Resize(size_t n);
  };

  explicit RunningCrowd(uint64_t seed);

  Arrays& Data() { return _arrays; }
  const Arrays& Data() const { return _arrays; }

  void SetSeparation(Separation separation) { _separation = separation; }
  Separation GetSeparation() const { return _separation; }

  // Restarts the tie-breaker, so a replay draws the same numbers.
  void Reseed(uint64_t seed) { _random.Seed(seed); }
  engine::RandomGenerator& Random() { return _random; }

  // All four passes.
  void Step(float deltaTime);

  // The passes one by one.
  void CalculateVelocities();
  void SeparatePairwise(float deltaTime);
  // Visits only the pairs that can be close, in the order SeparatePairwise visits them.
  void SeparateGrid(float deltaTime);
  void ApplyVelocities(float deltaTime);
  void CheckArrivals();

  // The nudge of one pair: list position i gives way to j. Shared by both separations so
  // that they round alike.
  void HandleCollision(size_t i, size_t j, float deltaTime);

  // Pairs compared by the last separation, for benchmarks.
  uint64_t PairsVisited() const { return _pairsVisited; }

 private:
  // One visitor in the grid: where it will be after this step, its cell and its place in
  // the list, kept together so a cell is read in one sweep.
  struct GridEntry {
    engine::Vec3 predicted;
    uint32_t index;
    int32_t cellX;
    int32_t cellZ;
  };
  // A point padded to 16 bytes, so a row reads a neighbour's prediction in one load.
  struct alignas(16) PaddedPoint {
    float x, y, z, w;
  };
  // Cells are laid out densely over the crowd's extent, row by row, so that three cells side
  // by side are one run of entries; a crowd spread too thin for that (a straggler far away)
  // is hashed into buckets instead.
  struct Grid {
    std::vector<uint32_t> bucketStart;   // size buckets + 1
    std::vector<GridEntry> entries;      // by bucket, ascending list position within one
    std::vector<uint32_t> bucketOf;      // per visitor; kNoBucket when it cannot push
    std::vector<PaddedPoint> predicted;  // per visitor, after this step at pass 1's velocity
    std::vector<uint32_t> candidates;
    size_t candidateCount = 0;
    // Dense: the close pairs, found once per step cell by cell; row i lists, in ascending
    // order, every j > i within reach of i. Empty when the crowd is bunched up so tightly
    // that the pairs would outgrow their budget; rows are then looked up one by one.
    std::vector<uint64_t> pairs;
    std::vector<uint64_t> pairsByLater;
    std::vector<uint32_t> rowStart;
    std::vector<uint32_t> rowPairs;
    std::vector<uint32_t> rowOrder;  // the rows with pairs, shortest first
    bool hasRows = false;
    bool dense = false;
    float originX = 0;
    float originZ = 0;
    int32_t columns = 0;  // dense: cells along x
    int32_t rows = 0;     // dense: cells along z
    uint32_t mask = 0;    // hashed: buckets - 1
    float cellSize = 1;
    float reachSqr = 1;  // squared reach of a look-up around a predicted position
  };

  void BuildGrid(float deltaTime);
  void BuildPairRows();
  // Row i of the separation: the pushes on list[i] by each j > i, j ascending. Returns the
  // pairs it compared.
  size_t SeparateRow(size_t i, float deltaTime);
  // The rest of row i from its c-th candidate on, with the velocity and look-up it has got to.
  size_t ContinueRow(size_t i, engine::Vec3 velocity, engine::Vec3 around, const uint32_t* list,
                     size_t count, size_t c, float deltaTime);
  // Every row, four at a time, when the rows are laid out.
  size_t SeparateRowsInLanes(float deltaTime);
  // The first `lanes` (at most four) of `rows` at once; rows it cannot finish go to _deferred.
  size_t SeparateFourRows(const uint32_t* rows, size_t lanes, float deltaTime);
  void GatherCandidates(const engine::Vec3& around, size_t after);

  Arrays _arrays;
  engine::RandomGenerator _random;
  Separation _separation = Separation::Grid;
  Grid _grid;
  std::vector<GridEntry> _gridScratch;
  // A row that left the lanes: on a tie (to go on from candidate `at` of its row) or drifted
  // off its look-up after pushing by neighbour `at` (to look up again there).
  struct DeferredRow {
    uint32_t row;
    uint32_t at;
    bool drifted;
    engine::Vec3 velocity;
  };
  std::vector<DeferredRow> _deferred;
  uint64_t _pairsVisited = 0;
};

// Vector helpers the passes share: a vector too short to have a direction
// normalises to zero rather than to NaN.
inline engine::Vec3 NormalizedOrZero(const engine::Vec3& v) {
  const float m = std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z);
  return m > 1e-5f ? v * (1.0f / m) : engine::Vec3(0, 0, 0);
}
// Turns `from` towards `to` by at most `maxDegrees`.
engine::Quat RotateTowards(const engine::Quat& from, const engine::Quat& to, float maxDegrees);
// The same with the cosine and sine of half of the largest turn worked out by the caller,
// once per step.
engine::Quat RotateTowards(const engine::Quat& from, const engine::Quat& to, float cosHalfMax,
                           float sinHalfMax);

}  // namespace dusk
