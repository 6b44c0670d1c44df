#include "engine/core/process_stats.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <string>

#include "engine/core/engine.h"

namespace {

// The system's switch for large pages: "always [madvise] never" marks the one in force.
std::string LargePagesMode() {
  std::ifstream in("/sys/kernel/mm/transparent_hugepage/enabled");
  std::string line;
  std::getline(in, line);
  const size_t open = line.find('[');
  const size_t close = line.find(']');
  if (open == std::string::npos || close == std::string::npos || close < open) return "";
  return line.substr(open + 1, close - open - 1);
}

// What /proc/self/smaps says of the mapping that holds `address`: its name and whether the
// system may back it with large pages.
struct MappingInfo {
  bool found = false;
  std::string name;
  bool largePagesEligible = false;
};

MappingInfo MappingOf(const void* address) {
  const auto at = reinterpret_cast<uintptr_t>(address);
  std::ifstream smaps("/proc/self/smaps");
  std::string line;
  MappingInfo info;
  bool inside = false;
  while (std::getline(smaps, line)) {
    char* rest = nullptr;
    const uintptr_t from = std::strtoull(line.c_str(), &rest, 16);
    if (rest && *rest == '-' && line.find(':') > line.find(' ')) {  // a mapping's first line
      if (inside) return info;
      const uintptr_t to = std::strtoull(rest + 1, &rest, 16);
      inside = at >= from && at < to;
      if (inside) {
        info.found = true;
        const size_t bracket = line.find('[');
        info.name = bracket == std::string::npos ? "" : line.substr(bracket);
      }
      continue;
    }
    if (inside && line.rfind("THPeligible:", 0) == 0)
      info.largePagesEligible = line.find('1') != std::string::npos;
  }
  return info;
}

TEST(LargePages, AnEnginesHeapIncludingItsLargeArraysMayBeBackedByLargePages) {
#if defined(__SANITIZE_ADDRESS__)
  GTEST_SKIP() << "the sanitiser's allocator keeps its own heap";
#else
  const std::string mode = LargePagesMode();
  if (mode != "always" && mode != "madvise") GTEST_SKIP() << "large pages off here: " << mode;
  engine::Engine engine;
  ASSERT_TRUE(engine::KeepHeapInLargePages());
  EXPECT_TRUE(engine::KeepHeapInLargePages());  // once per process; the answer stays

  // A frame's largest arrays run to megabytes: they come from the heap as well, not from
  // mappings of their own that the advice would not reach.
  auto block = std::make_unique<char[]>(4 << 20);
  block[0] = 1;
  const MappingInfo info = MappingOf(block.get());
  ASSERT_TRUE(info.found);
  EXPECT_EQ(info.name, "[heap]");
  EXPECT_TRUE(info.largePagesEligible);
#endif
}

}  // namespace
