#!/usr/bin/env bash
# Builds the project and runs the command-line twin on the bundled sample track.
set -euo pipefail
cd "$(dirname "${BASH_SOURCE[0]}")/.."
# The program alone: no test, benchmark or fuzz target, nor what they need.
KORDAVA_DEPS=program source tools/deps.sh
mkdir -p out
./build/cli/kordava-polygon-cli examples/sample.plt out/POLYGON_sample.plt
echo "polygon file: $(pwd)/out/POLYGON_sample.plt"
