#!/usr/bin/env bash
# Builds install and the sample CD, then runs install on the sample CD in a window.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/setup.sh
cmake --preset default >/dev/null
cmake --build --preset default
cd build/default/cd-image
exec ./INSTALL.EXE "$@"
