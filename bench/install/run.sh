#!/usr/bin/env bash
# Whole-process benchmark of an installation: `install` headless through a whole installation
# of a large fixture CD, against a reference of `cp -r` of the same plain files plus `arctool
# extract` of the same members; the peak resident memory of `install` for the large CD and for
# one a tenth of its size; and the same installation in the window backend under Xvfb against
# headless.
#
#   bench/install/run.sh [BUILD_DIR] [MIB]
#
# BUILD_DIR defaults to build/default (install, arctool, scrtool and the sample CD image must be
# built there); MIB is the size of the large CD in MiB (default 320). Goals, each printed as met
# or missed: install / reference at most 1.05; peak memory of the two CDs the same within 10 %;
# window / headless at most 1.10.
#
# BENCH_ISO=1 measures instead an installation of the large CD from an ISO image of it (made
# with xorriso, the D: drive of the machine configuration) against the same from its directory;
# goal: image / directory at most 1.10.
#
# Settings: BENCH_REPEAT=N runs of each side (default 5); BENCH_WINDOW=0 leaves the window out;
# BENCH_KEEP=1 keeps the work directory (its path is printed) for profiling by hand;
# BENCH_INSTALL=FILE measures that install program instead (an older build, for before and after).
#
# Each side runs BENCH_REPEAT times, the two sides in turns (the order swapped every round), each
# run onto a freshly emptied destination with nothing left to write back (sync before it); the
# CDs are read once before the first run, so every run reads them from the page cache. Figures
# are medians, with the lowest and highest run beside them: other work on the machine shows as
# a wide spread. The window is compared with headless on the installation itself, from the
# moment the settings file is written (just before the first file is copied) to the end of the
# process, since everything before it (title screen, fades, menus) waits for the 70 Hz retrace
# in a window and costs nothing headless.
set -euo pipefail
export LC_ALL=C
SELF=$(realpath "$0")
cd "$(dirname "$SELF")/../.."
BUILD=$(realpath "${1:-build/default}")
MIB=${2:-320}
REPEAT=${BENCH_REPEAT:-5}
INSTALL=${BENCH_INSTALL:-$BUILD/installer/app/tarnix-install}
ARCTOOL=$BUILD/tools/arctool/arctool
SCRTOOL=$BUILD/tools/scrtool/scrtool
for f in "$INSTALL" "$ARCTOOL" "$SCRTOOL" "$BUILD/cd-image/INSTALL/TARNIX.PAL"; do
  [[ -e $f ]] || { echo "bench/install: $f is missing; build the tree first" >&2; exit 2; }
done
[[ $REPEAT =~ ^[1-9][0-9]*$ ]] || { echo "bench/install: BENCH_REPEAT must be a count" >&2; exit 2; }
SETTINGS_FILE=$(sed -n 's/^outp_file=\(.*\)$/\1/p' cd/install.txt | tr -d '\r')

# make_cd DIR MIB: plain files DATA\Fnnnn.DAT and archive members of the same sizes and bytes,
# about MIB MiB in all, half text-like and half noise. Sizes mix a geometric scale from 1 byte to
# 8 MiB with more small files (1 byte to 64 KiB) than large ones, as on a game CD: about a
# thousand plain files for 320 MiB.
make_cd() {
  local dir=$1 mib=$2
  # The sample CD gives the art (palette, images, font) and nothing else: its own files and
  # lists would change what is measured.
  cp -r "$BUILD/cd-image/INSTALL" "$dir/"
  python3 - "$dir" "$mib" <<'PY'
import os, random, sys
root, mib = sys.argv[1], int(sys.argv[2])
target = mib * 1024 * 1024 // 2          # plain files; the members take as much again
top, small = 8 * 1024 * 1024, 64 * 1024
rng = random.Random(1973)
scale = [int(top ** (k / 96)) for k in range(97)] + [int(small ** (k / 239)) for k in range(240)]
sizes, pool = [0], []
while sum(sizes) < target:
    if not pool:
        pool = scale[:]
        rng.shuffle(pool)
    sizes.append(pool.pop())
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
# The search for the predecessor is answered No; the first dialog of a name is the one shown.
search = "#dialog scanningDialog1\n84\n#B No 0\n#enddialog\n"
text, found = re.subn(r"#dialog scanningDialog1\n.*?#enddialog\n", lambda m: search, text, count=1, flags=re.S)
if not found:
    text += search
open(sys.argv[1], "w", newline="\r\n").write(text)
PY
  "$SCRTOOL" scramble "$dir/script.txt" "$dir/INSTALL.SCR" >/dev/null
  rm -f "$dir/script.txt"
  # Enter at the menu, Enter at the search question; the long wait keeps the input from running
  # out while the run presents its frames (a few thousand), and ends a run that waits for
  # something the script does not answer.
  printf 'wait 400\npress Enter\nwait 20\npress Enter\nwait 200000\n' >"$dir/../input.txt"
  printf '[drives]\nC = %s\nD = %s\ncd = D\n[windows]\ndirectory =\n' "$dir/../c" "$dir" \
    >"$dir/../machine.conf"
}

seconds_since() {  # seconds_since START [END]: END (default now) - START, in seconds
  awk -v a="$1" -v b="${2:-$EPOCHREALTIME}" 'BEGIN { printf "%.4f", b - a }'
}

# run_install CASE BACKEND [CONFIG]: one installation onto an emptied C: (with the machine
# configuration CONFIG, by default the case's own); prints "whole phase peak_kib": seconds of the
# whole process, seconds from the settings file to the end, peak RSS.
run_install() {
  local dir=$WORK/$1 backend=$2 config=${3:-$WORK/$1/machine.conf}
  rm -rf "$dir/c" && mkdir -p "$dir/c" && sync
  local start=$EPOCHREALTIME code=0
  TARNIX_PC=$backend TARNIX_CONFIG="$config" TARNIX_INPUT="$dir/input.txt" \
    timeout 900 /usr/bin/time -f '%M' -o "$dir/rss.txt" "$INSTALL" >"$dir/console.txt" </dev/null ||
    code=$?
  local end=$EPOCHREALTIME
  if [[ $code != 0 ]]; then
    echo "bench/install: the $backend run of $1 ended with code $code:" >&2
    tail -n 5 "$dir/console.txt" >&2
    exit 1
  fi
  local plain members
  plain=$(du -sb --apparent-size "$dir/c/TARNIX/DATA" | cut -f1)
  members=$(($(du -sb --apparent-size "$dir/c/TARNIX" | cut -f1) - plain))
  [[ $plain == "$(cat "$dir/plain_bytes")" && $members -ge $(cat "$dir/member_bytes") ]] || {
    echo "bench/install: the $backend run of $1 installed $plain plain bytes (of $(cat "$dir/plain_bytes"))" >&2
    exit 1
  }
  local begun
  begun=$(stat -c %.9Y "$dir/c/TARNIX/$SETTINGS_FILE")
  echo "$(seconds_since "$start" "$end") $(seconds_since "$begun" "$end") $(tail -n 1 "$dir/rss.txt")"
}

# run_reference: cp -r of the plain files and arctool extract of the archive; prints seconds.
run_reference() {
  rm -rf "$WORK/ref" && mkdir -p "$WORK/ref/DATA" "$WORK/ref/arc" && sync
  local start=$EPOCHREALTIME
  cp -r "$WORK/large/cd/DATA/." "$WORK/ref/DATA/"
  "$ARCTOOL" extract "$WORK/large/cd/GAME.ARC" "$WORK/ref/arc" >/dev/null
  seconds_since "$start"
  echo
}

# stats FILE COLUMN: "median (min-max)" of a column of numbers.
stats() {
  sort -g -k"$2,$2" "$1" | awk -v c="$2" '{ v[NR] = $c }
    END { m = NR % 2 ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2;
          printf "%.3f (%.3f-%.3f)", m, v[1], v[NR] }'
}
median() { stats "$1" "$2" | cut -d' ' -f1; }
ratio() { awk -v a="$1" -v b="$2" 'BEGIN { printf "%.3f", a / b }'; }
# judged RATIO LIMIT: the ratio and whether it meets its goal of at most LIMIT.
judged() { awk -v r="$1" -v l="$2" 'BEGIN { printf "%s (goal <= %s: %s)", r, l, (r <= l ? "met" : "MISSED") }'; }

# The window runs: this script again under one X server (BENCH_WINDOW_PASS names the work
# directory), headless runs taking turns with them under the same load.
if [[ -n ${BENCH_WINDOW_PASS:-} ]]; then
  WORK=$BENCH_WINDOW_PASS
  : >"$WORK/window.txt"
  : >"$WORK/headless.txt"
  for ((i = 1; i <= REPEAT; ++i)); do
    if ((i % 2)); then
      run_install large sdl >>"$WORK/window.txt"
      run_install large headless >>"$WORK/headless.txt"
    else
      run_install large headless >>"$WORK/headless.txt"
      run_install large sdl >>"$WORK/window.txt"
    fi
  done
  exit 0
fi

WORK=$(mktemp -d "${TMPDIR:-/tmp}/tarnix-bench-install.XXXXXX")
if [[ ${BENCH_KEEP:-0} == 1 ]]; then
  echo "work directory: $WORK (kept)"
else
  trap 'rm -rf "$WORK"' EXIT
fi

for case in large small; do
  mkdir -p "$WORK/$case/cd"
  make_cd "$WORK/$case/cd" "$([[ $case == large ]] && echo "$MIB" || echo $((MIB / 10)))"
  du -sb --apparent-size "$WORK/$case/cd/DATA" | cut -f1 >"$WORK/$case/plain_bytes"
  du -sb --apparent-size "$WORK/$case/tree" | cut -f1 >"$WORK/$case/member_bytes"
  rm -rf "$WORK/$case/tree"
done
if [[ ${BENCH_ISO:-0} == 1 ]]; then
  command -v xorriso >/dev/null || { echo "bench/install: BENCH_ISO=1 needs xorriso" >&2; exit 2; }
  xorriso -as mkisofs -quiet -iso-level 1 -V BENCH -o "$WORK/large/cd.iso" "$WORK/large/cd" 2>/dev/null
  sed "s|^D = .*|D = $WORK/large/cd.iso|" "$WORK/large/machine.conf" >"$WORK/large/machine-iso.conf"
  cat "$WORK"/large/cd/DATA/* "$WORK"/large/cd/GAME.ARC "$WORK/large/cd.iso" >/dev/null
  sync
  : >"$WORK/directory.txt"
  : >"$WORK/image.txt"
  for ((i = 1; i <= REPEAT; ++i)); do
    if ((i % 2)); then
      run_install large headless >>"$WORK/directory.txt"
      run_install large headless "$WORK/large/machine-iso.conf" >>"$WORK/image.txt"
    else
      run_install large headless "$WORK/large/machine-iso.conf" >>"$WORK/image.txt"
      run_install large headless >>"$WORK/directory.txt"
    fi
  done
  echo "runs of each side:      $REPEAT; medians, lowest and highest run in brackets"
  echo "from the directory:     $(stats "$WORK/directory.txt" 1) s"
  echo "from the ISO image:     $(stats "$WORK/image.txt" 1) s ($(du -m "$WORK/large/cd.iso" | cut -f1) MiB)"
  echo "image / directory:      $(judged "$(ratio "$(median "$WORK/image.txt" 1)" "$(median "$WORK/directory.txt" 1)")" 1.10)"
  exit 0
fi

# The same warm page cache for every run of both sides.
cat "$WORK"/large/cd/DATA/* "$WORK"/large/cd/GAME.ARC "$WORK"/small/cd/DATA/* >/dev/null
sync

: >"$WORK/install.txt"
: >"$WORK/reference.txt"
: >"$WORK/small.txt"
for ((i = 1; i <= REPEAT; ++i)); do
  if ((i % 2)); then
    run_install large headless >>"$WORK/install.txt"
    run_reference >>"$WORK/reference.txt"
  else
    run_reference >>"$WORK/reference.txt"
    run_install large headless >>"$WORK/install.txt"
  fi
  run_install small headless >>"$WORK/small.txt"
done

t_install=$(median "$WORK/install.txt" 1)
t_ref=$(median "$WORK/reference.txt" 1)
rss_large=$(median "$WORK/install.txt" 3)
rss_small=$(median "$WORK/small.txt" 3)
echo "runs of each side:      $REPEAT; medians, lowest and highest run in brackets"
echo "install headless:       $(stats "$WORK/install.txt" 1) s"
echo "reference:              $(stats "$WORK/reference.txt" 1) s (cp -r + arctool extract)"
echo "time ratio:             $(judged "$(ratio "$t_install" "$t_ref")" 1.05)"
echo "peak RSS large / small: ${rss_large%.*} KiB / ${rss_small%.*} KiB, ratio $(ratio "$rss_large" "$rss_small") (goal within 10 %)"

if [[ ${BENCH_WINDOW:-1} == 0 ]]; then
  echo "window under Xvfb:      not measured (BENCH_WINDOW=0)"
  exit 0
fi
if ! command -v xvfb-run >/dev/null; then
  echo "window under Xvfb:      not measured (no xvfb-run; Debian's xvfb has it)"
  exit 0
fi
BENCH_WINDOW_PASS=$WORK xvfb-run -a -s "-screen 0 1280x1024x24" bash "$SELF" "$BUILD" "$MIB"
echo "installation, window:   $(stats "$WORK/window.txt" 2) s (whole process $(stats "$WORK/window.txt" 1) s)"
echo "installation, headless: $(stats "$WORK/headless.txt" 2) s"
echo "window / headless:      $(judged "$(ratio "$(median "$WORK/window.txt" 2)" "$(median "$WORK/headless.txt" 2)")" 1.10)"
