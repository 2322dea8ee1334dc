#!/usr/bin/env bash
# Lays out every C++ source the project tracks as .clang-format says.
#
#   scripts/format.sh            rewrites the files that differ
#   scripts/format.sh --check    changes nothing; lists the files that differ and exits 1 if any
set -euo pipefail
cd "$(dirname "$0")/.."

command -v clang-format >/dev/null || { echo "format check: clang-format is missing (scripts/deps.sh test)"; exit 1; }
mapfile -t files < <(git ls-files '*.h' '*.cpp')
if [ "${1:-}" = "--check" ]; then
    # One run over every file; each place that differs is a "file:line:col: warning:" line.
    mapfile -t differ < <(clang-format --dry-run "${files[@]}" 2>&1 |
                          sed -n 's/^\([^:]*\):[0-9]*:[0-9]*: \(warning\|error\):.*/\1/p' | sort -u)
    if [ ${#differ[@]} -ne 0 ]; then
        printf '%s\n' "${differ[@]}" | sed 's/^/not formatted: /'
        echo "format check: ${#differ[@]} file(s) differ from .clang-format (scripts/format.sh fixes them)"
        exit 1
    fi
    echo "format check: ${#files[@]} files as .clang-format lays them out"
else
    clang-format -i "${files[@]}"
fi
