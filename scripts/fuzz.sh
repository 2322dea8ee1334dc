#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Builds the libFuzzer harnesses of tests/fuzz with clang in build-fuzz/ and runs each one for
# SECONDS (default 20) on a copy of its seed corpus (tests/data/fuzz/<name>); the corpus grown
# stays in build-fuzz/corpus/<name> for the next run. Prints executions and crashes per target
# and exits 1 when one crashed (its input is kept in build-fuzz/crashes/).
#
#   bash scripts/fuzz.sh [SECONDS] [TARGET...]     targets: vlt vbn settings, or fuzz_vlt ...
#                                                  (default: all)
#
# A long campaign, one target at a time and gently: nice -n 15 bash scripts/fuzz.sh 600 vbn
set -euo pipefail
cd "$(dirname "$0")/.."

seconds="${1:-20}"
shift || true
targets=("$@")
[ ${#targets[@]} -eq 0 ] && targets=(vlt vbn settings)

cmake -S tests/fuzz -B build-fuzz -DCMAKE_CXX_COMPILER=clang++ >/dev/null
cmake --build build-fuzz -j"$(nproc)" >/dev/null

mkdir -p build-fuzz/crashes
failed=0
for t in "${targets[@]}"; do
    t="${t#fuzz_}" # the target's own name (fuzz_vbn) names it too
    corpus="build-fuzz/corpus/$t"
    mkdir -p "$corpus"
    cp -n tests/data/fuzz/"$t"/* "$corpus"/ 2>/dev/null || true
    log="build-fuzz/fuzz_$t.log"
    rc=0
    ASAN_OPTIONS="${ASAN_OPTIONS:-detect_leaks=1}:abort_on_error=0" \
        "build-fuzz/fuzz_$t" -max_total_time="$seconds" -timeout=30 -rss_limit_mb=2560 \
        -print_final_stats=1 -artifact_prefix=build-fuzz/crashes/"$t"- "$corpus" >"$log" 2>&1 ||
        rc=$?
    execs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$log" | tail -1)
    crashes=$(find build-fuzz/crashes -name "$t-*" | wc -l)
    echo "fuzz_$t: ${execs:-0} executions in ${seconds} s, $crashes crashes, exit $rc"
    if [ "$rc" -ne 0 ] || [ "$crashes" -ne 0 ]; then
        tail -40 "$log"
        failed=1
    fi
done
exit "$failed"
