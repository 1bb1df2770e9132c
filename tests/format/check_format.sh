#!/usr/bin/env bash
# scripts/format.sh --check, which scripts/test.sh runs first, on a tree of one file: it must pass a
# file laid out as .clang-format wants and fail, naming it, on one that is not.
#   check_format.sh REPO FIXTURE EXPECT   (EXPECT: pass or fail)
set -euo pipefail
repo=$1 fixture=$2 expect=$3
command -v clang-format >/dev/null || { echo "SKIP: clang-format is not installed"; exit 77; }
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
# The fixtures are kept as .txt so that the tree's own check does not trip over the bad one.
cp "$fixture" "$work/sample.cpp"
status=0
"$repo/scripts/format.sh" --check "$work" >"$work/out" 2>&1 || status=$?
cat "$work/out"
case $expect in
pass) [[ $status -eq 0 ]] || { echo "FAIL: a formatted file was refused"; exit 1; } ;;
fail)
  [[ $status -eq 1 ]] || { echo "FAIL: a misformatted file passed (status $status)"; exit 1; }
  grep -q '^  sample.cpp$' "$work/out" || { echo "FAIL: the misformatted file is not named"; exit 1; }
  ;;
esac
echo "PASS"
