#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Fuzzes the readers of the user's files: builds the libFuzzer targets with clang, AddressSanitizer
# and UndefinedBehaviorSanitizer in build-fuzz/, writes their seed corpora, and runs each target in
# turn for a bounded time at the lowest priority. Crashing, leaking, hanging or memory-hungry inputs
# are kept in build-fuzz/findings/TARGET/; the script then exits with 1. Turn every finding into a
# regression test that writes the input itself (tests/analysis/fuzz_regression_test.cpp).
#
# Usage: bash scripts/fuzz.sh [SECONDS_PER_TARGET (default 60)] [TARGET ...]
#        TARGET is fuzz_load_image, fuzz_as3 or fuzz_run; all three by default.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
seconds=${1:-60}
shift || true
targets=("$@")
if ((${#targets[@]} == 0)); then
    targets=(fuzz_load_image fuzz_as3 fuzz_run)
fi
build="$root/build-fuzz"

bash "$root/scripts/setup.sh" clang libclang-rt-14-dev
sanitizers="-fsanitize=fuzzer-no-link,address,undefined -fno-sanitize-recover=undefined -fno-omit-frame-pointer"
bash "$root/scripts/configure.sh" "$root" "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DCMAKE_CXX_COMPILER=clang++ -DCMAKE_CXX_FLAGS="$sanitizers" \
    -DKEENSTACK_TESTS=OFF -DKEENSTACK_BENCH=OFF -DKEENSTACK_FUZZ=ON
cmake --build "$build" -j "$(nproc)" --target fuzz_seeds "${targets[@]}"

seeds="$build/seeds"
rm -rf "$seeds"
"$build/fuzz/fuzz_seeds" "$seeds"

# A fuzzed header may ask for a plane of up to 4 GB, which is allowed as long as it stays untouched;
# touching more than 2 GB for an input of a few kilobytes is a finding, and so is a run of 30 s;
# shorter slow runs are no finding: a few kilobytes of compressed data may hold millions of pixels.
limits=(-rss_limit_mb=2048 -malloc_limit_mb=4608 -timeout=30 -report_slow_units=30)
export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=1:allocator_may_return_null=0}
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}
status=0
summary=()
for target in "${targets[@]}"; do
    corpus_name=${target#fuzz_}
    dict="$root/fuzz/tiff.dict"
    if [ "$target" = fuzz_as3 ]; then dict="$root/fuzz/as3.dict"; fi
    corpus="$build/corpus/$corpus_name"
    findings="$build/findings/$target"
    log="$build/logs/$target.log"
    mkdir -p "$corpus" "$findings" "$(dirname "$log")"
    echo "== $target for $seconds s (log: $log)"
    # New inputs go to the first folder; the seeds are read only.
    if ! nice -n 19 "$build/fuzz/$target" "${limits[@]}" -dict="$dict" -max_total_time="$seconds" \
        -print_final_stats=1 -artifact_prefix="$findings/" "$corpus" "$seeds/$corpus_name" >"$log" 2>&1; then
        status=1
        echo "   FINDING:"
        grep -E "^(FINDING|==[0-9]+==ERROR|SUMMARY|.*runtime error)" "$log" | head -5 | sed 's/^/   /'
    fi
    execs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$log" | tail -1)
    rate=$(sed -n 's/^stat::average_exec_per_sec: *//p' "$log" | tail -1)
    summary+=("$target: ${execs:-?} executions, ${rate:-?}/s")
done

echo "== summary ($seconds s per target)"
printf '   %s\n' "${summary[@]}"
if ls "$build"/findings/*/* >/dev/null 2>&1; then
    echo "== kept inputs (crash-*, leak-*, timeout-*, oom-*):"
    ls -l "$build"/findings/*/*
fi
exit "$status"
