#!/usr/bin/env bash
# Instructions of the build's job and of the OpenCV raster peer's job on the
# benchmark's generated tracks and the sample: callgrind counts, which do not
# depend on the machine's load, beside the benchmark's times, which do.
#   bash tools/count-instructions.sh [BUILD_DIR] > out/instructions.md
# Each case runs once under valgrind (about five minutes for all of them).
set -euo pipefail
cd "$(dirname "${BASH_SOURCE[0]}")/.."
build="${1:-build}"
cli="$build/cli/kordava-polygon-cli"
peer="$build/bench/kordava-opencv-peer"
gen="$build/tools/trackgen/kordava-trackgen"
for tool in "$cli" "$peer" "$gen"; do
  [[ -x "$tool" ]] || { echo "missing $tool: build with -DKORDAVA_BUILD_BENCH=ON" >&2; exit 2; }
done
command -v valgrind >/dev/null || { echo "valgrind is needed" >&2; exit 2; }
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT

# The instructions counted inside FUNCTION (and what it calls) in a run of
# the command; the whole run's count after a slash.
count() {
  local function="$1"; shift
  valgrind --tool=callgrind --callgrind-out-file="$work/cg" --toggle-collect="$function" "$@" >/dev/null 2>&1 || true
  local job
  job=$(callgrind_annotate "$work/cg" 2>/dev/null | awk '/PROGRAM TOTALS/ {gsub(",", "", $1); print $1}')
  valgrind --tool=callgrind --callgrind-out-file="$work/cg" "$@" >/dev/null 2>&1 || true
  echo "$job/$(callgrind_annotate "$work/cg" 2>/dev/null | awk '/PROGRAM TOTALS/ {gsub(",", "", $1); print $1}')"
}
mega() { awk -v n="$1" 'BEGIN { printf "%.1f M", n / 1e6 }'; }
ratio() { awk -v a="$1" -v b="$2" 'BEGIN { printf "%.2f", a / b }'; }

echo "| track | res | ours, job | OpenCV, job | ours / OpenCV (job) | ours, whole run | OpenCV, whole run | ours / OpenCV (whole) |"
echo "|---|---:|---:|---:|---:|---:|---:|---:|"
row() {
  local name="$1" track="$2" res="$3"
  local ours theirs
  ours=$(count 'Potok::Execute()' "$cli" --resolution "$res" "$track" "$work/out.plt")
  theirs=$(count '*runOpenCvPeer*' "$peer" "$track" "$work/out.txt" "$res" 20)
  echo "| $name | $res | $(mega "${ours%/*}") | $(mega "${theirs%/*}") | $(ratio "${ours%/*}" "${theirs%/*}") |" \
       "$(mega "${ours#*/}") | $(mega "${theirs#*/}") | $(ratio "${ours#*/}" "${theirs#*/}") |"
}
# The benchmark's small and mid-sized rasters (spans 0.01 and 0.1 degree);
# on the large ones the peer's dense mask decides, and the timed benchmark
# shows it.
for points in 1000 10000 100000; do
  for span in 0.01 0.1; do
    "$gen" --points "$points" --span "$span" "$work/track.plt" >/dev/null
    for res in 30 10 100; do
      row "$points points, $span degree" "$work/track.plt" "$res"
    done
  done
done
row "examples/sample.plt" examples/sample.plt 30
