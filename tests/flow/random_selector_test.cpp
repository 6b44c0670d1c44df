// The selector of scenes for houses beyond the catalogue: a fixed shuffle, the same on every
// run, whose first places avoid the houses played last, and pools of any size.
#include <gtest/gtest.h>

#include <algorithm>
#include <numeric>
#include <vector>

#include "flow/random_selector.h"

namespace dusk {
namespace {

std::vector<int> Houses(int from, int to) {
  std::vector<int> ids(static_cast<size_t>(to - from + 1));
  std::iota(ids.begin(), ids.end(), from);
  return ids;
}

bool SameHouses(std::vector<int> a, std::vector<int> b) {
  std::sort(a.begin(), a.end());
  std::sort(b.begin(), b.end());
  return a == b;
}

TEST(RandomSelectorTest, TheShuffleIsTheSameOnEveryRunAndKeepsEveryHouse) {
  const std::vector<int> pool = Houses(1, 40);
  const RandomSelector first(pool, Houses(36, 40));
  const RandomSelector second(pool, Houses(36, 40));
  EXPECT_EQ(first.Pool(), second.Pool());
  EXPECT_TRUE(SameHouses(first.Pool(), pool));
  EXPECT_NE(first.Pool(), pool);  // it did shuffle
  for (int idx = -3; idx < 90; ++idx) EXPECT_EQ(first.SelectRandom(idx), second.SelectRandom(idx));
}

TEST(RandomSelectorTest, TheFirstFivePlacesAvoidTheHousesPlayedLast) {
  // Every pool from ten houses up, with the last five of them excluded.
  for (int size = 10; size <= 30; ++size) {
    SCOPED_TRACE(size);
    const std::vector<int> excluded = Houses(size - 4, size);
    const RandomSelector selector(Houses(1, size), excluded);
    for (int k = 0; k < RandomSelector::EXCLUDED_PLACES; ++k)
      EXPECT_EQ(std::count(excluded.begin(), excluded.end(), selector.Pool()[k]), 0) << k;
    EXPECT_TRUE(SameHouses(selector.Pool(), Houses(1, size)));
  }
}

TEST(RandomSelectorTest, SmallPoolsStayWholeAndWrapAround) {
  for (int size = 1; size < 10; ++size) {
    SCOPED_TRACE(size);
    const RandomSelector selector(Houses(1, size), Houses(1, size));
    EXPECT_TRUE(SameHouses(selector.Pool(), Houses(1, size)));
    for (int idx = 0; idx < 3 * size; ++idx) {
      EXPECT_EQ(selector.SelectRandom(idx), selector.Pool()[static_cast<size_t>(idx % size)]);
      EXPECT_EQ(selector.SelectRandom(-idx), selector.SelectRandom(idx));
    }
  }
  EXPECT_EQ(RandomSelector({}, {1}).SelectRandom(3), 0);
}

}  // namespace
}  // namespace dusk
