#!/usr/bin/env bash
# The Windows stage of the test command: cross-builds the Windows programs
# and tests (tools/build-windows.sh), runs the tests under wine in a fresh
# wine prefix, compares the Windows command line's outputs with the Linux
# build's byte for byte (tools/compare-builds.sh across platforms), and
# builds the sample in a folder with a Cyrillic name. Needs the Linux build in
# build/ (tools/deps.sh). No display: wine's null graphics driver serves the
# hand-over's test window and the Windows window, whose tests read its
# controls through the Windows API, build the sample through it and hand the
# sample over to it.
#   bash tools/test-windows.sh
set -euo pipefail
cd "$(dirname "${BASH_SOURCE[0]}")/.."
source tools/build-windows.sh

export WINEDEBUG=-all
WINEPREFIX="$(mktemp -d)"
export WINEPREFIX
trap 'wineserver -k 2>/dev/null || true; rm -rf "$WINEPREFIX"' EXIT
wineboot -i >/dev/null 2>&1
wine reg add 'HKCU\Software\Wine\Drivers' /v Graphics /d null /f >/dev/null 2>&1
wineserver -w
# One wine server for the whole stage, ended by the trap: left to itself it
# ends a few seconds after the last program, and a program started then waits
# for a new one to come up; the comparison below starts four hundred.
# Its services start now, with nothing of ours open: a service that a test
# started would hold the test's output pipe open, and ctest would wait for it
# to the end.
wineserver -p
wineboot </dev/null >/dev/null 2>&1

# The bytes the Windows window's builds must give (tests/window/win32): the
# Linux command line's, of the sample and of its hand-over from device 17.
linux_outputs="$WINEPREFIX/linux-outputs"
mkdir -p "$linux_outputs"
build/cli/kordava-polygon-cli examples/sample.plt "$linux_outputs/sample.plt" 2>/dev/null
build/cli/kordava-send-track --write "$linux_outputs/block.bin" examples/sample.plt >/dev/null
build/cli/kordava-polygon-cli --received "$linux_outputs/block.bin" --device 17 "$linux_outputs/handover-17.plt" 2>/dev/null
KORDAVA_LINUX_OUTPUTS="$(winepath -w "$linux_outputs")"
export KORDAVA_LINUX_OUTPUTS

ctest --test-dir build-win --output-on-failure -j"$(nproc)"

KORDAVA_NEW_RUNNER=wine KORDAVA_TRACKGEN=build/tools/trackgen/kordava-trackgen \
  bash tools/compare-builds.sh build/cli/kordava-polygon-cli build-win/cli/kordava-polygon-cli.exe

# The sample built in a folder with a Cyrillic name, named with backslashes.
work="$(mktemp -d)"
trap 'wineserver -k 2>/dev/null || true; rm -rf "$WINEPREFIX" "$work"' EXIT
mkdir -p "$work/Кордава полигон/Маршруты"
cp examples/sample.plt "$work/Кордава полигон/Маршруты/трек.plt"
build/cli/kordava-polygon-cli examples/sample.plt "$work/linux.plt" 2>/dev/null
(cd "$work" && wine "$OLDPWD/build-win/cli/kordava-polygon-cli.exe" \
  'Кордава полигон\Маршруты\трек.plt' 'Кордава полигон\Маршруты\ПОЛИГОН.plt' 2>"$work/stderr.txt") ||
  { cat "$work/stderr.txt" >&2; exit 1; }
cmp "$work/linux.plt" "$work/Кордава полигон/Маршруты/ПОЛИГОН.plt"
echo "windows: the sample in a Cyrillic folder gives Linux's bytes"

# The installer as fleet IT runs it: silent, into a folder with a Cyrillic
# name and a blank. /D= must come last and unquoted; cmd's start passes it
# on as typed, where wine's own command line would quote it (and the
# installer then ignores it). Wine's menu builder is kept out, so the Start
# menu entry makes no launcher in the user's Linux desktop.
installer_started=$SECONDS
export WINEDLLOVERRIDES="winemenubuilder.exe=d"
drive_c="$WINEPREFIX/drive_c"
cp build-win/kordava-polygon-setup.exe "$drive_c/setup.exe"
installed="$drive_c/Кордава полигон"
menu="$(ls -d "$drive_c"/users/*/AppData/Roaming/Microsoft/Windows/'Start Menu'/Programs 2>/dev/null | head -1)"
uninstall_key='HKCU\Software\Microsoft\Windows\CurrentVersion\Uninstall\KordavaPolygon'
programs=(kordava-polygon-cli.exe kordava-send-track.exe uninstall.exe)
[[ -n "$(find build-win -name kordava-polygon.exe -print -quit)" ]] && programs+=(kordava-polygon.exe)

wine cmd /c 'start /wait C:\setup.exe /S /D=C:\Кордава полигон' </dev/null
for program in "${programs[@]}"; do
  [[ -f "$installed/$program" ]] || { echo "installer: $program not installed" >&2; exit 1; }
done
ls "$menu/Кордава полигон/"*.lnk >/dev/null || { echo "installer: no Start menu entry" >&2; exit 1; }
wine reg query "$uninstall_key" /v QuietUninstallString >/dev/null 2>&1 ||
  { echo "installer: not in the list of programs" >&2; exit 1; }

# The installed command line builds a track kept in its folder, as users
# keep them, with Linux's bytes; the settings file lies beside it.
cp examples/sample.plt "$installed/Маршрут.plt"
printf '30\r\n20\r\n2\r\n2\r\nC:\\Кордава полигон\r\nC:\\Кордава полигон\r\n' >"$installed/fail.ini"
(cd "$drive_c" && wine 'C:\Кордава полигон\kordava-polygon-cli.exe' \
  'C:\Кордава полигон\Маршрут.plt' 'C:\Кордава полигон\POLYGON_Маршрут.plt' 2>"$work/stderr.txt") ||
  { cat "$work/stderr.txt" >&2; exit 1; }
cmp "$work/linux.plt" "$installed/POLYGON_Маршрут.plt"

# The installed window, started as a shortcut starts it with a track and an
# output, builds the same bytes and stays open, as the window does; closed as
# a user closes it (taskkill without /f sends WM_CLOSE), it saves its
# settings beside itself before the uninstaller takes them.
if [[ " ${programs[*]} " == *" kordava-polygon.exe "* ]]; then
  (cd "$drive_c" && exec wine 'C:\Кордава полигон\kordava-polygon.exe' \
    'C:\Кордава полигон\Маршрут.plt' 'C:\Кордава полигон\ОКНО_Маршрут.plt' </dev/null >/dev/null 2>&1) &
  window_run=$!
  for ((i = 0; i < 600; ++i)); do
    [[ -e "$installed/ОКНО_Маршрут.plt" ]] && break
    sleep 0.1
  done
  cmp "$work/linux.plt" "$installed/ОКНО_Маршрут.plt"
  wine taskkill /im kordava-polygon.exe >/dev/null 2>&1
  wait "$window_run" || true
fi

# The uninstaller copies itself away and returns at once: wait until it has
# done its work, which it ends by deleting its own file. It takes the programs, the settings and its entries, never
# the user's tracks and polygons: the folder stays with them.
gone() {
  local i
  for ((i = 0; i < 300; ++i)); do
    [[ ! -e "$1" ]] && return 0
    sleep 0.1
  done
  echo "uninstaller: $1 still there after 30 s" >&2
  return 1
}
wine 'C:\Кордава полигон\uninstall.exe' /S </dev/null
gone "$installed/uninstall.exe"
for program in "${programs[@]}" fail.ini; do
  [[ ! -e "$installed/$program" ]] || { echo "uninstaller: $program left behind" >&2; exit 1; }
done
cmp examples/sample.plt "$installed/Маршрут.plt"
cmp "$work/linux.plt" "$installed/POLYGON_Маршрут.plt"
[[ ! -e "$menu/Кордава полигон" ]] || { echo "uninstaller: Start menu entry left behind" >&2; exit 1; }
! wine reg query "$uninstall_key" >/dev/null 2>&1 || { echo "uninstaller: list entry left behind" >&2; exit 1; }

# Without /D the folder is the one the window's open dialog starts in; with
# nothing of the user's in it, the uninstaller removes it whole.
rm -rf "$installed"
wine cmd /c 'start /wait C:\setup.exe /S' </dev/null
[[ -f "$installed/kordava-polygon-cli.exe" ]] || { echo "installer: not in C:\\Кордава полигон by default" >&2; exit 1; }
wine 'C:\Кордава полигон\uninstall.exe' /S </dev/null
gone "$installed"
echo "windows: the installer installs silently, the installed command line and window give Linux's bytes," \
  "the uninstaller leaves the user's files ($((SECONDS - installer_started)) s)"
