#!/usr/bin/env bash
# Builds the threaded parts' tests (dispatch, URL loading, the phone's processes) with
# ThreadSanitizer and runs them. Not part of ./test.sh: run it by hand after changing the dispatch
# layer, the URL loader, the process model or the back-end's push channel. Extra arguments go to
# platform_tests (e.g. --gtest_filter=...). The back-end's push channel tests run from
# backend_tests: the channel's thread, the control port's handlers and the owner's start and stop
# all touch it. The application's own race test — the message lists' read-marking
# passes racing reloads and a released list, on the simulated phone against fieldlark-backend —
# runs from app_tests as well; FIELDLARK_TSAN_SKIP_APP=1 leaves it (and app_tests' longer build)
# out.
set -euo pipefail
cd "$(dirname "$0")/.."
source scripts/deps.sh
fieldlark_install_deps

BUILD_DIR=${BUILD_DIR:-build/tsan}
TESTS=(platform_tests backend_tests)
BACKEND_RACE_TESTS='PushChannelTest.*:PushIdleTest.*'
APP_RACE_TESTS='MessagesTabTest.MarkingPasses*'
if [[ -z "${FIELDLARK_TSAN_SKIP_APP:-}" ]]; then
  TESTS+=(app_tests)
fi
cmake -S . -B "$BUILD_DIR" -G Ninja -DCMAKE_BUILD_TYPE=Debug -DFIELDLARK_TSAN=ON -DFIELDLARK_TESTS=ON \
  -DFIELDLARK_BENCH=OFF -DFIELDLARK_SIM_APP=OFF
cmake --build "$BUILD_DIR" -j "$(nproc)" --target "${TESTS[@]}"

# halt_on_error: the first race fails the run; second_deadlock_stack: both stacks of a lock-order
# report;
# suppressions: what an uninstrumented system library is seen to do (scripts/tsan.supp).
export TSAN_OPTIONS=${TSAN_OPTIONS:-halt_on_error=1:second_deadlock_stack=1:suppressions=$PWD/scripts/tsan.supp}
status=0
for test in "${TESTS[@]}"; do
  echo "== $test"
  if [[ "$test" == app_tests ]]; then
    "$BUILD_DIR/tests/$test" --gtest_filter="$APP_RACE_TESTS" || status=1
  elif [[ "$test" == backend_tests ]]; then
    "$BUILD_DIR/tests/$test" --gtest_filter="$BACKEND_RACE_TESTS" || status=1
  else
    "$BUILD_DIR/tests/$test" "$@" || status=1
  fi
done
exit $status
