#!/usr/bin/env bash
# Builds the benchmarks in Release and runs them all (or those matching $1). Run by hand, not in CI.
set -euo pipefail
cd "$(dirname "$0")"
source scripts/deps.sh
source scripts/build.sh
fieldlark_install_deps
BUILD_DIR=${BUILD_DIR:-build/bench}
cmake -S . -B "$BUILD_DIR" -G Ninja -DCMAKE_BUILD_TYPE=Release -DFIELDLARK_TESTS=OFF -DFIELDLARK_BENCH=ON
fieldlark_build "$BUILD_DIR" -j "$(nproc)"
for b in "$BUILD_DIR"/bench/*Bench; do
  [[ -x "$b" ]] || continue
  if [[ $# -gt 0 && "$b" != *"$1"* ]]; then continue; fi
  echo "== $(basename "$b")"
  "$b"
done
