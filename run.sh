#!/usr/bin/env bash
# The one entry point: `./run.sh game [dusk options]` and `./run.sh test`.
#   game    installs what is missing, builds the release preset and starts the game
#   test    installs what is missing, builds the ci preset (warnings are errors) and runs
#           every test with ctest
#   bench   builds the release preset and runs the benchmarks
#   build   builds a preset (default release) without running anything
set -euo pipefail
cd "$(dirname "$0")"

jobs() { nproc 2>/dev/null || echo 2; }

build() {
  local preset="$1"
  cmake --preset "$preset" >/dev/null
  cmake --build --preset "$preset" -j "$(jobs)"
}

cmd="${1:-game}"
shift || true
case "$cmd" in
  game)
    scripts/setup.sh
    build release
    # Without a display the game runs headless rather than failing to open a window, and the
    # built-in player plays the current house through, unless told how long to run.
    if [ -z "${DISPLAY:-}${WAYLAND_DISPLAY:-}" ] && [[ " $* " != *" --headless "* ]]; then
      if [[ " $* " != *" --frames"* && " $* " != *" --houses"* && " $* " != *" --screenshot"* ]]; then
        set -- --houses 1 "$@"
      fi
      set -- --headless "$@"
    fi
    exec build/release/app/dusk "$@"
    ;;
  test)
    scripts/setup.sh
    build ci
    ctest --preset ci -j "$(jobs)" "$@"
    ;;
  bench)
    build release
    exec build/release/bench/dusk_bench "$@"
    ;;
  build)
    build "${1:-release}"
    ;;
  *)
    echo "usage: ./run.sh game|test|bench|build [args]" >&2
    exit 2
    ;;
esac
