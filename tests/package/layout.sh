# What an installation holds, below its prefix: sourced by the checks of the installed tree and
# of the Debian package. LAUNCHER is yes when the build has Quellan; WINDOW_MODULE is where the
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
