#!/usr/bin/env bash
# Builds the project and runs every test: the plain build, then the tests
# under the sanitizers and a short run of each fuzz target.
set -euo pipefail
cd "$(dirname "${BASH_SOURCE[0]}")/.."
source tools/deps.sh
log="$(mktemp)"
trap 'rm -f "$log"' EXIT
ctest --test-dir build --output-on-failure -j"$(nproc)" | tee "$log"
bash tools/sanitize.sh
bash tools/fuzz.sh 20
# The plain suite's count, last, so that it closes the run's output.
total="$(sed -n 's/.*tests passed, \([0-9]*\) tests failed out of \([0-9]*\).*/\2 \1/p' "$log" | tail -1)"
read -r all failed <<<"$total"
echo "tests: $((all - failed)) passed, $failed failed"
