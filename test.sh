#!/usr/bin/env bash
# Builds the Debug configuration with AddressSanitizer and UndefinedBehaviorSanitizer and runs
# every test once. Exits non-zero on any failure.
set -euo pipefail
cd "$(dirname "$0")"
source scripts/deps.sh
source scripts/build.sh
fieldlark_install_deps

# Includes that run against the layering rule fail before anything is built.
scripts/check-layers.sh

BUILD_DIR=${BUILD_DIR:-build/debug}
JOBS=${JOBS:-$(nproc)}
cmake -S . -B "$BUILD_DIR" -G Ninja -DCMAKE_BUILD_TYPE=Debug -DFIELDLARK_SANITIZE=ON \
  -DFIELDLARK_TESTS=ON -DFIELDLARK_BENCH=OFF
fieldlark_build "$BUILD_DIR" -j "$JOBS"
# scripts/build-times.sh times the build alone.
if [[ -n ${FIELDLARK_BUILD_ONLY:-} ]]; then exit 0; fi

# Leaks fail a test: what an ended application leaves behind stays for the simulator's whole life.
# Only third-party code is suppressed, in scripts/lsan.supp, each entry with its reason.
export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=1:abort_on_error=1}
export LSAN_OPTIONS=${LSAN_OPTIONS:-suppressions=$PWD/scripts/lsan.supp:print_suppressions=0}
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}
if [[ -x tests/browser/run.sh ]]; then export FIELDLARK_BROWSER_TESTS=1; fi
ctest --test-dir "$BUILD_DIR" --output-on-failure -j "$JOBS"
