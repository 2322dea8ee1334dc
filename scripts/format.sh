#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Lays out every C++ source the project tracks as .clang-format says, and gives every source
# (C++, CMake, shell, Python) the licence line at its top.
#
#   scripts/format.sh            rewrites the files that differ, adds missing licence lines
#   scripts/format.sh --check    changes nothing; lists the files that differ and exits 1 if any
set -euo pipefail
cd "$(dirname "$0")/.."

spdx="SPDX-License-Identifier: GPL-3.0-or-later"
# Every tracked source file, with the comment mark its licence line takes.
licensed() {
    git ls-files '*.h' '*.cpp' '*.cpp.in' | sed 's|^|//\t|'
    git ls-files '*.sh' '*.py' '*CMakeLists.txt' '.ci/run' 'packaging/completion/*' | sed 's|^|#\t|'
}
# The licence line stands first, or right after a "#!", "#compdef" or "-*- mode -*-" line.
has_spdx() {
    head -n 2 "$1" | grep -qF "$spdx"
}
add_spdx() {
    local mark=$1 file=$2 first
    first=$(head -n 1 "$file")
    if [[ $first == '#!'* || $first == '#compdef'* || $first == *'-*-'* ]]; then
        sed -i "1a $mark $spdx" "$file"
    else
        sed -i "1i $mark $spdx" "$file"
    fi
}

command -v clang-format >/dev/null || { echo "format check: clang-format is missing (scripts/deps.sh test)"; exit 1; }
mapfile -t files < <(git ls-files '*.h' '*.cpp')
if [ "${1:-}" = "--check" ]; then
    # One run over every file; each place that differs is a "file:line:col: warning:" line.
    mapfile -t differ < <(clang-format --dry-run "${files[@]}" 2>&1 |
                          sed -n 's/^\([^:]*\):[0-9]*:[0-9]*: \(warning\|error\):.*/\1/p' | sort -u)
    unlicensed=()
    while IFS=$'\t' read -r mark file; do
        [ -f "$file" ] && ! has_spdx "$file" && unlicensed+=("$file")
    done < <(licensed)
    if [ ${#differ[@]} -ne 0 ] || [ ${#unlicensed[@]} -ne 0 ]; then
        [ ${#differ[@]} -eq 0 ] || printf '%s\n' "${differ[@]}" | sed 's/^/not formatted: /'
        [ ${#unlicensed[@]} -eq 0 ] || printf '%s\n' "${unlicensed[@]}" | sed 's/^/no licence line: /'
        echo "format check: ${#differ[@]} file(s) differ from .clang-format, ${#unlicensed[@]} without \"$spdx\" (scripts/format.sh fixes them)"
        exit 1
    fi
    echo "format check: ${#files[@]} files as .clang-format lays them out; every source carries its licence line"
else
    while IFS=$'\t' read -r mark file; do
        [ -f "$file" ] && ! has_spdx "$file" && add_spdx "$mark" "$file"
    done < <(licensed)
    clang-format -i "${files[@]}"
fi
