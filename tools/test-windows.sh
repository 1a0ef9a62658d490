#!/usr/bin/env bash
# The Windows stage of the test command: cross-builds the Windows programs
# and tests (tools/build-windows.sh), runs the tests under wine in a fresh
# wine prefix, compares the Windows command line's outputs with the Linux
# build's byte for byte (tools/compare-builds.sh across platforms), and
# builds the sample in a folder with a Cyrillic name. Needs the Linux build in
# build/ (tools/deps.sh). No display: wine's null graphics driver serves the
# hand-over's test window.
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
