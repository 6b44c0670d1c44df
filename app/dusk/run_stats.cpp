#include "app/dusk/run_stats.h"

#include <cmath>

#include <nlohmann/json.hpp>

namespace dusk::app {

namespace {

double Rounded(double value, double step) { return std::round(value / step) * step; }

}  // namespace

std::string RunStats::ToJson() const {
  nlohmann::json stats = {
      {"sim_seconds", Rounded(simSeconds, 0.001)},
      {"wall_seconds", Rounded(wallSeconds, 0.001)},
      {"real_time_ratio", Rounded(RealTimeRatio(), 0.1)},
      {"peak_rss_mb", Rounded(static_cast<double>(peakResidentBytes) / (1024.0 * 1024.0), 0.1)},
      {"frames", frames},
      {"physics_steps", physicsSteps},
  };
  return nlohmann::json{{"stats", stats}}.dump();
}

}  // namespace dusk::app
