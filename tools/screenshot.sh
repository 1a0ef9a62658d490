#!/usr/bin/env bash
# Renders the documentation screenshots under a virtual X server:
#   docs/window.png  the window after a build of examples/sample.plt
#   docs/about.png   the about box
# With --building OUT.png it also renders the window while building, every
# status line filled, for checking that nothing is clipped.
set -euo pipefail
cd "$(dirname "${BASH_SOURCE[0]}")/.."
export KORDAVA_EXTRA_PACKAGES="${KORDAVA_EXTRA_PACKAGES:-} xvfb xauth"
export KORDAVA_CMAKE_ARGS="${KORDAVA_CMAKE_ARGS:-} -DKORDAVA_BUILD_SCREENSHOT=ON"
source tools/deps.sh

shot=./build/tools/screenshot/kordava-screenshot
# A fixed, neutral place for the track, so that the picture shows no
# developer's folders.
work=/tmp/kordava-polygon
rm -rf "$work"
mkdir -p "$work" docs
cp examples/sample.plt "$work/sample.plt"

run() { xvfb-run -a -s "-screen 0 1024x768x24 -dpi 96" "$shot" "$@"; }
run window docs/window.png "$work/sample.plt" "$work/POLYGON_sample.plt"
run about docs/about.png
if [[ "${1:-}" == "--building" && -n "${2:-}" ]]; then
  run building "$2"
fi
rm -rf "$work"
echo "written: docs/window.png docs/about.png${2:+ $2}"
