#!/usr/bin/env bash
# Builds fieldlark and starts the simulator: the phone with the application and the embedded
# back-end, shown in a browser page at http://127.0.0.1:8080. Arguments go to fieldlark
# (--port N, --device-dir DIR, --reset, ...; see README.md).
set -euo pipefail
cd "$(dirname "$0")"
source scripts/deps.sh
source scripts/build.sh
fieldlark_install_deps

BUILD_DIR=${BUILD_DIR:-build/release}
cmake -S . -B "$BUILD_DIR" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DFIELDLARK_TESTS=OFF
fieldlark_build "$BUILD_DIR" -j "$(nproc)" --target fieldlark fieldlark-backend
# scripts/build-times.sh times the build alone.
if [[ -n ${FIELDLARK_BUILD_ONLY:-} ]]; then exit 0; fi

exec "$BUILD_DIR/sim/fieldlark" "$@"
