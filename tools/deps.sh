#!/usr/bin/env bash
# Installs the Debian 12 packages the build and the tests need, when missing,
# then configures and builds into build/. Sourced by the two set-up commands.
set -euo pipefail
cd "$(dirname "${BASH_SOURCE[0]}")/.."

# libgeos-dev: the tests read the WKT and GeoJSON exports back with GEOS, and
# the benchmarks (bench/) buffer tracks with it; libbenchmark-dev: bench/;
# libopencv-imgproc-dev: bench/ only, the raster peer the build is measured
# against (never linked by the tool).
# clang-14, libclang-rt-14-dev: the fuzz targets (tools/fuzz.sh).
# locales: a test runs a job under a locale with a decimal comma.
# qt6-translations-l10n: the toolkit's Russian texts for dialogs.
# libgdal-dev: the GIS formats (tracks from GPX, KML, GeoJSON, CSV, GeoPackage,
# Shapefile; zones to GeoPackage, Shapefile, FlatGeobuf) through the module
# formats/ builds; the tool builds without it, PLT and the hand-written
# exports only. The tests read the exports back with its API.
KORDAVA_PACKAGES=(cmake make g++ pkg-config qt6-base-dev libgl-dev libgtest-dev libgmock-dev gpsbabel fonts-dejavu-extra
                  libgeos-dev libbenchmark-dev libopencv-imgproc-dev clang-14 libclang-rt-14-dev locales
                  qt6-translations-l10n libgdal-dev)

missing=()
for p in "${KORDAVA_PACKAGES[@]}" ${KORDAVA_EXTRA_PACKAGES:-}; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if ((${#missing[@]})); then
  echo "installing: ${missing[*]}"
  export DEBIAN_FRONTEND=noninteractive
  apt-get update -qq
  apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi

# The benchmarks are named on: a build folder configured before they existed
# keeps its old cached choice otherwise. Warnings stop the build only for the
# test command (KORDAVA_WERROR=ON); named each time, so that a folder the tests
# configured does not keep it for the sample's build.
KORDAVA_WERROR="${KORDAVA_WERROR:-OFF}"
cmake -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo -DKORDAVA_BUILD_BENCH=ON \
  -DCMAKE_COMPILE_WARNING_AS_ERROR="$KORDAVA_WERROR" ${KORDAVA_CMAKE_ARGS:-} >/dev/null
cmake --build build -j"$(nproc)"
