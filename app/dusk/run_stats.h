#pragma once
// The figures of a run, for `--stats`: how much game time it played, in how much wall time,
// how many times faster than real time that is, and the most memory it held.
#include <cstdint>
#include <string>

namespace dusk::app {

struct RunStats {
  double simSeconds = 0;
  double wallSeconds = 0;  // from the process's start, loading included
  int64_t frames = 0;
  int64_t physicsSteps = 0;
  int64_t peakResidentBytes = 0;

  // Game seconds per wall second; 0 for a run that took no measurable time.
  double RealTimeRatio() const { return wallSeconds > 0 ? simSeconds / wallSeconds : 0; }
  // {"stats":{"sim_seconds":...,"wall_seconds":...,"real_time_ratio":...,"peak_rss_mb":...,
  // "frames":...,"physics_steps":...}} on one line.
  std::string ToJson() const;
};

}  // namespace dusk::app
