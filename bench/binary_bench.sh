#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Speed and peak memory of scrivel-cli's file encryption (.vbn) against cp of the same file.
#
#   bash bench/binary_bench.sh [ROUNDS]
#
# Builds scrivel-cli in Release (build-bench/), makes a 256 MiB file of random bytes, and in
# each round runs, one after another on the same file: cp, encrypt and decrypt at Moderate,
# encrypt and decrypt at High. The file is read from the page cache in every run. Each figure is
# the median over the rounds (default 5); MB/s is 10^6 bytes per second of the source's size.
# Then a 1 GiB file is encrypted and decrypted once per level for the peak memory.
#
# The work folder is $SCRIVEL_BENCH_DIR, by default a folder in /dev/shm (memory), so that both
# cp and scrivel-cli only copy through the page cache. scrivel-cli syncs every file it writes
# (fsync before the rename), which on a disk waits for the device while cp does not: point
# SCRIVEL_BENCH_DIR at a disk folder to see that cost as well.
set -euo pipefail
cd "$(dirname "$0")/.."

rounds="${1:-5}"
if [ ! -x /usr/bin/time ]; then
    sudo=""
    [ "$(id -u)" -ne 0 ] && sudo="sudo"
    $sudo apt-get update -q
    DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -q --no-install-recommends time
fi

cmake -S . -B build-bench -DCMAKE_BUILD_TYPE=Release -DSCRIVEL_BUILD_TESTS=OFF >/dev/null
cmake --build build-bench -j"$(nproc)" --target scrivel-cli >/dev/null
cli="$PWD/build-bench/bin/scrivel-cli"

base="${SCRIVEL_BENCH_DIR:-}"
if [ -z "$base" ]; then
    base=/dev/shm
    [ -d "$base" ] && [ -w "$base" ] || base="${TMPDIR:-/tmp}"
fi
work=$(mktemp -d "$base/scrivel-bench-XXXXXX")
trap 'rm -rf "$work"' EXIT
pw="$work/password"
printf 'Bench1pw\n' >"$pw"
mkdir -p "$work/src" "$work/out"

# run NAME COMMAND... : appends "seconds peak-KiB" to $work/NAME.times
run() {
    local name=$1
    shift
    local start end
    start=$(date +%s%N)
    /usr/bin/time -f '%M' -o "$work/rss" "$@" >/dev/null
    end=$(date +%s%N)
    echo "$(((end - start) / 1000)) $(cat "$work/rss")" >>"$work/$name.times"
}

median() { sort -n | awk '{ v[NR] = $1 } END { print v[int((NR + 1) / 2)] }'; }

one_round() {
    local src=$1
    rm -f "$work/out/copy"
    run cp cp "$src" "$work/out/copy"
    rm -f "$work/out/copy"
    for level in moderate high; do
        run "encrypt-$level" "$cli" encrypt --level "$level" --password-file "$pw" "$src"
        # Decrypt in another folder, so that the plain source is neither checked nor replaced.
        mv "$work/src/"*.vbn "$work/out/f.vbn"
        run "decrypt-$level" "$cli" decrypt --password-file "$pw" "$work/out/f.vbn"
        rm -f "$work/out/f.vbn" "$work/out/$(basename "$src")"
    done
}

report() {
    local size=$1
    local cpus
    cpus=$(median <"$work/cp.times")
    printf '%-18s %9s %9s %9s %12s\n' operation seconds MB/s "x cp" "peak MiB"
    for name in cp encrypt-moderate decrypt-moderate encrypt-high decrypt-high; do
        local us rss
        us=$(median <"$work/$name.times")
        rss=$(awk '{ print $2 }' "$work/$name.times" | sort -n | tail -1)
        awk -v n="$name" -v us="$us" -v cp="$cpus" -v size="$size" -v rss="$rss" 'BEGIN {
            printf "%-18s %9.3f %9.0f %9.2f %12.1f\n", n, us / 1e6, size / us, cp / us, rss / 1024 }'
    done
}

echo "scrivel-cli $("$cli" version | awk '{ print $2 }'), work folder on $(df -PT "$work" | awk 'NR == 2 { print $2 }'), $(nproc) cores, $rounds rounds"
src="$work/src/bench.bin"
head -c $((256 << 20)) /dev/urandom >"$src"
cat "$src" >/dev/null

# Correctness of what is measured: a round trip gives the same bytes.
"$cli" encrypt --level high --password-file "$pw" "$src" >/dev/null
mv "$work/src/bench_.bin.vbn" "$work/out/check.vbn"
"$cli" decrypt --password-file "$pw" "$work/out/check.vbn" >/dev/null
cmp "$src" "$work/out/bench.bin"
rm -f "$work/out/check.vbn" "$work/out/bench.bin"

for _ in $(seq "$rounds"); do
    one_round "$src"
done
echo
echo "256 MiB file, median of $rounds rounds:"
report $((256 << 20))

rm -f "$work"/*.times "$src"
src="$work/src/bench1g.bin"
head -c $((1024 << 20)) /dev/urandom >"$src"
cat "$src" >/dev/null
one_round "$src"
echo
echo "1 GiB file, one round:"
report $((1024 << 20))
