#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# The programs and the cryptographic tests with the second compiler, clang, in a Release build
# (-O3, no sanitizers, every warning an error), which is what users run: key derivation, chunk
# cipher, the Strong level's vectors, files and refusals, and the legacy key-stream kernels, whose
# results must not depend on the compiler. Built in build-clang/; the tests run with a private home
# and settings folder, as in scripts/test.sh. A kernel or feature the machine lacks shows as a
# skipped test with its reason.
set -euo pipefail
cd "$(dirname "$0")/.."
targets=(test_argon2id test_chunk_aead test_strong_vectors test_strong_cipher
         test_strong_commitment test_key_cursor)
programs=(scrivel scrivel-cli UnInstal)
CC=clang CXX=clang++ cmake -S . -B build-clang -DCMAKE_BUILD_TYPE=Release -DSCRIVEL_SANITIZE=OFF \
    -DSCRIVEL_BUILD_TESTS=ON -DSCRIVEL_WERROR=ON >/dev/null
cmake --build build-clang -j"$(nproc)" --target "${programs[@]}" "${targets[@]}"

scratch=$(mktemp -d /tmp/scrivel-rel-XXXXXX)
trap 'rm -rf "$scratch"' EXIT
mkdir -p "$scratch/home" "$scratch/run"
chmod 700 "$scratch/run"
export HOME="$scratch/home" XDG_RUNTIME_DIR="$scratch/run"
export XDG_CONFIG_HOME="$scratch/home/.config" XDG_DATA_HOME="$scratch/home/.local/share"
export SCRIVEL_REGISTRY_DIR="$scratch/registry"

failed=()
for t in "${targets[@]}"; do
    echo "=== $t (clang, Release)"
    build-clang/bin/"$t" || failed+=("$t")
done
if [ ${#failed[@]} -ne 0 ]; then
    echo "Failed in the clang Release build: ${failed[*]}" >&2
    exit 1
fi
