#!/usr/bin/env bash
# Whole-process benchmark of an installation: `install` headless through a whole installation
# of a large fixture CD, against a reference of `cp -r` of the same plain files plus `arctool
# extract` of the same members, in one run; the peak resident memory of `install` for the large
# CD and for one a tenth of its size; and the same installation in the window backend under
# Xvfb against headless.
#
#   bench/install/run.sh [BUILD_DIR] [MIB]
#
# BUILD_DIR defaults to build/default (install, arctool, scrtool and the sample CD image must be
# built there); MIB is the size of the large CD in MiB (default 320). Goals: install / reference
# at most 1.15; peak memory of the two CDs the same within 10 %; window / headless at most 1.10.
set -euo pipefail
cd "$(dirname "$0")/../.."
BUILD=$(realpath "${1:-build/default}")
MIB=${2:-320}
INSTALL=$BUILD/installer/app/install
ARCTOOL=$BUILD/tools/arctool/arctool
SCRTOOL=$BUILD/tools/scrtool/scrtool
for f in "$INSTALL" "$ARCTOOL" "$SCRTOOL" "$BUILD/cd-image/INSTALL/TARNIX.PAL"; do
  [[ -e $f ]] || { echo "bench/install: $f is missing; build the tree first" >&2; exit 2; }
done
WORK=$(mktemp -d "${TMPDIR:-/tmp}/tarnix-bench-install.XXXXXX")
trap 'rm -rf "$WORK"' EXIT

# make_cd DIR MIB: plain files DATA\Fnnnn.DAT and archive members of the same sizes, from 0 bytes
# to 8 MiB on a geometric scale, half text-like and half noise, about MIB MiB in all.
make_cd() {
  local dir=$1 mib=$2
  cp -r "$BUILD/cd-image/." "$dir"
  python3 - "$dir" "$mib" <<'PY'
import math, os, random, sys
root, mib = sys.argv[1], int(sys.argv[2])
target = mib * 1024 * 1024 // 2          # plain files; the members take as much again
top = 8 * 1024 * 1024
sizes, i = [0], 1
while sum(sizes) < target:
    sizes.append(int(top ** ((i % 97) / 96.0)))
    i += 1
rng = random.Random(1973)
words = [b"the ", b"map ", b"of ", b"tarnix ", b"river ", b"stone ", b"gate ", b"\r\n"]
def body(n, k):
    if k % 2:
        return rng.randbytes(n)
    out = bytearray()
    while len(out) < n:
        out += rng.choice(words)
    return bytes(out[:n])
os.makedirs(f"{root}/DATA", exist_ok=True)
os.makedirs(f"{root}/../tree/MAPS", exist_ok=True)
for k, n in enumerate(sizes):
    data = body(n, k)
    with open(f"{root}/DATA/F{k:04d}.DAT", "wb") as f: f.write(data)
    sub = "MAPS/" if k % 3 == 0 else ""
    with open(f"{root}/../tree/{sub}M{k:04d}.BIN", "wb") as f: f.write(data)
print(f"{len(sizes)} plain files and as many members, {2 * sum(sizes) >> 20} MiB", file=sys.stderr)
PY
  "$ARCTOOL" create "$dir/../tree" "$dir/GAME.ARC" >/dev/null
  printf 'DATA\\*.DAT DATA\\\r\n#GAME.ARC *.*\r\n#GAME.ARC MAPS\\*.*\r\n' >"$dir/INSTALL/FULL.LST"
  python3 - "$dir/script.txt" <<'PY'
import re, sys
text = open("cd/install.txt").read()
text = re.sub(r"#menu main .*?#endmenu", "#menu main MainTopic\nInstall^:BEGIN installtype installpath nosound x x x\n#endmenu", text, flags=re.S)
text += "\n#set installpath=C:\\TARNIX\n#set installtype=full\n#set sourcepath=\n#type full :Full :FULL.LST :700\n"
text += "#text InstallText\n40\n1\nInstalling Tarnix\n#endtext\n#text DOSText\nDone.\n#endtext\n"
text += "#dialog scanningDialog1\n84\n#B No 0\n#enddialog\n"
open(sys.argv[1], "w", newline="\r\n").write(text)
PY
  "$SCRTOOL" scramble "$dir/script.txt" "$dir/INSTALL.SCR" >/dev/null
  rm -f "$dir/script.txt"
}

# run_install CASE BACKEND: one installation onto a fresh C:, prints "seconds peak_kib".
run_install() {
  local case=$1 backend=$2
  rm -rf "$WORK/$case/c" && mkdir -p "$WORK/$case/c"
  printf '[drives]\nC = %s\nD = %s\ncd = D\n[windows]\ndirectory =\n' "$WORK/$case/c" "$WORK/$case/cd" >"$WORK/$case/machine.conf"
  # The long wait keeps the input from running out while the run presents its frames.
  printf 'wait 400\npress Enter\nwait 20\npress Enter\nwait 100000000\n' >"$WORK/$case/input.txt"
  local prefix=()
  [[ $backend == sdl ]] && prefix=(xvfb-run -a)
  TARNIX_PC=$backend TARNIX_CONFIG="$WORK/$case/machine.conf" TARNIX_INPUT="$WORK/$case/input.txt" \
    "${prefix[@]}" /usr/bin/time -f '%e %M' -o "$WORK/$case/time.txt" "$INSTALL" >/dev/null </dev/null || true
  [[ -s $WORK/$case/c/TARNIX/DATA/F0001.DAT ]] || { echo "bench/install: the $backend run installed nothing" >&2; exit 1; }
  cat "$WORK/$case/time.txt"
}

mkdir -p "$WORK/large/cd" "$WORK/small/cd"
make_cd "$WORK/large/cd" "$MIB"
make_cd "$WORK/small/cd" $((MIB / 10))
sync

read -r t_install rss_large < <(run_install large headless)
start=$(date +%s.%N)
mkdir -p "$WORK/ref/DATA" "$WORK/ref/arc"
cp -r "$WORK/large/cd/DATA/." "$WORK/ref/DATA/"
"$ARCTOOL" extract "$WORK/large/cd/GAME.ARC" "$WORK/ref/arc" >/dev/null
t_ref=$(echo "$(date +%s.%N) - $start" | bc)
read -r _ rss_small < <(run_install small headless)

echo "install headless:       ${t_install} s, reference (cp -r + arctool extract): ${t_ref} s"
echo "time ratio:             $(echo "scale=3; $t_install / $t_ref" | bc) (goal <= 1.15)"
echo "peak RSS large / small: ${rss_large} KiB / ${rss_small} KiB, ratio $(echo "scale=3; $rss_large / $rss_small" | bc) (goal within 10 %)"
installed=$(du -sb --apparent-size "$WORK/large/c/TARNIX/DATA" | cut -f1)
copied=$(du -sb --apparent-size "$WORK/ref/DATA" | cut -f1)
[[ $installed == "$copied" ]] || { echo "bench/install: installed $installed plain bytes, expected $copied" >&2; exit 1; }
# The window backend reads no input script, so its run needs a key press at the menu and at the
# search question; it is measured only on request.
if [[ ${BENCH_WINDOW:-0} == 1 ]] && command -v xvfb-run >/dev/null; then
  read -r t_window _ < <(run_install large sdl)
  echo "window under Xvfb:      ${t_window} s, ratio to headless $(echo "scale=3; $t_window / $t_install" | bc) (goal <= 1.10)"
else
  echo "window under Xvfb:      not measured (BENCH_WINDOW=1 asks for it)"
fi
