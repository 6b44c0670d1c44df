#include "engine/core/process_stats.h"

#include <sys/resource.h>
#include <time.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <sstream>
#include <string>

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

}  // namespace

double SecondsSinceProcessStart() {
  static const double start = ProcessStartBootSeconds();
  static const auto firstCall = std::chrono::steady_clock::now();
  const double now = BootSecondsNow();
  if (start >= 0 && now >= start) return now - start;
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - firstCall).count();
}

int64_t PeakResidentBytes() {
  rusage usage{};
  if (getrusage(RUSAGE_SELF, &usage) != 0) return 0;
  return static_cast<int64_t>(usage.ru_maxrss) * 1024;  // kilobytes on Linux
}

}  // namespace engine
