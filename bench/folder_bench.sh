#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Folders of many small files: scrivel-cli encrypt-folder and decrypt-folder (subfolders) at every
# level against `cp -r` of the same tree, in the same rounds.
#
#   bash bench/folder_bench.sh [ROUNDS] [CLI...]
#
# Each CLI named (default: build-rel/bin/scrivel-cli) is run on a fresh copy of the tree in every
# round, the copies made outside the timing; rounds interleave the programs, and every figure is
# the median over the rounds (default 3) and its ratio to the median `cp -r` of the same tree.
# Three trees: 2,000 files of 1-8 KiB and 20,000 files of 0-4 KiB in 40 subfolders each, and the
# 20,000 files in one folder (the files of one folder share that folder in the file system). The work
# folder is $SCRIVEL_BENCH_DIR, by default in /dev/shm, so that only the page cache is involved.
# The Strong figures include one key derivation per command (Argon2id, the default cost).
set -euo pipefail
cd "$(dirname "$0")/.."

rounds="${1:-3}"
shift || true
clis=("$@")
[ ${#clis[@]} -eq 0 ] && clis=("$PWD/build-rel/bin/scrivel-cli")

base="${SCRIVEL_BENCH_DIR:-/dev/shm}"
work=$(mktemp -d "$base/scrivel-folder-bench-XXXXXX")
trap 'rm -rf "$work"' EXIT
printf 'Bench1pw' >"$work/password"

# make_tree DIR COUNT MIN MAX [FOLDERS]
make_tree() {
    python3 - "$@" <<'EOF'
import os, random, sys
root, count, lo, hi = sys.argv[1], int(sys.argv[2]), int(sys.argv[3]), int(sys.argv[4])
folders = int(sys.argv[5]) if len(sys.argv) > 5 else 40
random.seed(count)
for i in range(count):
    d = os.path.join(root, f"d{i % folders:02d}")
    os.makedirs(d, exist_ok=True)
    with open(os.path.join(d, f"f{i:05d}.dat"), "wb") as f:
        f.write(os.urandom(random.randint(lo, hi)))
EOF
}

# timed NAME COMMAND... : appends the run's microseconds to $work/NAME.times
timed() {
    local name=$1 start end
    shift
    start=$(date +%s%N)
    "$@" >/dev/null 2>&1
    end=$(date +%s%N)
    echo "$(((end - start) / 1000))" >>"$work/$name.times"
}

median() { sort -n | awk '{ v[NR] = $1 } END { print v[int((NR + 1) / 2)] }'; }

bench_tree() {
    local label=$1 pristine=$2
    rm -f "$work"/*.times
    local loads=""
    for _ in $(seq "$rounds"); do
        loads="$loads $(cut -d' ' -f1 /proc/loadavg)"
        rm -rf "$work/copy"
        sync
        timed cp cp -r "$pristine" "$work/copy"
        rm -rf "$work/copy"
        local i=0
        for cli in "${clis[@]}"; do
            for level in moderate high strong; do
                rm -rf "$work/t"
                cp -r "$pristine" "$work/t"
                timed "enc-$i-$level" "$cli" encrypt-folder --subfolders --level "$level" \
                    --password-file "$work/password" "$work/t"
                find "$work/t" -type f ! -name '*.vbn' -delete
                timed "dec-$i-$level" "$cli" decrypt-folder --subfolders \
                    --password-file "$work/password" "$work/t"
                # What is measured must be right: every file back as it was.
                find "$work/t" -name '*.vbn' -delete
                diff -r "$pristine" "$work/t" >/dev/null || { echo "MISMATCH: $cli $level" >&2; exit 1; }
            done
            i=$((i + 1))
        done
    done
    local cpus
    cpus=$(median <"$work/cp.times")
    echo
    echo "$label: median of $rounds rounds, load average (1 min) at each round:$loads"
    printf '%-10s %-9s %-9s %9s %7s\n' program level command seconds "x cp-r"
    printf '%-10s %-9s %-9s %9.3f %7.2f\n' "cp -r" - - "$(awk -v u="$cpus" 'BEGIN { print u / 1e6 }')" 1
    local i=0
    for cli in "${clis[@]}"; do
        for level in moderate high strong; do
            for cmd in enc dec; do
                local us
                us=$(median <"$work/$cmd-$i-$level.times")
                awk -v p="cli$i" -v l="$level" -v c="$cmd" -v us="$us" -v cp="$cpus" 'BEGIN {
                    printf "%-10s %-9s %-9s %9.3f %7.2f\n", p, l, c, us / 1e6, us / cp }'
            done
        done
        i=$((i + 1))
    done
}

i=0
for cli in "${clis[@]}"; do
    echo "cli$i = $cli"
    i=$((i + 1))
done
echo "$(nproc) cores, work folder on $(df -PT "$work" | awk 'NR == 2 { print $2 }')"
mkdir -p "$work/small" "$work/tiny" "$work/flat"
make_tree "$work/small" 2000 1024 8192
make_tree "$work/tiny" 20000 0 4096
make_tree "$work/flat" 20000 0 4096 1
bench_tree "2,000 files of 1-8 KiB" "$work/small"
bench_tree "20,000 files of 0-4 KiB" "$work/tiny"
bench_tree "20,000 files of 0-4 KiB in one folder" "$work/flat"
