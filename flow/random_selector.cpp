#include "flow/random_selector.h"

#include <algorithm>
#include <utility>

#include "engine/core/random.h"

namespace dusk {

RandomSelector::RandomSelector(std::vector<int> pool, const std::vector<int>& excludeInFirstFive)
    : _pool(std::move(pool)) {
  engine::RandomGenerator random(SEED);
  const int size = static_cast<int>(_pool.size());
  // Each place swaps with a later one, never the last: the last place keeps its house until
  // the exclusion below. Range gives index + 1 when its range is empty.
  for (int index = 0; index + 1 < size; ++index) {
    const int j = random.Range(index + 1, size - 1);
    std::swap(_pool[index], _pool[j]);
  }
  // A place holding one of the excluded houses swaps with its mirror from the end. When the
  // mirror is excluded too (or lies among the first places), the swap would not help, so the
  // last house beyond the first places that is not excluded takes the place instead; a pool
  // too small to have one keeps its order.
  const auto excluded = [&](int house) {
    return std::find(excludeInFirstFive.begin(), excludeInFirstFive.end(), house) !=
           excludeInFirstFive.end();
  };
  for (int k = 0; k < EXCLUDED_PLACES && k < size; ++k) {
    if (!excluded(_pool[k])) continue;
    int partner = size - 1 - k;
    if (partner < EXCLUDED_PLACES || excluded(_pool[partner])) {
      partner = -1;
      for (int m = size - 1; m >= EXCLUDED_PLACES; --m)
        if (!excluded(_pool[m])) {
          partner = m;
          break;
        }
    }
    if (partner > k) std::swap(_pool[k], _pool[partner]);
  }
}

int RandomSelector::SelectRandom(int64_t idx) const {
  if (_pool.empty()) return 0;
  const int64_t magnitude = idx < 0 ? -idx : idx;
  return _pool[static_cast<size_t>(magnitude % static_cast<int64_t>(_pool.size()))];
}

}  // namespace dusk
