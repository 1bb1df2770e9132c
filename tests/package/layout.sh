# What an installation holds, below its prefix, and the check of the installer's window that both
# make: sourced by the checks of the installed tree and of the Debian package. LAUNCHER is yes when the build has Quellan; WINDOW_MODULE is where the
# installer's window module goes, below the prefix (empty when the build has no window).
app_id=org.tarnix.Quellan
icon_sizes=(16 22 24 32 48 64 128 256)
programs=(tarnix-install arctool cdgen fonttool imgtool paltool scriptcheck scrtool)
[[ $LAUNCHER == yes ]] && programs+=(Quellan)

expected_files() {
  local p size
  for p in "${programs[@]}"; do
    echo "bin/$p"
    echo "share/man/man1/$p.1.gz"
  done
  [[ -z $WINDOW_MODULE ]] || echo "$WINDOW_MODULE"
  echo share/doc/tarnix/copyright
  echo share/doc/tarnix/changelog.gz
  if [[ $LAUNCHER == yes ]]; then
    echo "share/applications/$app_id.desktop"
    echo "share/metainfo/$app_id.metainfo.xml"
    for size in "${icon_sizes[@]}"; do
      echo "share/icons/hicolor/${size}x${size}/apps/$app_id.png"
    done
  fi
}

# window_reaches_menu INSTALLER CD_IMAGE WORK: INSTALLER, on a copy of the CD without the CD's own
# installer and module, opens its window under Xvfb and is walked to its main menu; fails (with
# fail of the sourcing script) otherwise. No SDL_VIDEODRIVER: SDL takes Xvfb's display and
# refuses its drivers that draw into memory, so a run that gets to the menu has had a real window.
window_reaches_menu() {
  local installer=$1 cd_image=$2 work=$3 status=0
  mkdir -p "$work/home" "$work/cd" "$work/captures"
  cp -r "$cd_image/." "$work/cd"
  rm -f "$work/cd/INSTALL.EXE" "$work/cd/$(basename "$WINDOW_MODULE")"
  : >"$work/machine.conf"
  printf 'wait 300\nsnap menu\ndown Ctrl\ndown Alt\npress Backspace\n' >"$work/input"
  # SDL's D-Bus connection to a real display keeps its allocations until the process ends,
  # which LeakSanitizer would take for leaks.
  (cd "$work" && env -u TARNIX_PC -u SDL_VIDEODRIVER HOME=$work/home \
    ASAN_OPTIONS=${ASAN_OPTIONS:+$ASAN_OPTIONS:}detect_leaks=0 \
    TARNIX_CONFIG=$work/machine.conf TARNIX_INPUT=$work/input TARNIX_CAPTURE=$work/captures \
    xvfb-run -a -s "-screen 0 1024x768x24" "$installer" --cd "$work/cd" >"$work/out" 2>&1) ||
    status=$?
  cat "$work/out"
  [[ $status -eq 0 ]] || fail "$installer ended with $status"
  grep -q "Pressed the magic combination." "$work/out" || fail "$installer did not get to its menu"
  [[ -s $work/captures/menu.png ]] || fail "the window of $installer captured no menu"
}
