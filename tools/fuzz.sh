#!/usr/bin/env bash
# Builds the libFuzzer targets of fuzz/ with clang into build-fuzz (AddressSanitizer
# and UndefinedBehaviorSanitizer) and runs each for a fixed time:
#   bash tools/fuzz.sh             20 seconds per target (CI's smoke run)
#   bash tools/fuzz.sh 1800 build  30 minutes of fuzz_build only
# Each run starts from the seeds in fuzz/corpus/<target>; what it finds new
# goes to a scratch folder, not into the repository. A crash, a leak, an
# undefined operation, a hang (-timeout) or a run out of memory fails the run
# and leaves the input in build-fuzz/artifacts/<target>/; add it to the seeds
# once the fault is fixed.
set -euo pipefail
cd "$(dirname "${BASH_SOURCE[0]}")/.."
seconds="${1:-20}"
shift || true
targets=("$@")
((${#targets[@]})) || targets=(plt_reader handover settings build ogr_reader)

cmake -S . -B build-fuzz -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_COMPILE_WARNING_AS_ERROR="${KORDAVA_WERROR:-OFF}" -DCMAKE_CXX_COMPILER=clang++-14 \
  -DKORDAVA_FUZZ=ON -DKORDAVA_BUILD_APP=OFF -DKORDAVA_BUILD_TESTS=OFF >/dev/null
cmake --build build-fuzz -j"$(nproc)" --target $(printf 'fuzz_%s ' "${targets[@]}")

scratch="$(mktemp -d)"
trap 'rm -rf "$scratch"' EXIT
for t in "${targets[@]}"; do
  mkdir -p "$scratch/$t" "build-fuzz/artifacts/$t"
  echo "fuzz_$t: ${seconds} s"
  ./build-fuzz/fuzz/fuzz_"$t" -max_total_time="$seconds" -timeout=30 -print_final_stats=1 \
    -artifact_prefix="build-fuzz/artifacts/$t/" "$scratch/$t" "fuzz/corpus/$t" 2>"$scratch/$t.log" || {
    tail -n 60 "$scratch/$t.log"
    echo "fuzz_$t failed; the input is in build-fuzz/artifacts/$t/" >&2
    exit 1
  }
  # Executions and coverage (cov, ft) from libFuzzer's final lines.
  { grep -E 'DONE|^stat::number_of_executed_units' "$scratch/$t.log" || true; } | tr -s ' \n' ' '
  echo
done
