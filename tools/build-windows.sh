#!/usr/bin/env bash
# Cross-builds the Windows programs into build-win/ with mingw-w64 (installs
# the compiler, wine and GoogleTest's sources when missing):
# kordava-polygon-cli.exe and kordava-send-track.exe in build-win/cli/, and
# the engine's and the command line's tests as .exe files, run under wine by
# `ctest --test-dir build-win`. Neither Qt nor GDAL: no window, no preview,
# no GIS formats. Sourced by tools/run-tests.sh, or run on its own:
#   bash tools/build-windows.sh
set -euo pipefail
cd "$(dirname "${BASH_SOURCE[0]}")/.."

KORDAVA_WINDOWS_PACKAGES=(cmake make g++-mingw-w64-x86-64-posix wine wine64 googletest)
missing=()
for p in "${KORDAVA_WINDOWS_PACKAGES[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if ((${#missing[@]})); then
  echo "installing: ${missing[*]}"
  export DEBIAN_FRONTEND=noninteractive
  apt-get update -qq
  apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi

KORDAVA_WERROR="${KORDAVA_WERROR:-OFF}"
cmake -S . -B build-win -DCMAKE_TOOLCHAIN_FILE="$PWD/cmake/mingw-w64-x86_64.cmake" \
  -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_COMPILE_WARNING_AS_ERROR="$KORDAVA_WERROR" \
  ${KORDAVA_CMAKE_ARGS:-} >/dev/null
cmake --build build-win -j"$(nproc)"
