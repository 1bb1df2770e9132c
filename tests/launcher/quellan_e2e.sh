#!/usr/bin/env bash
# End-to-end runs of the real Quellan dialog under Xvfb on a fixture machine.
#   quellan_e2e.sh QUELLAN FIXTURES OUTDIR CASE PICTURE
# PICTURE is yes when Quellan was built with the CD's picture, no otherwise.
# CASE install-uninstall: Install runs the fixture installer from the CD, Run becomes the
#   default, Uninstall answered Yes removes the game and the location file and puts the
#   buttons back; the dialog is captured at each step into OUTDIR for review.
# CASE second-copy: a second copy brings the first one forward and ends at once.
# CASE no-display: with no display Quellan says so and ends with a non-zero code, at once.
# CASE no-cd: started outside the CD, Quellan asks where the CD is, installs from it and
#   remembers it in the machine configuration, whose other lines stay as they were; started
#   again, it asks nothing.
# CASE dos-cd: the CD's INSTALL.PIF names a DOS installer; Install runs tarnix-install (from
#   PATH) with --cd and the launcher's configuration instead. CASE dos-cd-own-program: with
#   cd-program = yes the DOS emulator runs the CD's own installer.
# CASE missing-player: a configured media player that is not there is reported once, with why.
# CASE image-cd: the CD drive is an ISO image: a demo video plays from a temporary copy, which
#   is gone afterwards, and Install runs tarnix-install (from PATH) on the image.
set -euo pipefail
quellan=$1 fixtures=$2 out=$3 case=$4 picture=${5:-no}

fail() {
  echo "FAIL: $*"
  exit 1
}

if [[ $case == no-display ]]; then
  status=0
  env -u DISPLAY -u WAYLAND_DISPLAY timeout 60 "$quellan" </dev/null >"${TMPDIR:-/tmp}/quellan-nodisplay.$$" 2>&1 ||
    status=$?
  output=$(cat "${TMPDIR:-/tmp}/quellan-nodisplay.$$")
  rm -f "${TMPDIR:-/tmp}/quellan-nodisplay.$$"
  echo "$output"
  [[ $status -ne 124 ]] || fail "Quellan hung without a display"
  [[ $status -ne 0 ]] || fail "Quellan ended with 0 without a display"
  grep -qx "Quellan: cannot open its window: there is no display (neither DISPLAY nor WAYLAND_DISPLAY is set)." \
    <<<"$output" || fail "Quellan did not name the cause"
  grep -qx "Start Quellan from a desktop session." <<<"$output" || fail "Quellan did not say the way on"
  echo "PASS: without a display Quellan ended with $status and said why"
  exit 0
fi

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

script_for() {
  sed -e "s|@OUT@|$2|g" -e "s|@PICTURE@|$picture|g" -e "s|@CD@|$work/cd|g" "$fixtures/$1" \
    >"$work/$1"
  echo "$work/$1"
}

# Runs Quellan with a script under Xvfb; its output is in $work/stdout and $work/stderr.
run_quellan() {
  local status=0
  TARNIX_LAUNCHER_SCRIPT=$(script_for "$1" "$out") \
    xvfb-run -a -s "-screen 0 800x600x24" "$quellan" >"$work/stdout" 2>"$work/stderr" || status=$?
  cat "$work/stdout" "$work/stderr"
  [[ $status -eq 0 ]] || fail "Quellan ended with $status ($1)"
}

# A CD pressed for DOS: INSTALL.PIF names D:\INSTALL.EXE, a DOS program. tarnix-install on
# PATH notes how it was started and then installs as the fixture installer does.
make_dos_cd() {
  printf 'MZ\x90\x00' >"$work/cd/INSTALL.EXE"
  make_pif "$work/cd/INSTALL.PIF" 'D:\INSTALL.EXE' 'D:\'
  mkdir -p "$work/bin"
  cat >"$work/bin/tarnix-install" <<'SH'
#!/usr/bin/env bash
echo "tarnix-install: $* TARNIX_CONFIG=$TARNIX_CONFIG" >>"$FIXTURE_LOG"
# The real one takes the Windows directory from the machine configuration, not from WINDIR.
WINDIR=${WINDIR-unset} exec bash "$FIXTURE_DIR/cd/INSTALL.SH"
SH
  cat >"$work/bin/fake-dosbox" <<'SH'
#!/usr/bin/env bash
echo "emulator: $*" >>"$FIXTURE_LOG"
SH
  chmod +x "$work/bin/tarnix-install" "$work/bin/fake-dosbox"
  export PATH="$work/bin:$PATH" FIXTURE_LOG=$work/started.log
  : >"$FIXTURE_LOG"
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
  grep -qxF "message: Uninstall Tarnix? | Are you sure you want to uninstall Tarnix? / C:\\TARNIX -> yes" \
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
no-cd)
  # A configuration written by hand: comments, another section, no CD drive.
  cat >"$work/machine.conf" <<CONF
# The test machine, written by hand.
[drives]
C = $work/c      ; the hard disk
cd = D
[windows]
directory = C:\\WINDOWS
[dos]
emulator =
CONF
  cp "$work/machine.conf" "$work/machine.conf.before"
  cd "$work/outside"
  run_quellan no_cd.script
  grep -qxF "chooser: Where is the Tarnix CD? Choose its INSTALL.PIF or its directory, or a CD image file (.iso or .cue). -> $work/cd" \
    "$work/stdout" || fail "Quellan did not ask for the CD's directory"
  [[ -e $work/c/installer-ran ]] || fail "the installer of the chosen CD did not run"
  expected=$(sed "/^cd = D$/a D = $work/cd" "$work/machine.conf.before")
  [[ $(cat "$work/machine.conf") == "$expected" ]] ||
    fail "the configuration is not the old one with the CD's line added:
$(diff <(echo "$expected") "$work/machine.conf")"
  [[ $(find "$work" -maxdepth 1 -name '.machine.conf*' | wc -l) -eq 0 ]] ||
    fail "a temporary file was left beside the configuration"
  run_quellan remembered_cd.script
  ! grep -q '^chooser:' "$work/stdout" || fail "Quellan asked again"
  echo "PASS: Quellan asked for the CD, installed from it and remembered it"
  ;;
dos-cd)
  make_dos_cd
  run_quellan dos_cd.script
  [[ $(cat "$FIXTURE_LOG") == "tarnix-install: --cd $work/cd TARNIX_CONFIG=$work/machine.conf" ]] ||
    fail "tarnix-install was not started with the CD and the configuration: $(cat "$FIXTURE_LOG")"
  [[ -e $work/c/installer-ran ]] || fail "nothing was installed"
  echo "PASS: the CD's DOS installer was replaced by tarnix-install"
  ;;
dos-cd-own-program)
  make_dos_cd
  cat >"$work/machine.conf" <<CONF
[drives]
C = $work/c
D = $work/cd
[dos]
emulator = fake-dosbox
[installer]
cd-program = yes
CONF
  run_quellan dos_cd_own_program.script
  grep -q '^emulator: .*D:\\INSTALL.EXE' "$FIXTURE_LOG" ||
    fail "the emulator was not given the CD's installer: $(cat "$FIXTURE_LOG")"
  ! grep -q '^tarnix-install' "$FIXTURE_LOG" || fail "tarnix-install ran all the same"
  echo "PASS: with cd-program = yes the CD's own installer went to the DOS emulator"
  ;;
missing-player)
  mkdir -p "$work/cd/DEMOS"
  printf 'RIFF' >"$work/cd/DEMOS/TARNIX.AVI"
  cat >>"$work/machine.conf" <<CONF
[media]
player = $work/no-such-player
CONF
  run_quellan missing_player.script
  grep -qx "message: Tarnix Autorun | $work/no-such-player cannot be started: No such file or directory -> ok" \
    "$work/stdout" || fail "the missing player was not reported once, with its reason"
  echo "PASS: a missing media player is reported once, with its reason"
  ;;
image-cd)
  command -v xorriso >/dev/null || fail "xorriso is not installed (scripts/setup.sh installs it)"
  mkdir -p "$work/image/DEMOS" "$work/bin" "$work/tmp"
  printf 'RIFF tarnix' >"$work/image/DEMOS/TARNIX.AVI"
  printf '\x7fELF' >"$work/image/INSTALL.EXE"
  make_pif "$work/image/INSTALL.PIF" 'D:\INSTALL.EXE' 'D:\'
  xorriso -as mkisofs -quiet -iso-level 1 -o "$work/cd.iso" "$work/image"
  export PATH="$work/bin:$PATH" FIXTURE_LOG=$work/started.log TMPDIR=$work/tmp
  : >"$FIXTURE_LOG"
  cat >"$work/bin/tarnix-install" <<'SH'
#!/usr/bin/env bash
echo "tarnix-install: $* TARNIX_CONFIG=$TARNIX_CONFIG" >>"$FIXTURE_LOG"
WINDIR=${WINDIR-unset} exec bash "$FIXTURE_DIR/cd/INSTALL.SH"
SH
  cat >"$work/bin/player" <<'SH'
#!/usr/bin/env bash
echo "player: $1 $(stat -c %a "$(dirname "$1")") $(cat "$1")" >>"$FIXTURE_LOG"
SH
  chmod +x "$work/bin/tarnix-install" "$work/bin/player"
  cat >"$work/machine.conf" <<CONF
[drives]
C = $work/c
D = $work/cd.iso
[dos]
emulator =
[media]
player = player
CONF
  cd "$work/outside"
  run_quellan image_cd.script
  copy=$(sed -n 's/^player: \([^ ]*\) 700 RIFF tarnix$/\1/p' "$FIXTURE_LOG")
  [[ $copy == "$work/tmp/quellan-"*/TARNIX.AVI ]] ||
    fail "the player was not given a private copy of the video: $(cat "$FIXTURE_LOG")"
  [[ -z $(ls -A "$work/tmp") ]] || fail "the copy was left behind: $(find "$work/tmp")"
  grep -qxF "tarnix-install: --cd $work/cd.iso TARNIX_CONFIG=$work/machine.conf" "$FIXTURE_LOG" ||
    fail "tarnix-install was not started on the image: $(cat "$FIXTURE_LOG")"
  [[ -e $work/c/installer-ran ]] || fail "nothing was installed"
  echo "PASS: with the CD an image, the demo played from a copy and the image was installed"
  ;;
*)
  fail "unknown case $case"
  ;;
esac
