#!/usr/bin/env bash
# Cross-builds the Windows programs into build-win/ with mingw-w64 (installs
# the compiler, wine, NSIS and GoogleTest's sources when missing):
# kordava-polygon-cli.exe and kordava-send-track.exe in build-win/cli/, the
# installer build-win/kordava-polygon-setup.exe (installer/), and the
# engine's and the command line's tests as .exe files, run under wine by
# `ctest --test-dir build-win`. Neither Qt nor GDAL: no window, no preview,
# no GIS formats. Sourced by tools/run-tests.sh, or run on its own:
#   bash tools/build-windows.sh
set -euo pipefail
cd "$(dirname "${BASH_SOURCE[0]}")/.."

source tools/packages.sh
kordava_install cmake make g++-mingw-w64-x86-64-posix wine wine64 googletest nsis

KORDAVA_WERROR="${KORDAVA_WERROR:-OFF}"
cmake -S . -B build-win -DCMAKE_TOOLCHAIN_FILE="$PWD/cmake/mingw-w64-x86_64.cmake" \
  -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_COMPILE_WARNING_AS_ERROR="$KORDAVA_WERROR" \
  ${KORDAVA_CMAKE_ARGS:-} >/dev/null
cmake --build build-win -j"$(nproc)"
