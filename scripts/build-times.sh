#!/usr/bin/env bash
# How long a build takes, from empty build folders with ccache off: the build ./test.sh runs
# (Debug with the sanitizers, every test) and the one ./run.sh runs (the simulator and the
# back-end, RelWithDebInfo), each cold, then again after touching one screen's source and after
# touching one widely included header. Wall time depends on whatever else the machine is doing;
# CPU minutes (user + system time of every process the build waited for) much less, so compare
# those between two runs on a busy machine.
#
#   scripts/build-times.sh [test] [run]      (both when none is named)
#
# SCREEN_SOURCE and WIDE_HEADER name the files to touch, TIMES_DIR the folder that holds the build
# folders (build/times; each build's folder is emptied before its cold build).
set -euo pipefail
cd "$(dirname "$0")/.."

SCREEN_SOURCE=${SCREEN_SOURCE:-modules/tasks/HomePageTableVC.cpp}
WIDE_HEADER=${WIDE_HEADER:-platform/uikit/CGGeometry.h}
TIMES_DIR=${TIMES_DIR:-build/times}
builds=("$@")
if ((${#builds[@]} == 0)); then builds=(test run); fi
for build in "${builds[@]}"; do
  if [[ $build != test && $build != run ]]; then
    echo "usage: scripts/build-times.sh [test] [run]" >&2
    exit 2
  fi
done

# Missing packages are installed before any clock starts.
source scripts/deps.sh
fieldlark_install_deps
export CCACHE_DISABLE=1
mkdir -p "$TIMES_DIR"

# measure BUILD STEP LABEL: runs BUILD's script up to the end of its build and prints one row: wall
# time, CPU minutes, and the steps ninja ran. The script's output goes to a log beside the build.
measure() {
  local build=$1 step=$2 label=$3
  local dir="$TIMES_DIR/$build"
  local log="$TIMES_DIR/$build-$step.log"
  local timing
  if ! timing=$({ TIMEFORMAT='%R %U %S'; time BUILD_DIR="$dir" FIELDLARK_BUILD_ONLY=1 "./$build.sh" >"$log" 2>&1; } 2>&1); then
    echo "the $build build failed; see $log" >&2
    exit 1
  fi
  local wall user sys steps
  read -r wall user sys <<<"$timing"
  steps=$(grep -oE '^\[[0-9]+/[0-9]+\]' "$log" | tail -n 1 | tr -d '[]' | cut -d/ -f2)
  awk -v b="./$build.sh" -v l="$label" -v w="$wall" -v u="$user" -v y="$sys" -v s="${steps:-0}" \
    'BEGIN { printf "%-10s %-50s %8.1f s %8.1f %6s\n", b, l, w, (u + y) / 60, s }'
}

echo "$(nproc) cores, load average $(cut -d' ' -f1-3 /proc/loadavg) at the start"
printf '%-10s %-50s %10s %8s %6s\n' build "" wall CPU-min steps
for build in "${builds[@]}"; do
  rm -rf "${TIMES_DIR:?}/$build"
  measure "$build" cold "cold"
  touch "$SCREEN_SOURCE"
  measure "$build" screen "touched $SCREEN_SOURCE"
  touch "$WIDE_HEADER"
  measure "$build" header "touched $WIDE_HEADER"
done
