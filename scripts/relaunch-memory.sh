#!/usr/bin/env bash
# Ends and starts the application again and again through the simulator's control API, with the
# demo promoter's login each time, and prints the simulator's resident memory every 10 cycles (or
# every N with --every N).
# Every application shares the simulator's one OS process, so whatever an ended application keeps
# shows here as growth. By hand, not in CI.
#
#   scripts/relaunch-memory.sh [--build-dir DIR] [--cycles N] [--every N] [--port N]
#
# DIR holds a built `sim/fieldlark` (Release, RelWithDebInfo or Debug; default build/release, as
# ./run.sh builds it). The simulator runs on a fresh device directory of its own and is stopped at
# the end.
set -euo pipefail
cd "$(dirname "$0")/.."

BUILD_DIR=build/release
CYCLES=100
EVERY=10
PORT=18790
while [[ $# -gt 0 ]]; do
  case $1 in
    --build-dir) BUILD_DIR=$2; shift 2 ;;
    --cycles) CYCLES=$2; shift 2 ;;
    --every) EVERY=$2; shift 2 ;;
    --port) PORT=$2; shift 2 ;;
    *) echo "unknown argument: $1" >&2; exit 2 ;;
  esac
done

SIM=$BUILD_DIR/sim/fieldlark
if [[ ! -x $SIM ]]; then
  echo "no simulator at $SIM: build it first (FIELDLARK_BUILD_ONLY=1 ./run.sh)" >&2
  exit 2
fi
for tool in curl jq; do
  command -v "$tool" >/dev/null || { echo "$tool is needed" >&2; exit 2; }
done

DEVICE_DIR=$(mktemp -d)
LOG=$DEVICE_DIR.log
# In a sanitized build the allocator's quarantine of freed blocks would be measured too: keep it
# small. Leaks are reported at the simulator's end (in the log), as the tests report them.
export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=1:quarantine_size_mb=1}
export LSAN_OPTIONS=${LSAN_OPTIONS:-suppressions=$PWD/scripts/lsan.supp:print_suppressions=0}
"$SIM" --port "$PORT" --device-dir "$DEVICE_DIR" --reset >"$LOG" 2>&1 &
SIM_PID=$!
cleanup() {
  kill "$SIM_PID" 2>/dev/null || true
  wait "$SIM_PID" 2>/dev/null || true
  rm -rf "$DEVICE_DIR"
}
trap cleanup EXIT

API=http://127.0.0.1:$PORT/api

api_get() { curl -sf --max-time 60 "$API/$1"; }
api_post() { curl -sf --max-time 60 -X POST -H "Content-Type: application/json" "$API/$1" -d "$2" >/dev/null; }

rss_kb() { awk '/^VmRSS:/ { print $2 }' "/proc/$SIM_PID/status"; }

# Waits until the screen satisfies the jq filter $1 (a boolean); fails after $2 tries.
wait_for() {
  local filter=$1 tries=${2:-120}
  for ((i = 0; i < tries; i++)); do
    if api_get screen | jq -e "$filter" >/dev/null 2>&1; then
      return 0
    fi
    kill -0 "$SIM_PID" 2>/dev/null || { echo "the simulator has stopped; see $LOG" >&2; exit 1; }
    sleep 0.5
  done
  echo "timed out waiting for: $filter" >&2
  exit 1
}

NODES='[.windows[] | .. | objects | select(has("class"))]'
LOGIN_SCREEN="$NODES | any(.secure == true)"
TAB_BAR="$NODES | any(.class == \"UITabBar\")"

node_id() { api_get screen | jq -r "$NODES | map(select($1)) | first | .id"; }

# Types the demo promoter's account and password and taps the login button. The screen's node ids
# may change between two reads while a freshly launched application still lays its screen out (a
# refused action then): the whole login is tried again.
login() {
  wait_for "$LOGIN_SCREEN or ($TAB_BAR)"
  local try account password button
  for ((try = 0; try < 5; try++)); do
    if ! api_get screen | jq -e "$LOGIN_SCREEN" >/dev/null; then break; fi
    account=$(node_id '.editable == true and (.secure // false) == false') &&
      password=$(node_id '.secure == true') &&
      api_post type "{\"id\": $account, \"delete\": 100, \"text\": \"demo_promoter\"}" &&
      api_post type "{\"id\": $password, \"delete\": 100, \"text\": \"fieldlark123\"}" &&
      button=$(node_id '.class == "UIButton" and .text == "登录"') &&
      api_post tap "{\"id\": $button}" && break
    sleep 1
  done
  wait_for "$TAB_BAR"
}

wait_for 'true' 240
login
START=$(rss_kb)
printf 'cycle %4d  RSS %8d kB\n' 0 "$START"
for ((cycle = 1; cycle <= CYCLES; cycle++)); do
  api_post app '{"action": "terminate"}'
  api_post app '{"action": "launch"}'
  login
  if ((cycle % EVERY == 0)); then
    NOW=$(rss_kb)
    printf 'cycle %4d  RSS %8d kB  (%+d kB)\n' "$cycle" "$NOW" $((NOW - START))
  fi
done
