#!/usr/bin/env bash
# Checks the formatting, then builds everything and runs every test: the default build, then the
# sanitizer build.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/setup.sh
echo "== formatting"
scripts/format.sh --check
for preset in default sanitize; do
  echo "== $preset build"
  cmake --preset "$preset" >/dev/null
  cmake --build --preset "$preset"
  echo "== $preset tests"
  ctest --preset "$preset"
done
