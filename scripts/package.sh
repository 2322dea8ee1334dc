#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Builds the Debian package from the source package (debian/) in build-rel/ and checks it:
#   bash scripts/package.sh        -> build-rel/scrivel_VERSION_ARCH.deb and its -dbgsym package
# The work tree's files (tracked, and new ones git does not ignore) are copied with their times
# into build-rel/src/scrivel-UPSTREAM, so that nothing is built inside the work tree;
# `dpkg-buildpackage -us -uc -b` builds there, as on a distribution's build machine (hardening,
# reproducible time stamps from debian/changelog, the display-free tests: see debian/rules;
# DEB_BUILD_OPTIONS=nocheck leaves the tests out). lintian (pedantic) and hardening-check then
# look at the result.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/deps.sh
scripts/deps.sh package
version=$(dpkg-parsechangelog -S Version)
upstream=${version%-*}
out=build-rel
src="$out/src/scrivel-$upstream"
rm -rf "$out/src"
mkdir -p "$src"
git ls-files -z --cached --others --exclude-standard |
    while IFS= read -r -d '' file; do [ -e "$file" ] && printf '%s\0' "$file"; done |
    xargs -0 cp --parents --preserve=timestamps -t "$src"
rm -f "$out"/scrivel*_"$version"_*.deb "$out"/scrivel_"$version"_*.buildinfo "$out"/scrivel_"$version"_*.changes
(cd "$src" && dpkg-buildpackage -us -uc -b -j"$(nproc)")
mv "$out"/src/scrivel*_"$version"_*.deb "$out"/src/scrivel_"$version"_*.buildinfo \
   "$out"/src/scrivel_"$version"_*.changes "$out"/
rm -rf "$out/src"
arch=$(dpkg-architecture -qDEB_HOST_ARCH)
deb="$out/scrivel_${version}_${arch}.deb"
echo "$deb"
ls "$out"/scrivel*_"$version"_*.deb
lintian --pedantic --info --display-info "$out/scrivel_${version}_${arch}.changes" || true
# The programs as installed: every hardening feature of the build flags. Control-flow protection
# is left out of the check: the build asks for it (debian/rules), but Debian 12's C start files
# carry no CET property note, so no program linked there can be marked with it.
unpacked=$(mktemp -d)
trap 'rm -rf "$unpacked"' EXIT
dpkg-deb -x "$deb" "$unpacked"
hardening-check --nocfprotection "$unpacked/usr/bin/scrivel" "$unpacked/usr/bin/scrivel-cli" \
    "$unpacked/usr/libexec/scrivel/UnInstal.exe"
