#!/usr/bin/env bash
# Builds the Debian package of the build with CPack and checks it: exactly the files of an
# installation below /usr, dependencies found by dpkg-shlibdeps, and no lintian error.
#   check_deb.sh BUILD_DIR VERSION LAUNCHER WINDOW_MODULE
# Exit 77 (skipped) only when a tool it needs is not installed.
set -euo pipefail
build=$1 version=$2 LAUNCHER=$3 WINDOW_MODULE=${4:-}
here=$(cd "$(dirname "$0")" && pwd)
source "$here/layout.sh"

fail() {
  echo "FAIL: $*"
  exit 1
}
for tool in cpack dpkg-deb dpkg-shlibdeps lintian; do
  command -v "$tool" >/dev/null || {
    echo "SKIP: $tool is not installed"
    exit 77
  }
done
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

cpack --config "$build/CPackConfig.cmake" -G DEB -B "$work" >"$work/cpack.log" 2>&1 || {
  cat "$work/cpack.log"
  fail "cpack ended with an error"
}
debs=("$work"/*.deb)
[[ ${#debs[@]} -eq 1 && -f ${debs[0]} ]] || fail "cpack made ${#debs[@]} packages: ${debs[*]}"
deb=${debs[0]}
arch=$(dpkg --print-architecture)
[[ $(basename "$deb") == "tarnix_${version}_$arch.deb" ]] || fail "the package is called $(basename "$deb")"
[[ $(dpkg-deb -f "$deb" Package) == tarnix ]] || fail "the package is not called tarnix"
[[ $(dpkg-deb -f "$deb" Version) == "$version" ]] || fail "the package's version is not $version"

expected_files | sed 's|^|./usr/|' | sort >"$work/expected"
dpkg-deb -c "$deb" | awk '$1 !~ /^d/ {print $6}' | sort >"$work/actual"
diff -u "$work/expected" "$work/actual" || fail "the package does not hold the expected files"

# The package's installer, unpacked anywhere, opens its window from the package's module: it
# looks for the module relative to itself.
if [[ -n $WINDOW_MODULE ]]; then
  if command -v xvfb-run >/dev/null; then
    dpkg-deb -x "$deb" "$work/root"
    window_reaches_menu "$work/root/usr/bin/tarnix-install" "$build/cd-image" "$work/window"
    echo "the package's tarnix-install opens its window from /usr/$WINDOW_MODULE"
  else
    echo "NOTE: xvfb-run is not installed, so the package's window is not tried"
  fi
fi

depends=$(dpkg-deb -f "$deb" Depends)
echo "Depends: $depends"
wanted=(libc6 libstdc++6 libpng16-16 libsdl2-2.0-0)
[[ $LAUNCHER == yes ]] && wanted+=(libwxgtk3.2-1)
for lib in "${wanted[@]}"; do
  [[ ", $depends" == *", $lib ("* ]] || fail "Depends names no version of $lib"
done

status=0
lintian --fail-on error "$deb" >"$work/lintian" 2>&1 || status=$?
cat "$work/lintian"
[[ $status -eq 0 ]] || fail "lintian finds errors in the package"
echo "PASS: $(basename "$deb"): ${#programs[@]} programs, dependencies from dpkg-shlibdeps, lintian clean of errors"
