#!/usr/bin/env bash
# Runs the tests under the sanitizers, each in a build folder of its own:
#   build-asan  every test, under AddressSanitizer and UndefinedBehaviorSanitizer
#   build-tsan  the tests of the worker thread, the window, the result view's
#               picture worker and the hand-over, under ThreadSanitizer
# Any report fails the run. Called by tools/run-tests.sh after deps.sh.
set -euo pipefail
cd "$(dirname "${BASH_SOURCE[0]}")/.."
jobs="$(nproc)"

cmake -S . -B build-asan -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_COMPILE_WARNING_AS_ERROR="${KORDAVA_WERROR:-OFF}" -DKORDAVA_SANITIZE=address,undefined >/dev/null
cmake --build build-asan -j"$jobs"
ASAN_OPTIONS=detect_leaks=1:abort_on_error=1:detect_stack_use_after_return=1 \
UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
  ctest --test-dir build-asan --output-on-failure -j"$jobs"

# The worker (Thread, the builds of the builder tests, which run on a
# worker thread), the window, the result view's picture worker and the
# hand-over server.
tsan_targets=(platform_tests builder_thread_tests tst_window tst_handover tst_canvas)
cmake -S . -B build-tsan -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_COMPILE_WARNING_AS_ERROR="${KORDAVA_WERROR:-OFF}" -DKORDAVA_SANITIZE=thread >/dev/null
cmake --build build-tsan -j"$jobs" --target "${tsan_targets[@]}"
# die_after_fork=0: some tests fork or run a child from a process that has
# threads; ThreadSanitizer would otherwise end the child. It changes no
# report. The suppressions name reports inside other projects' libraries
# (tools/tsan-suppressions.txt says which and why).
TSAN_OPTIONS=die_after_fork=0:halt_on_error=1:second_deadlock_stack=1:suppressions="$PWD/tools/tsan-suppressions.txt" \
  ctest --test-dir build-tsan --output-on-failure -j"$jobs" -L threads
