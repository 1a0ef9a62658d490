#!/usr/bin/env bash
# Builds the project and runs every test: the plain build, then the tests
# under the sanitizers and a short run of each fuzz target.
set -euo pipefail
cd "$(dirname "${BASH_SOURCE[0]}")/.."
source tools/deps.sh
ctest --test-dir build --output-on-failure -j"$(nproc)"
bash tools/sanitize.sh
bash tools/fuzz.sh 20
