#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Legacy levels (Moderate, High) on large files against cp of the same file: time as a ratio to
# cp's in the same round, CPU per GiB and peak memory, with both cores free and with one core
# kept busy by a spinner.
#
#   bash bench/legacy_bench.sh [ROUNDS] [CLI...]
#
# Without CLI arguments builds scrivel-cli in Release (build-bench/) and measures it; name two
# CLIs (say, one built from an earlier commit) to compare them in the same run. For each size
# (256 MiB, 1 GiB) and each mode (free, busy) every round runs, one after another on the same
# file of random bytes read from the page cache: cp, then for each CLI encrypt and decrypt at
# Moderate and at High. Rounds of the two modes are interleaved. Each figure is the median over
# the rounds (default 5): seconds, the median of the per-round ratios to cp's time ("x cp", 1.00
# = as fast as cp, 1.40 = 40% slower), user+system CPU seconds per GiB, and the peak RSS over all
# rounds. The load average is printed before and after each size. Every output is checked
# against the source once per CLI.
#
# The work folder is $SCRIVEL_BENCH_DIR, by default a folder in /dev/shm (memory): a disk folder
# adds the fsync that scrivel-cli does before it renames its output and cp does not.
set -euo pipefail
cd "$(dirname "$0")/.."

rounds="${1:-5}"
shift || true
if [ ! -x /usr/bin/time ]; then
    sudo=""
    [ "$(id -u)" -ne 0 ] && sudo="sudo"
    $sudo apt-get update -q
    DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -q --no-install-recommends time
fi

clis=("$@")
if [ ${#clis[@]} -eq 0 ]; then
    cmake -S . -B build-bench -DCMAKE_BUILD_TYPE=Release -DSCRIVEL_BUILD_TESTS=OFF >/dev/null
    cmake --build build-bench -j"$(nproc)" --target scrivel-cli >/dev/null
    clis=("$PWD/build-bench/bin/scrivel-cli")
fi
for c in "${clis[@]}"; do
    [ -x "$c" ] || { echo "not a program: $c" >&2; exit 1; }
done

base="${SCRIVEL_BENCH_DIR:-}"
if [ -z "$base" ]; then
    base=/dev/shm
    [ -d "$base" ] && [ -w "$base" ] || base="${TMPDIR:-/tmp}"
fi
work=$(mktemp -d "$base/scrivel-legacy-XXXXXX")
spinner=""
cleanup() {
    [ -n "$spinner" ] && kill "$spinner" 2>/dev/null || true
    rm -rf "$work"
}
trap cleanup EXIT
pw="$work/password"
printf 'Bench1pw\n' >"$pw"
mkdir -p "$work/src" "$work/out"

loadavg() { cut -d' ' -f1-3 /proc/loadavg; }

# run KEY COMMAND... : appends "seconds cpu-seconds peak-KiB" to $work/KEY.times
run() {
    local key=$1
    shift
    local start end
    start=$(date +%s%N)
    /usr/bin/time -f '%U %S %M' -o "$work/t" "$@" >/dev/null
    end=$(date +%s%N)
    # Wall time to the microsecond (time's own has 10 ms steps); CPU from time.
    awk -v us=$(((end - start) / 1000)) '{ printf "%.6f %.3f %s\n", us / 1e6, $1 + $2, $3 }' \
        "$work/t" >>"$work/$key.times"
}

median() { sort -n | awk '{ v[NR] = $1 } END { print v[int((NR + 1) / 2)] }'; }

# one_round SIZE-TAG MODE SOURCE
one_round() {
    local tag=$1 mode=$2 src=$3 name
    name=$(basename "$src")
    rm -f "$work/out/copy"
    run "$tag-$mode-cp" cp "$src" "$work/out/copy"
    rm -f "$work/out/copy"
    local i=0
    for cli in "${clis[@]}"; do
        i=$((i + 1))
        for level in moderate high; do
            run "$tag-$mode-$i-encrypt-$level" "$cli" encrypt --level "$level" --password-file "$pw" "$src"
            # Decrypt in another folder, so that the plain source is neither checked nor replaced.
            mv "$work/src/"*.vbn "$work/out/f.vbn"
            run "$tag-$mode-$i-decrypt-$level" "$cli" decrypt --password-file "$pw" "$work/out/f.vbn"
            rm -f "$work/out/f.vbn" "$work/out/$name"
        done
    done
}

# report SIZE-TAG MODE BYTES
report() {
    local tag=$1 mode=$2 bytes=$3
    local cpfile="$work/$tag-$mode-cp.times"
    printf '%-28s %8s %7s %9s %9s\n' "$mode" seconds "x cp" "CPU s/GiB" "peak MiB"
    local keys=(cp)
    local i=0
    for _ in "${clis[@]}"; do
        i=$((i + 1))
        for op in encrypt-moderate decrypt-moderate encrypt-high decrypt-high; do
            keys+=("$i-$op")
        done
    done
    for key in "${keys[@]}"; do
        local f="$work/$tag-$mode-$key.times"
        local secs cpu rss ratio
        secs=$(awk '{ print $1 }' "$f" | median)
        cpu=$(awk '{ print $2 }' "$f" | median)
        rss=$(awk '{ print $3 }' "$f" | sort -n | tail -1)
        ratio=$(paste -d' ' "$f" "$cpfile" | awk '{ print ($4 > 0 ? $1 / $4 : 0) }' | median)
        awk -v k="$key" -v s="$secs" -v r="$ratio" -v c="$cpu" -v b="$bytes" -v m="$rss" 'BEGIN {
            printf "%-28s %8.3f %7.2f %9.3f %9.1f\n", k, s, r, c * 1073741824 / b, m / 1024 }'
    done
}

echo "work folder on $(df -PT "$work" | awk 'NR == 2 { print $2 }'), $(nproc) cores, $rounds rounds"
i=0
for cli in "${clis[@]}"; do
    i=$((i + 1))
    echo "CLI $i: $cli ($("$cli" version | awk '{ print $2 }'))"
done

for size in 256 1024; do
    tag="${size}M"
    src="$work/src/bench$tag.bin"
    head -c $((size << 20)) /dev/urandom >"$src"
    cat "$src" >/dev/null
    # Correctness of what is measured: each CLI's round trip gives the same bytes.
    for cli in "${clis[@]}"; do
        for level in moderate high; do
            "$cli" encrypt --level "$level" --password-file "$pw" "$src" >/dev/null
            mv "$work/src/"*.vbn "$work/out/check.vbn"
            "$cli" decrypt --password-file "$pw" "$work/out/check.vbn" >/dev/null
            cmp "$src" "$work/out/$(basename "$src")"
            rm -f "$work/out/check.vbn" "$work/out/$(basename "$src")"
        done
    done
    before=$(loadavg)
    for _ in $(seq "$rounds"); do
        one_round "$tag" free "$src"
        yes >/dev/null &
        spinner=$!
        one_round "$tag" busy "$src"
        kill "$spinner"
        wait "$spinner" 2>/dev/null || true
        spinner=""
    done
    echo
    echo "$size MiB file, median of $rounds rounds; load average before $before, after $(loadavg)"
    report "$tag" free $((size << 20))
    report "$tag" busy $((size << 20))
    rm -f "$src"
done
