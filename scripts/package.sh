#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Builds the Debian package from a Release build in build-rel/ and checks it with lintian:
#   bash scripts/package.sh        -> build-rel/scrivel_VERSION_ARCH.deb
# Debian's hardening flags (dpkg-buildflags) are used, as a distribution build would.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/deps.sh
scripts/deps.sh package
export DEB_BUILD_MAINT_OPTIONS=hardening=+all
cmake -S . -B build-rel -DCMAKE_BUILD_TYPE=Release -DSCRIVEL_BUILD_TESTS=OFF \
    -DCMAKE_INSTALL_PREFIX=/usr \
    -DCMAKE_CXX_FLAGS="$(dpkg-buildflags --get CXXFLAGS) $(dpkg-buildflags --get CPPFLAGS)" \
    -DCMAKE_EXE_LINKER_FLAGS="$(dpkg-buildflags --get LDFLAGS)" >/dev/null
cmake --build build-rel -j"$(nproc)"
(cd build-rel && cpack -G DEB)
deb=$(ls build-rel/scrivel_*.deb)
echo "$deb"
lintian --info "$deb" || true
