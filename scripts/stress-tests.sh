#!/usr/bin/env bash
# The tests on a busy machine: the whole CTest suite, each test run until it fails and at most
# three times, while as many busy processes as the machine has cores run beside it. A test that
# passes only on an idle machine fails here. Prints the figures (tests, repeats, failures, time,
# load) at the end; exits non-zero on any failure. Not part of CI: it takes several times as long
# as ./test.sh.
#
#   scripts/stress-tests.sh              (build folder: $BUILD_DIR, by default build/debug)
#   JOBS=4 BUSY=16 scripts/stress-tests.sh -R Push     (extra arguments go to ctest)
#
# The build must already be done (./test.sh or scripts/build.sh). The browser test, which drives
# a real browser for minutes, is left out unless asked for with -R.
set -euo pipefail
cd "$(dirname "$0")/.."

BUILD_DIR=${BUILD_DIR:-build/debug}
JOBS=${JOBS:-$(nproc)}
BUSY=${BUSY:-$(nproc)}
REPEAT=${REPEAT:-3}

if [[ ! -f $BUILD_DIR/CTestTestfile.cmake ]]; then
  echo "no tests in $BUILD_DIR: build first (./test.sh, or BUILD_DIR=...)" >&2
  exit 2
fi

busy=()
stop_busy() {
  for pid in "${busy[@]}"; do kill "$pid" 2>/dev/null || true; done
  for pid in "${busy[@]}"; do wait "$pid" 2>/dev/null || true; done
  busy=()
}
trap stop_busy EXIT INT TERM

for ((i = 0; i < BUSY; i++)); do
  # A process that only burns processor time, as a parallel build's compilers do.
  bash -c 'while :; do :; done' &
  busy+=($!)
done

# The sanitizers' options of ./test.sh, leak detection included: a leak under load fails here too.
export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=1:abort_on_error=1}
export LSAN_OPTIONS=${LSAN_OPTIONS:-suppressions=$PWD/scripts/lsan.supp:print_suppressions=0}
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}

filter=(-E browser_tests)
for arg in "$@"; do
  if [[ $arg == -R || $arg == --tests-regex ]]; then filter=(); fi
done

log=$(mktemp -t fieldlark-stress.XXXXXX)
loads=$(mktemp -t fieldlark-stress-load.XXXXXX)
# The one-minute load, every half minute, for its highest and mean values at the end.
bash -c "while :; do cut -d' ' -f1 /proc/loadavg >>'$loads'; sleep 30; done" &
busy+=($!)
started=$(date +%s)
status=0
ctest --test-dir "$BUILD_DIR" --output-on-failure -j "$JOBS" --repeat "until-fail:$REPEAT" \
  "${filter[@]}" "$@" 2>&1 | tee "$log" || status=$?
ended=$(date +%s)
load=$(cut -d' ' -f1-3 /proc/loadavg)
stop_busy

echo
echo "== stress figures"
echo "busy processes beside the suite: $BUSY on $(nproc) cores; ctest -j $JOBS, each test up to $REPEAT runs"
echo "load average at the end (1, 5, 15 min): $load"
awk '{ sum += $1; if ($1 > max) max = $1 } END { if (NR) printf "one-minute load during the run: mean %.1f, highest %.1f (%d samples)\n", sum / NR, max, NR }' "$loads"
echo "wall time: $((ended - started)) s"
grep -E '^[0-9]+% tests passed|tests failed out of' "$log" | tail -1 || true
sed -n '/The following tests FAILED/,$p' "$log"
rm -f "$log" "$loads"
exit "$status"
