#!/usr/bin/env bash
# Whole-process benchmark of an uninstall: the launcher's deletion of a large game directory
# (`delete_tree_bench`, which calls the DeleteTree of Quellan's Uninstall on the host's files)
# against `rm -rf` of a copy of the same tree.
#
#   bench/uninstall/run.sh [BUILD_DIR]
#
# BUILD_DIR defaults to build/default (bench/uninstall/delete_tree_bench must be built there).
# Goal: deletion / rm -rf at most 1.3.
#
# Settings: BENCH_REPEAT=N rounds (default 9); BENCH_KEEP=1 keeps the work directory (its path
# is printed) for profiling by hand; BENCH_DELETE=FILE measures that program instead (an older
# build, for before and after).
#
# The tree holds 10,000 files in 40 directories (the top, 8 below it and 31 below those), small
# files of mixed sizes (none to 16 KiB, most under 2 KiB), made once and copied afresh before
# every run, with the copy written back to disk (sync) before the clock starts. Each round runs
# both sides, the order swapped every round. Figures are medians, with the lowest and highest
# run beside them: other work on the machine shows as a wide spread.
#
# The work directory lies in TMPDIR (default /tmp). On a disk file system the journal's work
# for each removed file takes most of both times; TMPDIR=/dev/shm shows the launcher's own
# share best.
set -euo pipefail
export LC_ALL=C
SELF=$(realpath "$0")
cd "$(dirname "$SELF")/../.."
BUILD=$(realpath "${1:-build/default}")
REPEAT=${BENCH_REPEAT:-9}
DELETE=${BENCH_DELETE:-$BUILD/bench/uninstall/delete_tree_bench}
[[ -x $DELETE ]] || { echo "bench/uninstall: $DELETE is missing; build the tree first" >&2; exit 2; }
[[ $REPEAT =~ ^[1-9][0-9]*$ ]] || { echo "bench/uninstall: BENCH_REPEAT must be a count" >&2; exit 2; }

WORK=$(mktemp -d "${TMPDIR:-/tmp}/tarnix-bench-uninstall.XXXXXX")
if [[ ${BENCH_KEEP:-0} == 1 ]]; then
  echo "work directory: $WORK"
else
  trap 'rm -rf "$WORK"' EXIT
fi

python3 - "$WORK/tree" <<'PY'
import os, random, sys
root = sys.argv[1]
rng = random.Random(1995)
dirs = []
for a in range(8):
    top = os.path.join(root, f"DIR{a}")
    dirs.append(top)
    dirs += [os.path.join(top, f"SUB{b}") for b in range(4)]
dirs.insert(0, root)  # the top holds files too, as a game directory does
dirs = dirs[:40]
for d in dirs:
    os.makedirs(d, exist_ok=True)
for n in range(10000):
    d = dirs[n % len(dirs)]
    size = min(int(rng.expovariate(1 / 1500)), 16384)
    with open(os.path.join(d, f"F{n:05d}.DAT"), "wb") as f:
        f.write(rng.randbytes(size))
PY
files=$(find "$WORK/tree" -type f | wc -l)
dirs=$(find "$WORK/tree" -type d | wc -l)
[[ $files == 10000 && $dirs == 40 ]] || { echo "bench/uninstall: made $files files in $dirs directories" >&2; exit 1; }

seconds_since() {  # seconds_since START [END]: END (default now) - START, in seconds
  awk -v a="$1" -v b="${2:-$EPOCHREALTIME}" 'BEGIN { printf "%.4f", b - a }'
}

# run SIDE: deletes a fresh copy of the tree with SIDE (launcher or rm); prints seconds.
run() {
  rm -rf "$WORK/copy"
  cp -a "$WORK/tree" "$WORK/copy"
  sync
  local start=$EPOCHREALTIME end
  if [[ $1 == launcher ]]; then
    "$DELETE" "$WORK/copy"
  else
    rm -rf "$WORK/copy"
  fi
  end=$EPOCHREALTIME
  [[ ! -e $WORK/copy ]] || { echo "bench/uninstall: $1 left $WORK/copy behind" >&2; exit 1; }
  seconds_since "$start" "$end"
  echo
}

: >"$WORK/launcher.txt"
: >"$WORK/rm.txt"
for ((i = 1; i <= REPEAT; ++i)); do
  if ((i % 2)); then
    run launcher >>"$WORK/launcher.txt"
    run rm >>"$WORK/rm.txt"
  else
    run rm >>"$WORK/rm.txt"
    run launcher >>"$WORK/launcher.txt"
  fi
done

# stats FILE: "median (min-max)" of a column of numbers.
stats() {
  sort -g "$1" | awk '{ v[NR] = $1 }
    END { m = NR % 2 ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2;
          printf "%.4f (%.4f-%.4f)", m, v[1], v[NR] }'
}
median() { stats "$1" | cut -d' ' -f1; }

t_launcher=$(median "$WORK/launcher.txt")
t_rm=$(median "$WORK/rm.txt")
ratio=$(awk -v a="$t_launcher" -v b="$t_rm" 'BEGIN { printf "%.3f", a / b }')
verdict=$(awk -v r="$ratio" 'BEGIN { print (r <= 1.3 ? "met" : "MISSED") }')
echo "tree:                   $files files in $dirs directories, $(du -sh "$WORK/tree" | cut -f1)"
echo "rounds:                 $REPEAT; medians, lowest and highest run in brackets, seconds"
echo "launcher's DeleteTree:  $(stats "$WORK/launcher.txt")"
echo "rm -rf:                 $(stats "$WORK/rm.txt")"
echo "ratio:                  $ratio (goal <= 1.3: $verdict)"
