#!/usr/bin/env bash
# Installs the Debian packages the build, the tests and the simulator need, when any is missing.
# Sourced by run.sh, test.sh and bench.sh; safe to run again.
set -euo pipefail

FIELDLARK_PACKAGES=(
  build-essential cmake ninja-build ccache mold pkg-config git
  libgtest-dev libgmock-dev googletest libbenchmark-dev
  nlohmann-json3-dev libcurl4-openssl-dev libcpp-httplib-dev libasio-dev libboost1.81-dev
  libsqlite3-dev libsqlitecpp-dev zlib1g-dev libssl-dev
  libqrencode-dev libpng-dev libjpeg-dev libplist-dev libfreetype-dev
  fonts-wqy-microhei zbar-tools openssl
)

fieldlark_install_deps() {
  local missing=()
  local pkg
  for pkg in "${FIELDLARK_PACKAGES[@]}"; do
    if ! dpkg-query -W -f='${Status}' "$pkg" 2>/dev/null | grep -q "install ok installed"; then
      missing+=("$pkg")
    fi
  done
  if ((${#missing[@]})); then
    echo "Installing: ${missing[*]}"
    local sudo=""
    if [[ $(id -u) -ne 0 ]]; then sudo="sudo"; fi
    $sudo apt-get update -qq
    DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq --no-install-recommends "${missing[@]}"
  fi
}

# ccache keeps precompiled headers usable across builds only with these relaxations.
export CCACHE_SLOPPINESS=pch_defines,time_macros,include_file_mtime,include_file_ctime
export CCACHE_MAXSIZE=${CCACHE_MAXSIZE:-5G}
# Hash paths relative to the checkout. ccache still hashes the build folder's absolute path,
# because the debug information names it (and the sources' paths): a build finds its own earlier
# results, such as ./test.sh after build/ was removed, not those of a checkout elsewhere.
export CCACHE_BASEDIR="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
