#!/usr/bin/env bash
# Renders the documentation screenshots under a virtual X server with a small
# window manager (openbox), as on a desktop; without one, some toolkit
# dialogs came out as black boxes:
#   docs/window.png  the window after a build of examples/sample.plt
#   docs/result.png  the result view of that build
#   docs/about.png   the about box
#   docs/desktop-1366x768.png  the whole screen of 1366 x 768 after that build:
#                    the result view beside the window, never over it
#   docs/desktop-scale2.png    the same on a screen of 2732 x 1536 at scale 2
#   docs/window-cut.png        the window after a build whose outer zone was
#                    cut at the step limit, saying which resolution helps
#   docs/result-failed.png     the result view after a build of a file that
#                    holds no track
#   docs/window-parts.png      the window after a build of a GPX file of
#                    three parts: the part picker beside CheckBox6
# With --building OUT.png it also renders the window while building, every
# status line filled, for checking that nothing is clipped.
# Then the Windows programs (tools/build-windows.sh), installed with their
# installer into a fresh wine prefix and run on wine's virtual desktop of
# 1366 x 768 under the same virtual X server:
#   docs/windows-desktop.png  the Windows window after a build of the sample,
#                    its result view beside it
#   docs/windows-window.png, docs/windows-result.png  the two, cut from it
# With --windows only the Windows pictures are made (no Linux build).
set -euo pipefail
cd "$(dirname "${BASH_SOURCE[0]}")/.."

# The Windows programs on wine's desktop, the two windows cut out where
# kordava-window-rect.exe finds them by class.
windows_shots() {
  source tools/build-windows.sh
  if [[ -z "$(find build-win -name kordava-polygon.exe -print -quit)" ]]; then
    echo "no Windows window in this build: no Windows pictures" >&2
    return 0
  fi
  kordava_install xvfb xauth imagemagick
  local prefix work shots
  prefix="$(mktemp -d)"
  work="$(mktemp -d)"
  shots=(docs/windows-desktop.png docs/windows-window.png docs/windows-result.png)
  (
    export WINEPREFIX="$prefix" WINEDEBUG=-all WINEDLLOVERRIDES="winemenubuilder.exe=d"
    trap 'wineserver -k 2>/dev/null || true; rm -rf "$prefix" "$work"' EXIT
    wineboot -i >/dev/null 2>&1
    wineserver -w
    # Debian's wine leaves the prefix's fonts folder empty: without Marlett
    # the title bars' buttons draw as letters.
    cp /usr/share/wine/fonts/* "$prefix/drive_c/windows/Fonts/"
    # One desktop window for all: frames and title bars without a window
    # manager.
    wine reg add 'HKCU\Software\Wine\Explorer' /v Desktop /d Default /f >/dev/null 2>&1
    wine reg add 'HKCU\Software\Wine\Explorer\Desktops' /v Default /d 1366x768 /f >/dev/null 2>&1
    wineserver -w
    cp build-win/kordava-polygon-setup.exe "$prefix/drive_c/setup.exe"
    xvfb-run -a -s "-screen 0 1366x768x24 -dpi 96" bash -c '
      set -euo pipefail
      wine cmd /c "start /wait C:\setup.exe /S" </dev/null
      folder="$WINEPREFIX/drive_c/Кордава полигон"
      mkdir -p "$folder/Маршруты"
      cp examples/sample.plt "$folder/Маршруты/sample.plt"
      wine "C:\Кордава полигон\kordava-polygon.exe" "C:\Кордава полигон\Маршруты\sample.plt" \
        "C:\Кордава полигон\Маршруты\POLYGON_sample.plt" </dev/null >/dev/null 2>&1 &
      # The output is published whole: there, the build is done; the view
      # opens and paints a moment later.
      for ((i = 0; i < 300; ++i)); do
        [[ -f "$folder/Маршруты/POLYGON_sample.plt" ]] && break
        sleep 0.1
      done
      sleep 3
      import -window root "$0"
      # Where the two windows are, in screen pixels: the window of class
      # TTrevantForm and the view of class KordavaResultView.
      wine "$1" TTrevantForm >"$2/window.txt"
      wine "$1" KordavaResultView >"$2/result.txt"
      wine taskkill /IM kordava-polygon.exe >/dev/null 2>&1 || true
    ' "${shots[0]}" "$PWD/build-win/tools/window-rect/kordava-window-rect.exe" "$work"
    convert "${shots[0]}" -crop "$(tr -d '\r' <"$work/window.txt")" +repage "${shots[1]}"
    convert "${shots[0]}" -crop "$(tr -d '\r' <"$work/result.txt")" +repage "${shots[2]}"
  )
  echo "written: ${shots[*]}"
}
if [[ "${1:-}" == "--windows" ]]; then
  windows_shots
  exit 0
fi
export KORDAVA_EXTRA_PACKAGES="${KORDAVA_EXTRA_PACKAGES:-} xvfb xauth openbox x11-utils"
export KORDAVA_CMAKE_ARGS="${KORDAVA_CMAKE_ARGS:-} -DKORDAVA_BUILD_SCREENSHOT=ON"
source tools/deps.sh

shot=./build/tools/screenshot/kordava-screenshot
# A fixed, neutral place for the track, so that the picture shows no
# developer's folders.
work=/tmp/kordava-polygon
rm -rf "$work"
mkdir -p "$work" docs
cp examples/sample.plt "$work/sample.plt"
# Settings left by an earlier run would change the pictures.
rm -f "$(dirname "$shot")/fail.ini" "$(dirname "$shot")/result-view.ini"

# Starts the window manager, waits until it has taken the screen (it
# announces itself on the root window), runs the command, stops the manager.
under_wm() {
  openbox --sm-disable >/dev/null 2>&1 &
  local wm=$! i
  for ((i = 0; i < 100; ++i)); do
    xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q 'window id' && break
    sleep 0.05
  done
  local status=0
  "$@" || status=$?
  kill "$wm" 2>/dev/null || true
  wait "$wm" 2>/dev/null || true
  return "$status"
}
# xvfb-run's own shell does not pass exported functions on: the definition
# goes along as text.
screen="1280x800"
run() { xvfb-run -a -s "-screen 0 ${screen}x24 -dpi 96" bash -c "$(declare -f under_wm); under_wm \"\$@\"" _ "$shot" "$@"; }
run window docs/window.png "$work/sample.plt" "$work/POLYGON_sample.plt"
rm -f "$(dirname "$shot")/result-view.ini"
run result docs/result.png "$work/sample.plt" "$work/POLYGON_sample.plt"
run about docs/about.png
# A road of about 340 km over 1.2 degrees, whose outline at resolution 30 is
# longer than the outer walk's step limit; and a file with no track.
./build/tools/trackgen/kordava-trackgen --kind road --points 3000 --span 1.2 --seed 1 "$work/road.plt" >/dev/null
run window docs/window-cut.png "$work/road.plt" "$work/POLYGON_road.plt"
printf 'Заметки диспетчера\r\n' >"$work/notes.plt"
run failed docs/result-failed.png "$work/notes.plt" "$work/POLYGON_notes.plt"
rm -f "$(dirname "$shot")/result-view.ini"
cp tests/formats/data/two-tracks.gpx "$work/two-tracks.gpx"
run window docs/window-parts.png "$work/two-tracks.gpx" "$work/POLYGON_two-tracks.plt"
rm -f "$(dirname "$shot")/result-view.ini"
screen="1366x768"
run desktop docs/desktop-1366x768.png "$work/sample.plt" "$work/POLYGON_sample.plt"
rm -f "$(dirname "$shot")/result-view.ini"
screen="2732x1536"
QT_SCALE_FACTOR=2 run desktop docs/desktop-scale2.png "$work/sample.plt" "$work/POLYGON_sample.plt"
rm -f "$(dirname "$shot")/result-view.ini"
if [[ "${1:-}" == "--building" && -n "${2:-}" ]]; then
  run building "$2"
fi
rm -rf "$work"
windows_shots
echo "written: docs/window.png docs/result.png docs/about.png docs/window-cut.png docs/result-failed.png" \
  "docs/window-parts.png docs/desktop-1366x768.png docs/desktop-scale2.png${2:+ $2}"
