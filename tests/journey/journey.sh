#!/usr/bin/env bash
# The player's whole journey on the sample CD, under Xvfb:
#   journey.sh CD_IMAGE FIXTURES OUTDIR CASE [ISO]
# Quellan starts from the CD. Install runs the CD's installer, which an input script walks
# through the complete installation, answering Yes to the sound set-up; then Run and Setup
# Sound; Uninstall removes the game directory and the location file.
#
# CASE dosbox: the real DOSBox runs the set-up after the installation, the game and the
#   set-up again, each with the machine's drives mounted. The CD's DOS programs write a file
#   into their current directory and then wait for a key; the test waits for that file, which
#   shows that the program ran and where, and then presses a key in DOSBox's window with
#   xdotool, as the player would.
# CASE dosbox-image: as dosbox, with the CD drive the CD's ISO image (ISO, as the build makes
#   it) instead of its directory: Quellan, started beside it, reads the CD from the image, Install
#   runs tarnix-install (on PATH, as where the package installs it) on the image, and DOSBox
#   mounts the image as the CD drive for every DOS program.
# CASE no-emulator: the machine names no DOS emulator; the installer says so on its text
#   screen and Quellan in a message box, and nothing runs.
# CASE dos-cd: as no-emulator, on a copy of the CD pressed for DOS: its INSTALL.EXE is a DOS
#   program, and Install runs tarnix-install (the installer, found on PATH) on the copy instead.
#
# Captures go to OUTDIR. TARNIX_UPDATE_SCREENSHOTS=DIR copies the three the README shows
# (the installer's main menu and progress screen, the launcher) into DIR.
# Exit 77 (skipped) only where no display server can be started.
set -euo pipefail

# --- Under the display server: the key presser and Quellan.
if [[ ${1:-} == --inside ]]; then
  work=$2 cd_image=$3 case=$4
  touch "$work/display-up"

  # Presses a key for each DOS program of the list, in order, once it has written its file
  # into the game directory, and moves the file aside so that the next run writes it afresh.
  press_keys() {
    local n=0 name window
    for name in SOUND.CFG LASTRUN.TXT SOUND.CFG; do
      n=$((n + 1))
      local file=$work/c/TARNIX/$name
      for _ in $(seq 600); do
        [[ -e $file ]] && break
        sleep 0.1
      done
      if [[ ! -e $file ]]; then
        echo "$n $name did not appear" >>"$work/presser.log"
        return
      fi
      window=
      for _ in $(seq 100); do
        window=$(xdotool search --name '^DOSBox' 2>/dev/null | head -n 1) || true
        [[ -n $window ]] && break
        sleep 0.1
      done
      if [[ -z $window ]]; then
        echo "$n $name appeared, but no DOSBox window" >>"$work/presser.log"
        return
      fi
      # The set-up after the installation runs while the installer's window shows its text
      # screen: the installer ran in its window, not headless.
      if [[ $n -eq 1 ]] && xdotool search --name '^Tarnix$' >/dev/null 2>&1; then
        touch "$work/installer-window"
      fi
      # One key, then again only if the window is still there after a while: a key that
      # comes after DOSBox has gone would go to whatever window has the focus then.
      local gone=no
      for _ in 1 2 3; do
        xdotool windowfocus --sync "$window" key space 2>/dev/null || true
        for _ in $(seq 100); do
          if ! xdotool getwindowname "$window" >/dev/null 2>&1; then
            gone=yes
            break
          fi
          sleep 0.1
        done
        [[ $gone == yes ]] && break
      done
      mv "$file" "$work/dos/$n-$name"
      echo "$n $name $(tr -d '\r' <"$work/dos/$n-$name") (DOSBox ended: $gone)" >>"$work/presser.log"
    done
  }

  presser=
  if [[ $case == dosbox* ]]; then
    press_keys &
    presser=$!
  fi
  status=0
  (cd "$cd_image" && exec timeout 150 ./Quellan </dev/null) >"$work/quellan.out" \
    2>"$work/quellan.err" || status=$?
  echo "$status" >"$work/quellan.status"
  if [[ -n $presser ]]; then
    kill "$presser" 2>/dev/null || true
    wait "$presser" 2>/dev/null || true
  fi
  exit 0
fi

# --- The machine, the display server, and what the journey left behind.
cd_image=$(realpath "$1") fixtures=$(realpath "$2") out=$(realpath -m "$3") case=$4
iso=${5:+$(realpath "$5")}

if ! command -v xvfb-run >/dev/null || ! command -v Xvfb >/dev/null; then
  echo "SKIP: Xvfb is not installed, so no display server can be started"
  exit 77
fi
fail() {
  echo "FAIL: $*"
  exit 1
}
case $case in
dosbox | dosbox-image)
  for tool in dosbox xdotool; do
    command -v "$tool" >/dev/null || fail "$tool is not installed (scripts/setup.sh installs it)"
  done
  emulator="dosbox -conf \"$fixtures/dosbox.conf\""
  launcher_script=launcher.script
  after_setup=
  ;;
no-emulator | dos-cd)
  emulator=
  launcher_script=launcher_no_emulator.script
  # The installer's message waits for a key before the installer's screen comes back.
  after_setup=$'snap installer-no-emulator\npress Enter\nwait 8'
  ;;
*)
  fail "unknown case $case"
  ;;
esac
for file in Quellan INSTALL.EXE tarnix-install-sdl.so INSTALL.PIF GAME/TARNIX.EXE GAME/SETUP.EXE; do
  [[ -e $cd_image/$file ]] || fail "the CD image $cd_image has no $file"
done

rm -rf "$out"
mkdir -p "$out/install"
work=$(mktemp -d)
trap 'chmod -R u+w "$work" 2>/dev/null; rm -rf "$work"' EXIT
mkdir -p "$work/c/WINDOWS/DESKTOP" "$work/home" "$work/runtime" "$work/dos"
if [[ $case == dos-cd ]]; then
  cp -r "$cd_image" "$work/dos-cd"
  cd_image=$work/dos-cd
  mkdir -p "$work/bin"
  mv "$cd_image/INSTALL.EXE" "$work/bin/tarnix-install"
  # Its window comes along: the installer finds the module beside itself.
  mv "$cd_image/tarnix-install-sdl.so" "$work/bin/"
  printf 'MZ\x90\x00' >"$cd_image/INSTALL.EXE"
  export PATH="$work/bin:$PATH"
fi
cd_drive=$cd_image
if [[ $case == dosbox-image ]]; then
  [[ -f $iso ]] || fail "there is no ISO image of the CD: ${iso:-(none given)}"
  cd_drive=$iso
  mkdir -p "$work/bin"
  cp "$cd_image/INSTALL.EXE" "$work/bin/tarnix-install"
  cp "$cd_image/tarnix-install-sdl.so" "$work/bin/"
  export PATH="$work/bin:$PATH"
fi
chmod 700 "$work/runtime"
: >"$work/c/WINDOWS/SYSTEM.DAT"
: >"$work/presser.log"
# The CD drive is read-only, as the machine configuration makes it by default.
cat >"$work/machine.conf" <<CONF
[drives]
C = $work/c
D = $cd_drive
cd = D
[windows]
directory = C:\\WINDOWS
[dos]
emulator = $emulator
CONF
sed -e "s|@OUT@|$out|g" "$fixtures/$launcher_script" >"$work/launcher.script"
awk -v text="$after_setup" '$0 == "@AFTER-SETUP@" { if (text != "") print text; next } { print }' \
  "$fixtures/install_full.input" >"$work/install.input"

export TARNIX_CONFIG=$work/machine.conf
export TARNIX_LAUNCHER_SCRIPT=$work/launcher.script
# Quellan hands its environment on to the installer it starts, which opens its window on the
# same display and plays the input script there.
export TARNIX_INPUT=$work/install.input TARNIX_CAPTURE=$out/install
unset TARNIX_PC SDL_VIDEODRIVER
# DOSBox keeps its settings in the home directory; GTK and Quellan's single-instance rule keep
# theirs in the runtime directory.
export HOME=$work/home XDG_RUNTIME_DIR=$work/runtime XDG_CONFIG_HOME=$work/home/.config
export SDL_AUDIODRIVER=dummy
# GTK, GLib and D-Bus keep allocations until the process ends, which LeakSanitizer takes for
# leaks in a sanitizer build; the programs' own code is checked for leaks by their tests.
export ASAN_OPTIONS=${ASAN_OPTIONS:+$ASAN_OPTIONS:}detect_leaks=0

# Other tests start their own display servers at the same time, and two that pick the same
# free number at once leave one of them without: that one tries again.
for _ in 1 2 3; do
  xvfb-run -a -s "-screen 0 1024x768x24" bash "$0" --inside "$work" "$cd_image" "$case" \
    >"$work/xvfb.out" 2>&1 || true
  [[ -e $work/display-up ]] && break
  sleep 1
done
if [[ ! -e $work/display-up ]]; then
  cat "$work/xvfb.out"
  echo "SKIP: no display server could be started (Xvfb through xvfb-run)"
  exit 77
fi

echo "--- Quellan's output"
cat "$work/quellan.out" "$work/quellan.err"
echo "--- DOS programs"
cat "$work/presser.log"
cp "$work/quellan.out" "$work/quellan.err" "$work/presser.log" "$out/"

status=$(cat "$work/quellan.status")
[[ $status -eq 0 ]] || fail "Quellan ended with $status (3: an expectation of its script failed)"
grep -q "^Tarnix is installed\.\$" "$work/quellan.out" ||
  fail "the installer did not finish the installation"
grep -qxF "message: Uninstall Tarnix? | Are you sure you want to uninstall Tarnix? / C:\\TARNIX -> yes" \
  "$work/quellan.out" || fail "the uninstall question was not asked"
if [[ $case == dosbox* ]]; then
  expected="1 SOUND.CFG card=none (DOSBox ended: yes)
2 LASTRUN.TXT Tarnix ran here. (DOSBox ended: yes)
3 SOUND.CFG card=none (DOSBox ended: yes)"
  [[ $(cat "$work/presser.log") == "$expected" ]] ||
    fail "the DOS programs did not run in the game directory in DOSBox one after the other:
$expected"
  [[ $(grep -c '^message:' "$work/quellan.out") -eq 1 ]] || fail "other message boxes came up"
  [[ -e $work/installer-window ]] || fail "the installer's window was not there while it ran"
else
  grep -q '^C:\\TARNIX\\SETUP.EXE is a DOS program and no DOS emulator is configured' \
    "$out/install/installer-no-emulator.txt" ||
    fail "the installer's text screen did not say that no DOS emulator is configured"
  for program in 'C:\\TARNIX\\tarnix.exe' 'C:\\TARNIX\\SETUP.EXE'; do
    grep -q "^message: Tarnix Autorun | $program is a DOS program and no DOS emulator is configured. Install DOSBox (the dosbox package), or name an emulator with \"emulator = COMMAND\" under \[dos\] in .* -> ok$" "$work/quellan.out" ||
      fail "Quellan did not say that no DOS emulator is configured for $program"
  done
  [[ $(grep -c '^message:' "$work/quellan.out") -eq 3 ]] || fail "other message boxes came up"
fi
[[ ! -e $work/c/TARNIX ]] || fail "the game directory is still there: $(find "$work/c/TARNIX")"
if compgen -G "$work/c/WINDOWS/[Tt][Aa][Rr][Nn][Ii][Xx].[Dd][Aa][Tt]" >/dev/null; then
  fail "the location file is still there"
fi
[[ -d $work/c/WINDOWS ]] || fail "the Windows directory went too"
if [[ $case == dosbox* ]]; then
  for png in install/installer-main-menu install/installer-progress launcher launcher-installed; do
    [[ -s $out/$png.png ]] || fail "no capture $png.png"
  done
fi

if [[ $case == dosbox && -n ${TARNIX_UPDATE_SCREENSHOTS:-} ]]; then
  mkdir -p "$TARNIX_UPDATE_SCREENSHOTS"
  cp "$out/install/installer-main-menu.png" "$out/install/installer-progress.png" \
    "$out/launcher.png" "$TARNIX_UPDATE_SCREENSHOTS/"
  echo "screenshots copied to $TARNIX_UPDATE_SCREENSHOTS"
fi
if [[ $case == dosbox-image ]]; then
  echo "PASS: from the CD's ISO image through Quellan, the installation, the game and the set-up in DOSBox, to the uninstall"
elif [[ $case == dosbox ]]; then
  echo "PASS: from Quellan through the installation, the game and the set-up in DOSBox, to the uninstall"
elif [[ $case == dos-cd ]]; then
  echo "PASS: the CD pressed for DOS was installed by tarnix-install, and the rest of the journey works"
else
  echo "PASS: without a DOS emulator the installer and Quellan say so, and the rest of the journey works"
fi
