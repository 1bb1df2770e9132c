#!/usr/bin/env bash
# Builds the fuzz preset and runs every fuzz target of the tree for a given time, several at
# once, each from its seed corpus; then prints each target's executions per second and any
# finding. The exit code is 1 when a target found something, 2 on bad usage.
#
#   scripts/fuzz.sh [SECONDS] [-j JOBS] [-B BUILD_DIR] [-t REGEX]
#
#   SECONDS   how long each target runs (default 60)
#   -j JOBS   targets run at the same time (default: the number of cores)
#   -B DIR    build directory (default build/fuzz)
#   -t REGEX  only the targets whose name (without fuzz_) matches REGEX
#
# Units a run adds are kept in DIR/fuzz-runs/NAME/corpus and used again by the next run; a
# finding is written to DIR/fuzz-runs/NAME/ (crash-*, leak-*, timeout-*, oom-*) and shown with
# the command that replays it. A finding worth keeping goes into the target's seed corpus, so
# that every build replays it from then on.
set -euo pipefail
cd "$(dirname "$0")/.."
source_dir=$(pwd)

usage() {
  sed -n '2,16p' "$0" | sed 's/^# \{0,1\}//'
}

seconds=60
jobs=$(nproc)
build_dir=build/fuzz
only=.
while [ $# -gt 0 ]; do
  case "$1" in
    -h | --help) usage; exit 0 ;;
    -j) jobs=${2:?-j needs a number}; shift 2 ;;
    -B) build_dir=${2:?-B needs a directory}; shift 2 ;;
    -t) only=${2:?-t needs a pattern}; shift 2 ;;
    -*) echo "fuzz.sh: unknown option $1" >&2; usage >&2; exit 2 ;;
    *) seconds=$1; shift ;;
  esac
done
if ! [[ $seconds =~ ^[0-9]+$ && $seconds -gt 0 ]]; then
  echo "fuzz.sh: SECONDS must be a whole number above 0, not '$seconds'" >&2
  exit 2
fi
if ! [[ $jobs =~ ^[0-9]+$ && $jobs -gt 0 ]]; then
  echo "fuzz.sh: -j must be a whole number above 0, not '$jobs'" >&2
  exit 2
fi
# Each run works in its own directory; every path it is given must hold from there.
build_dir=$(realpath -m "$build_dir")

# The launcher's readers are fuzzed too; its library needs no toolkit, but its folder is only
# configured where wxWidgets is installed.
launcher=OFF
if command -v wx-config >/dev/null 2>&1; then launcher=ON; fi

echo "== configuring the fuzz preset in $build_dir"
cmake --preset fuzz -B "$build_dir" -DTARNIX_LAUNCHER=$launcher >"$build_dir.configure.log" 2>&1 ||
  { cat "$build_dir.configure.log" >&2; exit 1; }
rm -f "$build_dir.configure.log"

mapfile -t targets < <(ninja -C "$build_dir" -t targets all |
  sed -n 's/^fuzz_\([A-Za-z0-9_]*\): .*/\1/p' | sort -u | { grep -E -- "$only" || true; } |
  sed 's/^/fuzz_/')
if [ ${#targets[@]} -eq 0 ]; then
  echo "fuzz.sh: no fuzz target matches '$only'" >&2
  exit 2
fi
echo "== building ${#targets[@]} fuzz targets"
cmake --build "$build_dir" --target "${targets[@]}"

# Every target fuzz_NAME has its seeds in tests/fuzz/corpus/NAME.
corpora=$source_dir/tests/fuzz/corpus

runs=$build_dir/fuzz-runs
mkdir -p "$runs"
run_one() {
  local target=$1 name=${1#fuzz_}
  local binary work seeds
  binary=$(find "$build_dir" -type f -name "$target" -perm -u+x | head -n 1)
  work=$runs/$name
  mkdir -p "$work/corpus"
  rm -f "$work"/crash-* "$work"/leak-* "$work"/timeout-* "$work"/oom-*
  seeds=$(cat "$runs/$name.seeds")
  [ -n "$seeds" ] && [ -d "$seeds" ] || seeds=
  echo "TMPDIR=$scratch $binary -max_total_time=$seconds -timeout=60 -rss_limit_mb=4096 -print_final_stats=1" \
    "-artifact_prefix=$work/ $work/corpus ${seeds}" >"$work/command"
  # libFuzzer ends with 0 when the time is up; any other code comes with a finding. Targets
  # that lay out a CD do it under TMPDIR, in memory where there is room for it.
  (cd "$work" && TMPDIR=$scratch "$binary" -max_total_time="$seconds" -timeout=60 -rss_limit_mb=4096 \
    -print_final_stats=1 -artifact_prefix="$work/" "$work/corpus" ${seeds:+"$seeds"} \
    >"$work/log" 2>&1) && echo 0 >"$work/status" || echo $? >"$work/status"
}
export -f run_one
scratch=${TMPDIR:-/tmp}
if [ -d /dev/shm ] && [ -w /dev/shm ]; then scratch=/dev/shm; fi
export build_dir runs seconds scratch
# The runs are children of xargs: each finds its seed directory in a file.
for target in "${targets[@]}"; do
  name=${target#fuzz_}
  seeds=
  [ -d "$corpora/$name" ] && seeds=$corpora/$name
  echo "$seeds" >"$runs/$name.seeds"
done

echo "== running each target for $seconds s, $jobs at a time"
printf '%s\n' "${targets[@]}" | xargs -P "$jobs" -I{} bash -c 'run_one {}'

echo
printf '%-26s %10s %12s %10s %8s  %s\n' target seconds executions "exec/s" corpus result
findings=0
for target in "${targets[@]}"; do
  name=${target#fuzz_}
  work=$runs/$name
  log=$work/log
  final_stat() { sed -n "s/^stat::$1: *//p" "$log" | tail -n 1; }
  units=$(final_stat number_of_executed_units)
  speed=$(final_stat average_exec_per_sec)
  corpus=$(find "$work/corpus" -type f | wc -l)
  artifact=$(find "$work" -maxdepth 1 -type f \( -name 'crash-*' -o -name 'leak-*' \
    -o -name 'timeout-*' -o -name 'oom-*' \) | head -n 1)
  result=ok
  if [ "$(cat "$work/status")" != 0 ] || [ -n "$artifact" ]; then
    result="FINDING: $(head -c 1000 "$work/command" | cut -d' ' -f1-2) ${artifact:-(see $log)}"
    findings=$((findings + 1))
  fi
  [ -n "$(cat "$runs/$name.seeds")" ] || result="$result (no seed corpus)"
  printf '%-26s %10s %12s %10s %8s  %s\n' "$name" "$seconds" "${units:-?}" "${speed:-?}" \
    "$corpus" "$result"
done
echo
echo "Commands and logs: $runs/NAME/command, $runs/NAME/log"
if [ $findings -gt 0 ]; then
  echo "$findings target(s) found something; each FINDING line is the command that replays it" >&2
  exit 1
fi
