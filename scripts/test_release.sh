#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# The cryptographic tests again in a Release build (-O3, no sanitizers), which is what users run:
# key derivation, chunk cipher, the Strong level's vectors, files and refusals, and the legacy
# key-stream kernels. Only their targets are built, in build-rel/; they run with a private home
# and settings folder, as in scripts/test.sh. A kernel or feature the machine lacks shows as a
# skipped test with its reason.
set -euo pipefail
cd "$(dirname "$0")/.."
targets=(test_argon2id test_chunk_aead test_strong_vectors test_strong_cipher
         test_strong_commitment test_key_cursor)
cmake -S . -B build-rel -DCMAKE_BUILD_TYPE=Release -DSCRIVEL_SANITIZE=OFF -DSCRIVEL_BUILD_TESTS=ON \
    >/dev/null
cmake --build build-rel -j"$(nproc)" --target "${targets[@]}"

scratch=$(mktemp -d /tmp/scrivel-rel-XXXXXX)
trap 'rm -rf "$scratch"' EXIT
mkdir -p "$scratch/home" "$scratch/run"
chmod 700 "$scratch/run"
export HOME="$scratch/home" XDG_RUNTIME_DIR="$scratch/run"
export XDG_CONFIG_HOME="$scratch/home/.config" XDG_DATA_HOME="$scratch/home/.local/share"
export SCRIVEL_REGISTRY_DIR="$scratch/registry"

failed=()
for t in "${targets[@]}"; do
    echo "=== $t (Release)"
    build-rel/bin/"$t" || failed+=("$t")
done
if [ ${#failed[@]} -ne 0 ]; then
    echo "Failed in the Release build: ${failed[*]}" >&2
    exit 1
fi
