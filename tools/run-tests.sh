#!/usr/bin/env bash
# Builds the project and runs every test: the plain build, then the tests
# under the sanitizers, a short run of each fuzz target, and the Windows
# programs' tests under wine with their outputs compared to Linux's (CI's
# command).
#   bash tools/run-tests.sh           everything, about 40 minutes on a fresh machine (the Windows stage 11)
#   bash tools/run-tests.sh --quick   build and the plain suite only, without the
#                                     benchmarks and the generated-track corpus,
#                                     for everyday work
set -euo pipefail
cd "$(dirname "${BASH_SOURCE[0]}")/.."
quick=0
case "${1:-}" in
  --quick) quick=1 ;;
  "") ;;
  *) echo "usage: bash tools/run-tests.sh [--quick]" >&2; exit 2 ;;
esac
# Our CI stops on any warning of our own code.
export KORDAVA_WERROR=ON
source tools/deps.sh
log="$(mktemp)"
trap 'rm -f "$log"' EXIT
skip=()
if ((quick)); then
  skip=(-LE 'bench|corpus')
fi
ctest --test-dir build --output-on-failure -j"$(nproc)" "${skip[@]}" | tee "$log"
if ((!quick)); then
  bash tools/sanitize.sh
  bash tools/fuzz.sh 20
  # The Windows programs' tests under wine and their outputs against Linux's;
  # the cross compiler and wine are installed by this stage alone.
  bash tools/test-windows.sh
fi
# The plain suite's count, last, so that it closes the run's output.
total="$(sed -n 's/.*tests passed, \([0-9]*\) tests failed out of \([0-9]*\).*/\2 \1/p' "$log" | tail -1)"
read -r all failed <<<"$total"
echo "tests: $((all - failed)) passed, $failed failed"
