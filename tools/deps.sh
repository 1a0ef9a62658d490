#!/usr/bin/env bash
# Installs the Debian 12 packages the build and the tests need, when missing,
# then configures and builds into build/. Sourced by the two set-up commands:
# the sample's (KORDAVA_DEPS=program) and the tests'.
set -euo pipefail
cd "$(dirname "${BASH_SOURCE[0]}")/.."

# What the program itself needs: the window (Qt, its Russian dialog texts,
# the fonts it names), the GIS formats through the module formats/ builds
# (libgdal-dev: tracks from GPX, KML, GeoJSON, CSV, GeoPackage, Shapefile;
# zones to GeoPackage, Shapefile, FlatGeobuf; the tool builds without it, PLT
# and the hand-written exports only).
KORDAVA_PROGRAM_PACKAGES=(cmake make g++ pkg-config qt6-base-dev libgl-dev qt6-translations-l10n fonts-dejavu-extra
                          libgdal-dev)
# What the tests add: GoogleTest; gpsbabel, which writes the GIS fixtures;
# libgeos-dev: the tests read the WKT and GeoJSON exports back with GEOS, and
# the benchmarks (bench/) buffer tracks with it; libbenchmark-dev: bench/;
# libopencv-imgproc-dev: bench/ only, the raster peer the build is measured
# against (never linked by the tool); clang-14, libclang-rt-14-dev: the fuzz
# targets (tools/fuzz.sh); locales: a test runs a job under a locale with a
# decimal comma.
KORDAVA_TEST_PACKAGES=(libgtest-dev libgmock-dev gpsbabel libgeos-dev libbenchmark-dev libopencv-imgproc-dev
                       clang-14 libclang-rt-14-dev locales)

# KORDAVA_DEPS=program (the sample's command): the program's packages and
# targets alone; otherwise everything the tests need as well.
source tools/packages.sh
if [[ "${KORDAVA_DEPS:-tests}" == program ]]; then
  kordava_install "${KORDAVA_PROGRAM_PACKAGES[@]}" ${KORDAVA_EXTRA_PACKAGES:-}
  kordava_targets=(-DKORDAVA_BUILD_TESTS=OFF -DKORDAVA_BUILD_BENCH=OFF)
else
  kordava_install "${KORDAVA_PROGRAM_PACKAGES[@]}" "${KORDAVA_TEST_PACKAGES[@]}" ${KORDAVA_EXTRA_PACKAGES:-}
  kordava_targets=(-DKORDAVA_BUILD_TESTS=ON -DKORDAVA_BUILD_BENCH=ON)
fi

# The tests and the benchmarks are named on or off each time: a build folder
# configured by the other command, or before they existed, keeps its old
# cached choice otherwise. Warnings stop the build only for the test command
# (KORDAVA_WERROR=ON); named each time too, so that a folder the tests
# configured does not keep it for the sample's build.
KORDAVA_WERROR="${KORDAVA_WERROR:-OFF}"
cmake -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo "${kordava_targets[@]}" \
  -DCMAKE_COMPILE_WARNING_AS_ERROR="$KORDAVA_WERROR" ${KORDAVA_CMAKE_ARGS:-} >/dev/null
cmake --build build -j"$(nproc)"
