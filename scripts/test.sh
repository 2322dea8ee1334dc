#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Installs what is missing, builds the test build (AddressSanitizer and UndefinedBehaviorSanitizer)
# in build-test/ and runs every test with a private home, settings folder and secret store.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/deps.sh test
# The shape of the code: no layer includes a higher one, and every source is as .clang-format
# lays it out (scripts/format.sh rewrites them so).
python3 scripts/check_layers.py
scripts/format.sh --check
cmake -S . -B build-test -DCMAKE_BUILD_TYPE=Debug -DSCRIVEL_SANITIZE=ON -DSCRIVEL_WERROR=ON \
    -DCMAKE_EXPORT_COMPILE_COMMANDS=ON >/dev/null
cmake --build build-test -j"$(nproc)"
# clang-tidy's checks (.clang-tidy: names, bugprone, nodiscard, member initialisation) on the
# sources of every product folder, with this build's compile commands.
TIDY_JOBS="$(nproc)" scripts/tidy.sh build-test

scratch=$(mktemp -d /tmp/scrivel-ci-XXXXXX)
trap 'rm -rf "$scratch"' EXIT
mkdir -p "$scratch/home" "$scratch/run"
chmod 700 "$scratch/run"
export HOME="$scratch/home" XDG_RUNTIME_DIR="$scratch/run"
export XDG_CONFIG_HOME="$scratch/home/.config" XDG_DATA_HOME="$scratch/home/.local/share"
export XDG_STATE_HOME="$scratch/home/.local/state"
export SCRIVEL_REGISTRY_DIR="$scratch/registry"
unset DISPLAY WAYLAND_DISPLAY
export ASAN_OPTIONS="${ASAN_OPTIONS:-detect_leaks=1:abort_on_error=0}"
export UBSAN_OPTIONS="${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}"

dbus-run-session -- sh -c 'echo -n ci | gnome-keyring-daemon --unlock --components=secrets >/dev/null && ctest --test-dir build-test --output-on-failure -j"$(nproc)"'

# The fuzz targets (tests/fuzz) need clang's libFuzzer: built in build-fuzz/, 20 s each.
if command -v clang++ >/dev/null; then
    scripts/fuzz.sh 20
fi

# The programs and the cryptographic tests again, built by the second compiler (clang, Release).
scripts/test_release.sh
