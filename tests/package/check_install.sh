#!/usr/bin/env bash
# Checks of `cmake --install` into a prefix of its own.
#   check_install.sh CASE BUILD_DIR PREFIX VERSION LAUNCHER PICTURE WINDOW_MODULE
# LAUNCHER is yes when the build has Quellan, PICTURE yes when Quellan embeds the CD's picture,
# WINDOW_MODULE the installer's window module below the prefix (empty: the build has none).
# CASE install   installs the build into PREFIX (the fixture of the other cases)
#      files     exactly the expected files, programs executable, each telling its version
#      desktop   desktop entry and metainfo validate; the icons have the sizes they claim
#      manpages  every manual page renders with man -l, without a warning
#      usage     the installed tarnix-install /? prints the installer's usage
#      window    the installed tarnix-install, on a CD without a module beside it, opens its
#                window from the installed module and is walked to its main menu
#      quellan   the installed Quellan, started far from the build tree, shows its dialog
#                with its picture
# Exit 77 (skipped) only when the tool a case needs is not installed.
set -euo pipefail
case=$1 build=$2 prefix=$3 version=$4 LAUNCHER=$5 picture=$6 WINDOW_MODULE=${7:-}
here=$(cd "$(dirname "$0")" && pwd)
source "$here/layout.sh"

fail() {
  echo "FAIL: $*"
  exit 1
}
need() {
  command -v "$1" >/dev/null || {
    echo "SKIP: $1 is not installed"
    exit 77
  }
}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# A PNG's width and height are the two big-endian words after the IHDR tag.
png_size() {
  local w h
  read -r w h < <(od -An -tu1 -j16 -N8 "$1" | awk '{print $1*16777216+$2*65536+$3*256+$4, $5*16777216+$6*65536+$7*256+$8}')
  echo "${w}x$h"
}

case $case in
install)
  rm -rf "$prefix"
  cmake --install "$build" --prefix "$prefix" >"$work/log" || {
    cat "$work/log"
    fail "cmake --install ended with an error"
  }
  echo "PASS: installed into $prefix"
  ;;
files)
  expected_files | sort >"$work/expected"
  (cd "$prefix" && find . -type f -o -type l | sed 's|^\./||' | sort) >"$work/actual"
  diff -u "$work/expected" "$work/actual" || fail "the installed files are not the expected ones"
  for p in "${programs[@]}"; do
    [[ -x $prefix/bin/$p ]] || fail "bin/$p is not executable"
    got=$("$prefix/bin/$p" --version | head -n1)
    [[ $got == "$p $version" ]] || fail "bin/$p --version says '$got', not '$p $version'"
  done
  gzip -t "$prefix/share/doc/tarnix/changelog.gz" || fail "the changelog is not a good gzip file"
  head=$(gzip -dc "$prefix/share/doc/tarnix/changelog.gz" | head -n1)
  [[ $head == "tarnix ($version) "* ]] || fail "the changelog's top entry is not $version: $head"
  echo "PASS: ${#programs[@]} programs with their manual pages, and the package's documents"
  ;;
desktop)
  [[ $LAUNCHER == yes ]] || {
    echo "SKIP: the build has no Quellan, so nothing goes on the desktop"
    exit 77
  }
  need desktop-file-validate
  need appstreamcli
  desktop=$prefix/share/applications/$app_id.desktop
  metainfo=$prefix/share/metainfo/$app_id.metainfo.xml
  desktop-file-validate "$desktop" || fail "desktop-file-validate rejects $desktop"
  appstreamcli validate --no-net "$metainfo" || fail "appstreamcli rejects $metainfo"
  exec_line=$(sed -n 's/^Exec=//p' "$desktop")
  [[ -x $prefix/bin/${exec_line%% *} ]] || fail "Exec=$exec_line is no installed program"
  icon=$(sed -n 's/^Icon=//p' "$desktop")
  [[ $icon == "$app_id" ]] || fail "the desktop entry names the icon '$icon', not $app_id"
  grep -q "<launchable type=\"desktop-id\">$app_id.desktop</launchable>" "$metainfo" ||
    fail "the metainfo does not launch $app_id.desktop"
  grep -q "<release version=\"$version\" date=\"[0-9]\{4\}-[0-9][0-9]-[0-9][0-9]\"" "$metainfo" ||
    fail "the metainfo has no release $version with a date"
  for size in "${icon_sizes[@]}"; do
    png=$prefix/share/icons/hicolor/${size}x${size}/apps/$icon.png
    [[ $(png_size "$png") == "${size}x$size" ]] || fail "$png is $(png_size "$png")"
  done
  echo "PASS: the desktop entry, the metainfo and ${#icon_sizes[@]} icon sizes"
  ;;
manpages)
  need man
  for p in "${programs[@]}"; do
    page=$prefix/share/man/man1/$p.1.gz
    LC_ALL=C.UTF-8 MANWIDTH=80 man --warnings -l "$page" >"$work/out" 2>"$work/err" ||
      fail "man -l $page ended with an error: $(cat "$work/err")"
    [[ ! -s $work/err ]] || fail "man -l $page warns: $(cat "$work/err")"
    grep -qx NAME "$work/out" || fail "$page has no NAME section"
    grep -qE "^ +$p +- +[a-z]" "$work/out" || fail "$page does not name $p in its NAME section"
    grep -qE "^ +$p " "$work/out" || fail "$page shows no usage of $p"
  done
  echo "PASS: ${#programs[@]} manual pages render"
  ;;
usage)
  mkdir "$work/home" "$work/elsewhere"
  : >"$work/machine.conf"
  status=0
  (cd "$work/elsewhere" && HOME=$work/home TARNIX_CONFIG=$work/machine.conf TARNIX_PC=headless \
    "$prefix/bin/tarnix-install" '/?' >"$work/out" 2>"$work/err") || status=$?
  cat "$work/out" "$work/err"
  [[ $status -eq 0 ]] || fail "tarnix-install /? ended with $status"
  grep -q "^  Usage: install \[/u\]" "$work/out" || fail "tarnix-install /? printed no usage"
  echo "PASS: the installed tarnix-install prints its usage"
  ;;
window)
  [[ -n $WINDOW_MODULE ]] || {
    echo "SKIP: the build has no window"
    exit 77
  }
  need xvfb-run
  window_reaches_menu "$prefix/bin/tarnix-install" "$build/cd-image" "$work/window"
  echo "PASS: the installed tarnix-install opens its window from $WINDOW_MODULE"
  ;;
quellan)
  [[ $LAUNCHER == yes ]] || {
    echo "SKIP: the build has no Quellan"
    exit 77
  }
  need xvfb-run
  mkdir -p "$work/c/WINDOWS" "$work/cd" "$work/runtime"
  chmod 700 "$work/runtime"
  # A CD of its own beside the installed programs: without one Quellan would ask where it is.
  cp -r "$build/cd-image/." "$work/cd"
  cat >"$work/machine.conf" <<CONF
[drives]
C = $work/c
D = $work/cd
cd = D
[windows]
directory = C:\\WINDOWS
CONF
  printf 'expect-picture %s\nexpect-disabled 1\nexpect-enabled 1000\nquit\n' "$picture" >"$work/script"
  # GTK keeps allocations until the process ends, which LeakSanitizer would take for leaks.
  export ASAN_OPTIONS=${ASAN_OPTIONS:+$ASAN_OPTIONS:}detect_leaks=0
  status=0
  (cd "$work/cd" && TARNIX_CONFIG=$work/machine.conf XDG_RUNTIME_DIR=$work/runtime \
    TARNIX_LAUNCHER_SCRIPT=$work/script \
    xvfb-run -a -s "-screen 0 800x600x24" "$prefix/bin/Quellan" >"$work/out" 2>&1) || status=$?
  cat "$work/out"
  [[ $status -eq 0 ]] || fail "the installed Quellan ended with $status"
  echo "PASS: the installed Quellan shows its dialog (picture: $picture)"
  ;;
*)
  fail "unknown case $case"
  ;;
esac
