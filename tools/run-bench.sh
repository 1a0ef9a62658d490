#!/usr/bin/env bash
# Builds the project as the two set-up commands do (tools/deps.sh) and runs
# the benchmark: every case, then the scale cases. The summary tables are
# printed at the end and kept in out/performance-table.md. Extra arguments
# go to the benchmark, e.g. --benchmark_filter=pts:10000 for a part of it or
# --benchmark_out=out/bench.json for every figure as JSON.
set -euo pipefail
cd "$(dirname "${BASH_SOURCE[0]}")/.."
source tools/deps.sh
mkdir -p out
echo "load before the run: $(uptime)"
./build/bench/kordava-bench --table=out/performance-table.md "$@"
echo "load after the run:  $(uptime)"
echo "summary: $(pwd)/out/performance-table.md"
