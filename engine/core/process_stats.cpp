#include "engine/core/process_stats.h"

#include <sys/mman.h>
#include <sys/resource.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>

#if defined(__GLIBC__)
#include <malloc.h>
#endif

namespace engine {

namespace {

// The start of the process in seconds of the boot clock, from /proc/self/stat; negative
// when it cannot be read.
double ProcessStartBootSeconds() {
  std::ifstream in("/proc/self/stat");
  std::string line;
  if (!std::getline(in, line)) return -1;
  // The command name (field 2) is in parentheses and may hold spaces: count from after it.
  const size_t close = line.rfind(')');
  if (close == std::string::npos) return -1;
  std::istringstream fields(line.substr(close + 1));
  std::string field;
  // Fields 3 to 21, then the start time (22) in clock ticks since boot.
  for (int i = 3; i <= 21; ++i)
    if (!(fields >> field)) return -1;
  long long ticks = 0;
  if (!(fields >> ticks)) return -1;
  const long perSecond = sysconf(_SC_CLK_TCK);
  return perSecond > 0 ? static_cast<double>(ticks) / static_cast<double>(perSecond) : -1;
}

double BootSecondsNow() {
  timespec now{};
  if (clock_gettime(CLOCK_BOOTTIME, &now) != 0) return -1;
  return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) * 1e-9;
}

#if defined(__GLIBC__) && !defined(__SANITIZE_ADDRESS__)
// The address range of the heap the C library grows by moving the program break (the
// system may list it in more than one piece).
bool HeapRange(uintptr_t& start, uintptr_t& end) {
  std::ifstream maps("/proc/self/maps");
  std::string line;
  start = UINTPTR_MAX;
  end = 0;
  while (std::getline(maps, line)) {
    if (line.find("[heap]") == std::string::npos) continue;
    char* rest = nullptr;
    const uintptr_t from = std::strtoull(line.c_str(), &rest, 16);
    if (!rest || *rest != '-') continue;
    const uintptr_t to = std::strtoull(rest + 1, nullptr, 16);
    if (to <= from) continue;
    start = std::min(start, from);
    end = std::max(end, to);
  }
  return end > start;
}

bool AdviseHeap() {
  // The heap is grown well ahead, once, so that it is one range the advice covers: a later
  // growth would be a range of its own, in small pages. Untouched, the room costs nothing.
  // Blocks up to 32 MiB come from the heap too (the library's default sends those over
  // 128 KiB to mappings of their own, which the advice does not reach): the draw lists and
  // the physics world's arrays are of that size.
  constexpr int kAhead = 128 << 20;
  constexpr int kOwnMappingsFrom = 32 << 20;
  if (!mallopt(M_TOP_PAD, kAhead) || !mallopt(M_MMAP_THRESHOLD, kOwnMappingsFrom)) return false;
  // More than the heap has free at start, so it grows, by the room above. Through a volatile
  // pointer, or the compiler drops the pair as having no effect.
  void* volatile grow = malloc(8 << 20);
  free(grow);
  uintptr_t start = 0;
  uintptr_t end = 0;
  if (!HeapRange(start, end)) return false;
  return madvise(reinterpret_cast<void*>(start), end - start, MADV_HUGEPAGE) == 0;
}
#endif

}  // namespace

double SecondsSinceProcessStart() {
  static const double start = ProcessStartBootSeconds();
  static const auto firstCall = std::chrono::steady_clock::now();
  const double now = BootSecondsNow();
  if (start >= 0 && now >= start) return now - start;
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - firstCall).count();
}

double ThreadCpuSeconds() {
  timespec t{};
  if (clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t) != 0) return 0;
  return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
}

int64_t PeakResidentBytes() {
  rusage usage{};
  if (getrusage(RUSAGE_SELF, &usage) != 0) return 0;
  return static_cast<int64_t>(usage.ru_maxrss) * 1024;  // kilobytes on Linux
}

bool KeepHeapInLargePages() {
#if defined(__GLIBC__) && !defined(__SANITIZE_ADDRESS__)
  static const bool advised = AdviseHeap();
  return advised;
#else
  return false;
#endif
}

}  // namespace engine
