#!/usr/bin/env bash
# Builds the default preset and makes its Debian package, build/default/tarnix_VERSION_ARCH.deb.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/setup.sh
cmake --preset default >/dev/null
cmake --build --preset default
cd build/default
cpack -G DEB
