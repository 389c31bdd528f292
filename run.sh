#!/usr/bin/env bash
# Builds fieldlark and starts the simulator: the phone with the application and the embedded
# back-end, shown in a browser page.
set -euo pipefail
cd "$(dirname "$0")"
source scripts/deps.sh
fieldlark_install_deps

BUILD_DIR=${BUILD_DIR:-build/release}
cmake -S . -B "$BUILD_DIR" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DFIELDLARK_TESTS=OFF
cmake --build "$BUILD_DIR" -j "$(nproc)"

if [[ -x "$BUILD_DIR/sim/fieldlark" ]]; then
  exec "$BUILD_DIR/sim/fieldlark" "$@"
fi
if [[ -x "$BUILD_DIR/backend/fieldlark-backend" ]]; then
  echo "The simulator is not built yet; starting fieldlark-backend with the demo data on its own."
  exec "$BUILD_DIR/backend/fieldlark-backend" --seed demo "$@"
fi
echo "Built the platform libraries. Neither the simulator nor fieldlark-backend exists yet;"
echo "./test.sh runs the tests of what is built."
