#!/usr/bin/env bash
# The run-speed and launch figures of the game, measured the way the goals state them.
#
#   scripts/bench_autoplay.sh [autoplay|launch|all] [path/to/dusk]
#
#   autoplay  the built-in player plays houses 1 to $HOUSES (default 10) from a fresh data
#             folder on one core ($CORE, default the last one), seed $SEED (default 11):
#             game seconds, wall seconds, times real time and peak memory (the game's own
#             --stats line and /usr/bin/time's maximum resident set)
#   launch    starts the game in a window ($DISPLAY, else a virtual one under xvfb-run) on
#             a fresh data folder, $LAUNCHES times (default 3) so the disk cache is warm,
#             and prints the time to the first frame of house 1 of each start
#
# The binary defaults to build/release/app/dusk (./run.sh build release makes it).
set -euo pipefail
cd "$(dirname "$0")/.."

what="${1:-all}"
dusk="${2:-build/release/app/dusk}"
houses="${HOUSES:-10}"
seed="${SEED:-11}"
core="${CORE:-$(( $(nproc) - 1 ))}"
launches="${LAUNCHES:-3}"

if [ ! -x "$dusk" ]; then
  echo "bench_autoplay: no game at $dusk (build it with ./run.sh build release)" >&2
  exit 2
fi

scratch="$(mktemp -d)"
trap 'rm -rf "$scratch"' EXIT

autoplay() {
  local data="$scratch/autoplay"
  mkdir -p "$data"
  local timer=()
  [ -x /usr/bin/time ] && timer=(/usr/bin/time -v -o "$scratch/time.txt")
  local pin=()
  command -v taskset >/dev/null && pin=(taskset -c "$core")
  echo "autoplay: houses 1-$houses, seed $seed, core $core, fresh data folder"
  if ! "${timer[@]}" "${pin[@]}" "$dusk" --headless --autoplay --houses "$houses" --seed "$seed" \
      --data-dir "$data" --stats >"$scratch/lines.txt" 2>"$scratch/log.txt"; then
    echo "autoplay: the run failed:" >&2
    tail -n 5 "$scratch/log.txt" >&2
    return 1
  fi
  cat "$scratch/lines.txt"
  grep -h '^{"stats":' "$scratch/log.txt"
  if [ -f "$scratch/time.txt" ]; then
    grep -E "Maximum resident set size|Elapsed \(wall clock\)" "$scratch/time.txt" | sed 's/^\s*/time: /'
  fi
}

launch() {
  local runner=()
  if [ -z "${DISPLAY:-}${WAYLAND_DISPLAY:-}" ]; then
    if ! command -v xvfb-run >/dev/null; then
      echo "launch: no display and no xvfb-run (apt-get install -y xvfb)" >&2
      return 1
    fi
    runner=(xvfb-run -a -s "-screen 0 1280x1024x24")
  fi
  echo "launch: $launches starts to the first frame of house 1, fresh data folder each"
  for i in $(seq 1 "$launches"); do
    local data="$scratch/launch$i"
    mkdir -p "$data"
    # Two seconds of frames is long past the first house on any machine worth measuring.
    "${runner[@]}" "$dusk" --frames 120 --data-dir "$data" >/dev/null 2>"$scratch/launch$i.txt" || true
    grep -h "\[Launch\]" "$scratch/launch$i.txt" || {
      echo "launch $i: no first frame of a house was logged:" >&2
      tail -n 5 "$scratch/launch$i.txt" >&2
    }
  done
}

case "$what" in
  autoplay) autoplay ;;
  launch) launch ;;
  all) autoplay; launch ;;
  *)
    echo "usage: scripts/bench_autoplay.sh [autoplay|launch|all] [path/to/dusk]" >&2
    exit 2
    ;;
esac
