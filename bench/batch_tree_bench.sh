#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# The editor's folder commands against scrivel-cli on the same tree of 2,000 small files.
#
#   bash bench/batch_tree_bench.sh
#
# Builds bench_batch_tree and scrivel-cli in Release ($SCRIVEL_BENCH_BUILD, default build-bench/).
# The editor's run: Binary Encrypt Folder (subfolders, wipe), then Binary Decrypt Folder
# (subfolders), through their dialogs offscreen, each timed from the command to its summary.
# scrivel-cli's run: encrypt-folder --subfolders --wipe, then decrypt-folder --subfolders, on a
# fresh copy of the same tree. Both check that every file came back as it was.
#
# The trees live in $SCRIVEL_BENCH_DIR, by default a folder in /dev/shm (memory). Every file
# written is synced (fsync) before it is renamed into place; on a disk that wait dominates: point
# SCRIVEL_BENCH_DIR at a disk folder to see it.
set -euo pipefail
cd "$(dirname "$0")/.."

build="${SCRIVEL_BENCH_BUILD:-build-bench}"
cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=Release -DSCRIVEL_BUILD_BENCH=ON >/dev/null
cmake --build "$build" -j"$(nproc)" --target scrivel-cli bench_batch_tree >/dev/null
cli="$PWD/$build/bin/scrivel-cli"
harness="$PWD/$build/bin/bench_batch_tree"

base="${SCRIVEL_BENCH_DIR:-}"
if [ -z "$base" ]; then
    base=/dev/shm
    [ -d "$base" ] && [ -w "$base" ] || base="${TMPDIR:-/tmp}"
fi
work=$(mktemp -d "$base/scrivel-tree-XXXXXX")
trap 'rm -rf "$work"' EXIT
export HOME="$work/home" XDG_CONFIG_HOME="$work/home/.config" SCRIVEL_REGISTRY_DIR="$work/registry"
mkdir -p "$HOME"

echo "== editor (bench_batch_tree gui), trees in $base"
"$harness" gui "$work/gui"

echo "== scrivel-cli"
"$harness" make "$work/pristine"
cp -a "$work/pristine" "$work/cli"
printf 'Bench1pw' >"$work/password"
seconds() { awk -v s="$1" -v e="$2" 'BEGIN { printf "%.2f", (e - s) / 1e9 }'; }
start=$(date +%s%N)
"$cli" encrypt-folder --subfolders --wipe --password-file "$work/password" "$work/cli" | tr -d '\r' | head -1
mid=$(date +%s%N)
"$cli" decrypt-folder --subfolders --password-file "$work/password" "$work/cli" | tr -d '\r' | head -1
end=$(date +%s%N)
find "$work/cli" -name '*.vbn' -delete
diff -r "$work/pristine" "$work/cli" >/dev/null && echo "every file identical after the round trip"
echo "cli encrypt-folder --subfolders --wipe: $(seconds "$start" "$mid") s"
echo "cli decrypt-folder --subfolders:        $(seconds "$mid" "$end") s"
