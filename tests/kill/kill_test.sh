#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Kills scrivel-cli with SIGKILL at random moments of `encrypt --wipe` and
# `encrypt-folder --subfolders --wipe`, re-runs the same command until it completes, and counts
# the files lost: a file is lost unless it is still whole under its name or a .vbn beside it
# decrypts to it. Also counts leftovers (.scrivel-* files) after the completing run.
#
#   bash tests/kill/kill_test.sh CLI [ROUNDS] [BIG_MIB] [KILLS_PER_ROUND] [TREE_MAX_KIB]
#
# CLI is a built scrivel-cli. Each round makes a file of BIG_MIB MiB (default 200) and a tree of
# 40 files in 3 levels of folders (1 byte to TREE_MAX_KIB KiB, default 3072), at a level that changes from round to round
# (moderate, high, strong; every third round with --camouflage). Each command is killed
# KILLS_PER_ROUND times (default 2) at a moment drawn uniformly over the time a whole run takes,
# then run to its end. Prints one line per round and a summary; exits 1 when a file was lost.
set -euo pipefail

cli="${1:?usage: kill_test.sh CLI [ROUNDS] [BIG_MIB] [KILLS_PER_ROUND] [TREE_MAX_KIB]}"
rounds="${2:-20}"
big_mib="${3:-200}"
kills="${4:-2}"
tree_max_kib="${5:-3072}"
cli=$(realpath "$cli")

work=$(mktemp -d "${TMPDIR:-/tmp}/scrivel-kill-XXXXXX")
trap 'rm -rf "$work"' EXIT
pw="$work/password"
printf 'Kill-test-12\n' >"$pw"
levels=(moderate high strong)

# Sum of each file's SHA-256 by path below a folder, leftovers of this program excepted.
manifest() {
    (cd "$1" && find . -type f ! -name '.scrivel-*' ! -name '*.vbn*' -print0 | sort -z |
        xargs -0 -r sha256sum)
}

# Runs a command, kills it after a random delay within `span` seconds.
run_and_kill() {
    local span="$1"
    shift
    local delay
    delay=$(awk -v s="$span" -v r="$RANDOM$RANDOM" 'BEGIN { srand(r); printf "%.3f", rand() * s }')
    "$@" >/dev/null 2>&1 &
    local pid=$!
    sleep "$delay"
    kill -KILL "$pid" 2>/dev/null || true
    wait "$pid" 2>/dev/null || true
}

# Seconds a command takes when left alone (on a copy of the data).
time_of() {
    local start end
    start=$(date +%s.%N)
    "$@" >/dev/null 2>&1 || true
    end=$(date +%s.%N)
    awk -v a="$start" -v b="$end" 'BEGIN { printf "%.3f", (b - a) * 1.2 + 0.05 }'
}

make_tree() {
    local root="$1" seed="$2" i dir size
    mkdir -p "$root/a/b/c"
    for i in $(seq 1 40); do
        case $((i % 4)) in
        0) dir="$root" ;;
        1) dir="$root/a" ;;
        2) dir="$root/a/b" ;;
        3) dir="$root/a/b/c" ;;
        esac
        size=$(((seed * 7919 + i * 104729) % (tree_max_kib << 10) + 1))
        head -c "$size" /dev/urandom >"$dir/file$i.dat"
    done
}

# Counts the originals (manifest $1) that are neither whole under their names in $2 nor decrypted
# whole from the .vbn files of $2.
count_lost() {
    local list="$1" dir="$2" check="$work/check" lost=0 sum path
    rm -rf "$check"
    mkdir -p "$check"
    (cd "$dir" && find . -type f -name '*.vbn' -print0 | while IFS= read -r -d '' f; do
        mkdir -p "$check/$(dirname "$f")"
        cp "$f" "$check/$f"
    done)
    "$cli" decrypt-folder --subfolders --password-file "$pw" "$check" >/dev/null 2>&1 || true
    while read -r sum path; do
        if [ -f "$dir/$path" ] && [ "$(sha256sum <"$dir/$path" | cut -d' ' -f1)" = "$sum" ]; then
            continue
        fi
        if [ -f "$check/$path" ] && [ "$(sha256sum <"$check/$path" | cut -d' ' -f1)" = "$sum" ]; then
            continue
        fi
        echo "LOST: $path" >&2
        lost=$((lost + 1))
    done <"$list"
    echo "$lost"
}

total_lost=0
total_files=0
total_kills=0
total_leftovers=0
for round in $(seq 1 "$rounds"); do
    level=${levels[$((round % 3))]}
    extra=()
    [ $((round % 3)) -eq 0 ] && extra=(--camouflage)
    r="$work/round$round"
    mkdir -p "$r/one" "$r/tree" "$r/timing"

    head -c "$((big_mib << 20))" /dev/urandom >"$r/one/big.bin"
    make_tree "$r/tree" "$round"
    manifest "$r/one" >"$r/one.list"
    manifest "$r/tree" >"$r/tree.list"

    # How long each whole command takes, measured on copies.
    cp "$r/one/big.bin" "$r/timing/big.bin"
    span_one=$(time_of "$cli" encrypt --wipe --level "$level" "${extra[@]}" --password-file "$pw" "$r/timing/big.bin")
    rm -rf "$r/timing"/*
    cp -r "$r/tree" "$r/timing/tree"
    span_tree=$(time_of "$cli" encrypt-folder --subfolders --wipe --level "$level" "${extra[@]}" --password-file "$pw" "$r/timing/tree")
    rm -rf "$r/timing"

    one=("$cli" encrypt --wipe --level "$level" "${extra[@]}" --password-file "$pw" "$r/one/big.bin")
    tree=("$cli" encrypt-folder --subfolders --wipe --level "$level" "${extra[@]}" --password-file "$pw" "$r/tree")
    for k in $(seq 1 "$kills"); do
        run_and_kill "$span_one" "${one[@]}"
        run_and_kill "$span_tree" "${tree[@]}"
        total_kills=$((total_kills + 2))
    done
    # The natural re-run, to its end (the single file may be gone already: that is no loss).
    "${one[@]}" >/dev/null 2>&1 || true
    "${tree[@]}" >/dev/null 2>&1 || true

    leftovers=$(find "$r" -name '.scrivel-*' | wc -l)
    lost_one=$(count_lost "$r/one.list" "$r/one")
    lost_tree=$(count_lost "$r/tree.list" "$r/tree")
    files=$(($(wc -l <"$r/one.list") + $(wc -l <"$r/tree.list")))
    lost=$((lost_one + lost_tree))
    echo "round $round: level $level${extra[*]:+ camouflage}, $files files, $((2 * kills)) kills, lost $lost, leftovers $leftovers"
    total_lost=$((total_lost + lost))
    total_files=$((total_files + files))
    total_leftovers=$((total_leftovers + leftovers))
    rm -rf "$r"
done
echo "kill test: $rounds rounds, $total_kills kills, $total_files files, $total_lost lost, $total_leftovers leftovers"
[ "$total_lost" -eq 0 ]
