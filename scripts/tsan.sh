#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Builds the engine and batch tests with ThreadSanitizer (build-tsan/) and runs the tests of whole
# runs, of the parallel loops and of the filter, zoom and search that run in bands under them. Any report
# ends the test that caused it.
# Usage: bash scripts/tsan.sh [CTEST_ARGUMENT ...]
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
# The test executables also run while building (to list their tests), so the options hold for the
# build as well.
export TSAN_OPTIONS="halt_on_error=1 second_deadlock_stack=1"
sanitizer="-fsanitize=thread -fno-omit-frame-pointer"
bash "$root/scripts/configure.sh" "$root" "$root/build-tsan" -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DCMAKE_CXX_FLAGS="$sanitizer" -DCMAKE_EXE_LINKER_FLAGS="-fsanitize=thread" -DKEENSTACK_BENCH=OFF
cmake --build "$root/build-tsan" --target analysis_tests app_tests
cd "$root/build-tsan"
# Left out: the test that starts the program through QProcess and then runs in process. After Qt's
# process start, ThreadSanitizer misses the lock the writer holds and reports races on the dispatch
# counters, which one mutex guards on both sides.
QT_QPA_PLATFORM=offscreen ctest --output-on-failure \
    -R '^(RunFiles|RunMemory|RunThreads|RunPresence|OrderedFor|ParallelFor|ParallelBands|GaussianFilter|Bands/ZoomFromRows|FindDetailWindow|BatchRun)\.' \
    -E '^BatchRun\.TheExecutableRunsWithoutADisplayAndExitsWithTwoOnAUsageError$' "$@"
