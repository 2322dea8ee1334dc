#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Installs what is missing, builds a Release build in build/ and starts the program.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/deps.sh
cmake -S . -B build -DCMAKE_BUILD_TYPE=Release -DSCRIVEL_BUILD_TESTS=OFF >/dev/null
cmake --build build -j"$(nproc)"
if [ -x build/bin/scrivel ]; then
    exec build/bin/scrivel "$@"
fi
exec build/bin/scrivel-cli --help
