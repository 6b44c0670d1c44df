#pragma once
// Command-line options of the game executable.
#include <cstdint>
#include <optional>
#include <string>

#include "app/dusk/house_screenshot.h"

namespace dusk::app {

inline constexpr const char* kUsage =
    "usage: dusk [options]\n"
    "  --headless        run without a window on a virtual clock, as fast as possible\n"
    "  --frames N        run N frames, then exit (default 600 when headless)\n"
    "  --autoplay        the built-in player plays (the default when headless)\n"
    "  --no-autoplay     nobody plays, even headless: screens wait for a tap\n"
    "  --houses N        with the built-in player: play N houses from the saved progress,\n"
    "                    print one JSON line per house that ends, then exit\n"
    "  --data-dir DIR    folder of the saved progress (default $XDG_DATA_HOME/dusk)\n"
    "  --seed S          seed of the shared random generator (default 1)\n"
    "  --screenshot FILE after the frames, draw the scene offscreen and write it as PNG\n"
    "  --house N         with --screenshot: play house N and picture it (see --phase)\n"
    "  --wave W          with --house: the wave to picture (default 1)\n"
    "  --phase P         with --house: deploy or hunt (default deploy)\n"
    "  --seconds T       with --house: game seconds into the phase (default 0.5 deploy,\n"
    "                    2.5 hunt)\n"
    "  --width N         width of the window or screenshot in pixels (default 540)\n"
    "  --height N        height of the window or screenshot in pixels (default 960)\n"
    "  --scene PATH      also load this scene file (or resource path) on top of the game\n"
    "  --remote-config URL\n"
    "                    fetch the remote configuration from URL (http:// or https://);\n"
    "                    default $DUSK_REMOTE_CONFIG_URL, or none: cached or bundled values\n"
    "  --record FILE     record the run (pointers, keys, screen, clock, house lines) into FILE\n"
    "  --replay FILE     play a recording back headless, without the built-in player, and\n"
    "                    check that it gives the same house lines and saved progress; the\n"
    "                    seed, houses, frames and screen come from the recording. Exit 0:\n"
    "                    reproduced, 1: diverged, 2: the replay could not start\n"
    "  --help            this text\n";

struct Options {
  bool help = false;
  bool headless = false;
  int64_t frames = -1;           // -1: until closed
  std::optional<bool> autoplay;  // unset: the built-in player plays headless runs only
  int houses = 0;                // 0: no count of houses, the frames decide
  uint64_t seed = 1;
  bool seedGiven = false;  // --seed was on the command line
  bool sizeGiven = false;  // --width or --height was
  std::string dataDir;
  std::string screenshot;  // empty: none
  HouseShotRequest shot;   // house 0: no house asked for
  int width = 540;         // portrait 9:16
  int height = 960;
  std::string scene;            // empty: none
  std::string remoteConfigUrl;  // empty: the setting, or none
  std::string record;           // empty: the run is not recorded
  std::string replay;           // empty: the run is not a replay
};

// Whether the built-in player plays this run.
bool AutoplayOn(const Options& options);

// False with a message in `error` for an unknown option or a bad value.
bool ParseOptions(int argc, char** argv, Options& out, std::string& error);

}  // namespace dusk::app
