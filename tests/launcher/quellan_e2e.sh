#!/usr/bin/env bash
# End-to-end runs of the real Quellan dialog under Xvfb on a fixture machine.
#   quellan_e2e.sh QUELLAN FIXTURES OUTDIR CASE PICTURE
# PICTURE is yes when Quellan was built with the CD's picture, no otherwise.
# CASE install-uninstall: Install runs the fixture installer from the CD, Run becomes the
#   default, Uninstall answered Yes removes the game and the location file and puts the
#   buttons back; the dialog is captured at each step into OUTDIR for review.
# CASE second-copy: a second copy brings the first one forward and ends at once.
set -euo pipefail
quellan=$1 fixtures=$2 out=$3 case=$4 picture=${5:-no}

if ! command -v xvfb-run >/dev/null; then
  echo "SKIP: xvfb-run is not installed, so no display server can be started"
  exit 77
fi

mkdir -p "$out"
work=$(mktemp -d)
trap 'chmod -R u+w "$work" 2>/dev/null; rm -rf "$work"' EXIT
mkdir -p "$work/c/WINDOWS" "$work/cd" "$work/outside" "$work/runtime"
chmod 700 "$work/runtime"
cp "$fixtures/cd/INSTALL.SH" "$work/cd/"
source "$fixtures/make_pif.sh"
make_pif "$work/cd/INSTALL.PIF" 'D:\INSTALL.SH' 'D:\'
echo "a saved game that is not the game's own" >"$work/outside/KEEP.SAV"
cat >"$work/machine.conf" <<CONF
[drives]
C = $work/c
D = $work/cd
cd = D
[windows]
directory = C:\\WINDOWS
[dos]
emulator =
CONF

# GTK, GLib and D-Bus keep allocations until the process ends, which LeakSanitizer takes for
# leaks in a sanitizer build; the launcher's own code is checked for leaks by its unit tests.
export ASAN_OPTIONS=${ASAN_OPTIONS:+$ASAN_OPTIONS:}detect_leaks=0
export TARNIX_CONFIG=$work/machine.conf
export XDG_RUNTIME_DIR=$work/runtime
export FIXTURE_DIR=$fixtures FIXTURE_C=$work/c FIXTURE_OUTSIDE=$work/outside
cd "$work/cd"

fail() {
  echo "FAIL: $*"
  exit 1
}

script_for() {
  sed -e "s|@OUT@|$2|g" -e "s|@PICTURE@|$picture|g" "$fixtures/$1" >"$work/$1"
  echo "$work/$1"
}

case $case in
install-uninstall)
  status=0
  TARNIX_LAUNCHER_SCRIPT=$(script_for install_uninstall.script "$out") \
    xvfb-run -a -s "-screen 0 800x600x24" "$quellan" >"$work/stdout" 2>"$work/stderr" || status=$?
  cat "$work/stdout" "$work/stderr"
  [[ $status -eq 0 ]] || fail "Quellan ended with $status"
  [[ -e $work/c/installer-ran ]] || fail "the fixture installer did not run"
  grep -q "fixture installer: running in $work/cd, WINDIR=C:\\\\WINDOWS" "$work/stdout" ||
    fail "the installer did not run in the CD's directory with WINDIR"
  grep -qx "message: Uninstall Tarnix? | Are you sure you want to uninstall Tarnix? -> yes" \
    "$work/stdout" || fail "the uninstall question was not asked as it should be"
  [[ $(grep -c '^message:' "$work/stdout") -eq 1 ]] || fail "other message boxes came up"
  [[ ! -e $work/c/TARNIX ]] || fail "the game directory is still there: $(find "$work/c/TARNIX")"
  [[ ! -e $work/c/WINDOWS/TARNIX.DAT ]] || fail "the location file is still there"
  [[ -d $work/c/WINDOWS ]] || fail "the Windows directory went too"
  [[ -f $work/outside/KEEP.SAV ]] || fail "the uninstall followed a link out of the game"
  for png in not-installed installed uninstalled; do
    [[ -s $out/$png.png ]] || fail "no capture $png.png"
  done
  echo "PASS: install and uninstall through the dialog; captures in $out"
  ;;
second-copy)
  first_status=0
  TARNIX_LAUNCHER_SCRIPT=$(script_for second_copy.script "$work") \
    xvfb-run -a -s "-screen 0 800x600x24" "$quellan" >"$work/first.out" 2>&1 &
  first=$!
  for _ in $(seq 600); do
    [[ -e $work/first.ready ]] && break
    kill -0 "$first" 2>/dev/null || break
    sleep 0.1
  done
  [[ -e $work/first.ready ]] || { cat "$work/first.out"; fail "the first copy did not come up"; }
  second_status=0
  # The second copy needs no display of its own to find the first; it gets one all the same,
  # so that a copy that wrongly starts a dialog is caught by its script-less wait ending.
  TARNIX_LAUNCHER_SCRIPT= timeout 60 xvfb-run -a "$quellan" >"$work/second.out" 2>&1 ||
    second_status=$?
  touch "$work/second.done"
  wait "$first" || first_status=$?
  cat "$work/first.out" "$work/second.out"
  [[ $second_status -eq 0 ]] || fail "the second copy ended with $second_status"
  [[ $first_status -eq 0 ]] || fail "the first copy ended with $first_status"
  grep -q "another copy was started; this one comes to the front" "$work/first.out" ||
    fail "the first copy was not asked to come to the front"
  echo "PASS: the second copy brought the first forward and ended"
  ;;
*)
  fail "unknown case $case"
  ;;
esac
