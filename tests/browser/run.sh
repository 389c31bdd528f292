#!/usr/bin/env bash
# The browser test of the simulator's page: Debian's chromium, driven by playwright-core from the
# committed lockfile, against a fieldlark started on a free port with a fresh device.
#
#   tests/browser/run.sh path/to/fieldlark [path/to/artwork/record.json]
#
# Installs what it needs when missing (the chromium package, the node packages); never downloads a
# browser build. ./test.sh runs it through CTest with FIELDLARK_BROWSER_TESTS set; without that it
# reports itself skipped.
set -euo pipefail
cd "$(dirname "$0")"

FIELDLARK=$(realpath "${1:-../../build/debug/sim/fieldlark}")
if [[ -z "${FIELDLARK_BROWSER_TESTS:-}" ]]; then
  echo "skipped: FIELDLARK_BROWSER_TESTS is not set (./test.sh sets it)"
  exit 77
fi
if [[ ! -x "$FIELDLARK" ]]; then
  echo "no simulator at $FIELDLARK" >&2
  exit 1
fi

if [[ ! -x /usr/bin/chromium ]]; then
  sudo=""
  if [[ $(id -u) -ne 0 ]]; then sudo="sudo"; fi
  $sudo apt-get update -qq
  DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq --no-install-recommends chromium
fi

export PLAYWRIGHT_SKIP_BROWSER_DOWNLOAD=1
if ! node -e "require.resolve('playwright-core')" 2>/dev/null; then
  npm ci --no-audit --no-fund
fi

mkdir -p artifacts
RECORD=$(realpath -m "${2:-$(dirname "$FIELDLARK")/../artwork/record.json}")
node phone.test.mjs "$FIELDLARK" "$RECORD"
