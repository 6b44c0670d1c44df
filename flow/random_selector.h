#pragma once
// Picks the scene reused for a house beyond the catalogue. The pool is shuffled once, by a
// generator with a fixed seed, so a given house gets the same scene on every run and device;
// then the first five places avoid the houses the player saw last, so leaving the catalogue
// does not begin with a house just played.
#include <cstdint>
#include <vector>

namespace dusk {

class RandomSelector {
 public:
  static constexpr uint64_t SEED = 19636;
  static constexpr int EXCLUDED_PLACES = 5;

  RandomSelector(std::vector<int> pool, const std::vector<int>& excludeInFirstFive);

  // pool[|idx| mod pool size]; 0 for an empty pool.
  int SelectRandom(int64_t idx) const;
  const std::vector<int>& Pool() const { return _pool; }

 private:
  std::vector<int> _pool;
};

}  // namespace dusk
