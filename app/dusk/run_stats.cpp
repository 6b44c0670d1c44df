#include "app/dusk/run_stats.h"

#include <cmath>

#include <nlohmann/json.hpp>

namespace dusk::app {

namespace {

// Divided, not multiplied by a step such as 0.1 that has no exact binary form, so the JSON
// shows 110.6 rather than 110.60000000000001.
double Rounded(double value, double perUnit) { return std::round(value * perUnit) / perUnit; }

}  // namespace

std::string RunStats::ToJson() const {
  nlohmann::json stats = {
      {"sim_seconds", Rounded(simSeconds, 1000)},
      {"wall_seconds", Rounded(wallSeconds, 1000)},
      {"real_time_ratio", Rounded(RealTimeRatio(), 10)},
      {"peak_rss_mb", Rounded(static_cast<double>(peakResidentBytes) / (1024.0 * 1024.0), 10)},
      {"frames", frames},
      {"physics_steps", physicsSteps},
  };
  return nlohmann::json{{"stats", stats}}.dump();
}

}  // namespace dusk::app
