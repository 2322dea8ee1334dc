#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Runs clang-tidy (.clang-tidy) on the project's sources with the compile commands of a build and
# exits 1 on any finding.
#
#   scripts/tidy.sh BUILD_DIR [FOLDER...]
#
# BUILD_DIR is configured with -DCMAKE_EXPORT_COMPILE_COMMANDS=ON (the test command's is) and
# built, so that the generated headers exist. FOLDERs limit the run to those source folders and
# their headers; without any, every folder of the product (below).
set -euo pipefail
cd "$(dirname "$0")/.."

build=${1:?usage: scripts/tidy.sh BUILD_DIR [FOLDER...]}
shift
# Every folder of the product; the tests (tests/) are not checked.
folders=("$@")
[ ${#folders[@]} -eq 0 ] && folders=(platform cipher settings install widgets documents batch shell cli uninstaller)

tidy=$(command -v clang-tidy-14 || command -v clang-tidy)
[ -f "$build/compile_commands.json" ] || {
    echo "tidy: $build/compile_commands.json is missing (configure with -DCMAKE_EXPORT_COMPILE_COMMANDS=ON)" >&2
    exit 2
}

alternation=$(IFS='|'; echo "${folders[*]}")
root=$(pwd)
# The sources of those folders that the build compiles (not the generated ones).
mapfile -t sources < <(python3 - "$build/compile_commands.json" "$root" "$alternation" <<'PY'
import json, re, sys
entries = json.load(open(sys.argv[1]))
root, folders = sys.argv[2], sys.argv[3]
pattern = re.compile(r"^" + re.escape(root) + r"/(" + folders + r")/[^/]+\.cpp$")
print("\n".join(sorted({e["file"] for e in entries if pattern.match(e["file"])})))
PY
)
[ ${#sources[@]} -gt 0 ] || { echo "tidy: no sources in ${folders[*]}" >&2; exit 2; }

out=$(mktemp)
trap 'rm -f "$out"' EXIT
# GCC's warning options mean nothing to clang, and clang's -Wconversion takes in the sign changes
# GCC's does not (the clang build leaves them out too, cipher/CMakeLists.txt); headers are checked where the folders include them.
printf '%s\n' "${sources[@]}" |
    xargs -P "${TIDY_JOBS:-2}" -n 4 "$tidy" -p "$build" --quiet \
        --extra-arg=-Wno-unknown-warning-option --extra-arg=-Wno-sign-conversion \
        --header-filter="^$root/($alternation)/" >"$out" 2>/dev/null || true
# One line per finding, its path made plain (a header is reached as "batch/../widgets/x.h"), kept
# only inside the folders checked, each reported once however many sources include it.
findings=$(python3 - "$out" "$root" "$alternation" <<'PY'
import os, re, sys
root, folders = sys.argv[2], sys.argv[3]
inside = re.compile(r"^" + re.escape(root) + r"/(" + folders + r")/")
seen = set()
for line in open(sys.argv[1], errors="replace"):
    m = re.match(r"^(/[^:]+):(\d+:\d+: (?:warning|error): .*)$", line.rstrip("\n"))
    if not m:
        continue
    path = os.path.normpath(m.group(1))
    if inside.match(path):
        seen.add(os.path.relpath(path, root) + ":" + m.group(2))
print("\n".join(sorted(seen)))
PY
)
if [ -n "$findings" ]; then
    echo "$findings"
    echo "tidy: $(echo "$findings" | wc -l) finding(s) in ${folders[*]}" >&2
    exit 1
fi
echo "tidy: no findings in ${folders[*]} (${#sources[@]} sources)"
