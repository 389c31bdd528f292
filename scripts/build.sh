#!/usr/bin/env bash
# Sourced by test.sh, run.sh and bench.sh: builds a configured build folder and says how much of
# the build ccache served.

# fieldlark_build BUILD_DIR [cmake --build arguments...]
fieldlark_build() {
  local dir=$1
  shift
  # Each build writes its own ccache log, so the figure is this build's alone even when other
  # builds share the cache.
  local log
  log="$(cd "$dir" && pwd)/ccache-stats.log"
  rm -f "$log"
  CCACHE_STATSLOG="$log" cmake --build "$dir" "$@"
  if [[ -n ${CCACHE_DISABLE:-} ]] || ! command -v ccache >/dev/null; then
    echo "ccache: off for this build"
  elif [[ -s $log ]]; then
    echo "ccache (this build): $(CCACHE_STATSLOG="$log" ccache --show-log-stats | grep -m1 -E '^ *Hits:' | sed 's/^ *//')"
  else
    echo "ccache (this build): nothing compiled"
  fi
}
