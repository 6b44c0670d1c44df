#include "data/stored_keys.h"

#include <gtest/gtest.h>

#include <set>
#include <string_view>

namespace {

// Two owners writing under one name would overwrite each other's data.
template <class Catalogue>
void ExpectUniqueNames(const Catalogue& catalogue) {
  std::set<std::string_view> names;
  for (const dusk::StoredKeyInfo& key : catalogue) {
    EXPECT_FALSE(key.name.empty());
    EXPECT_TRUE(names.insert(key.name).second) << key.name;
  }
}

TEST(StoredKeysTest, EveryKeyNameIsUsedOncePerStore) {
  ExpectUniqueNames(dusk::kv::CATALOGUE);
  ExpectUniqueNames(dusk::savefile::CATALOGUE);
}

}  // namespace
