#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Starts two scrivel-cli runs at the same moment on files whose names collide, round after round,
# with no fault injected, and counts what was lost and every exit status that did not tell the
# truth:
#   outdir   encrypt --wipe --output-dir OUT of A/report.pdf and B/report.pdf (strong)
#   camo     encrypt --level high --camouflage --wipe of acg.txt and acs.txt (names that scramble
#            alike)
#   decrypt  decrypt of x.vbn and y.vbn, which store one name
#   same     encrypt --level high --wipe of one file by both runs
# A source is lost unless it is whole under its name or a .vbn (or the Trash) gives it back; a
# decrypted text is lost unless it is at its name, in the Trash, or its run said it failed.
# An exit status 0 must mean the run's file was done (and wiped, when asked); 1 that it was not.
#
#   bash tests/kill/race_test.sh CLI [ROUNDS] [KIB]
#
# CLI is a built scrivel-cli; ROUNDS (default 50) per case; KIB the size of each file (default
# 4096). HOME and XDG_DATA_HOME point into a private folder (its Trash is counted). Exits 1 when
# anything was lost or an exit status was false.
set -euo pipefail

cli="${1:?usage: race_test.sh CLI [ROUNDS] [KIB]}"
rounds="${2:-50}"
kib="${3:-4096}"
cli=$(realpath "$cli")

work=$(mktemp -d "${TMPDIR:-/tmp}/scrivel-race-XXXXXX")
trap 'rm -rf "$work"' EXIT
export HOME="$work/home" XDG_DATA_HOME="$work/home/.local/share"
mkdir -p "$XDG_DATA_HOME"
pw="$work/password"
printf 'Race-test-12\n' >"$pw"
lost=0
false_status=0
runs=0

# A file of `kib` KiB of random bytes.
make_file() {
    mkdir -p "$(dirname "$1")"
    head -c "$((kib * 1024))" /dev/urandom >"$1"
}

# Every file a .vbn under the given folders (and the Trash) decrypts to, as "SHA-256 NAME" lines.
recoverable() {
    local check="$work/check" vbn n=0
    rm -rf "$check"
    mkdir -p "$check"
    while IFS= read -r -d '' vbn; do
        n=$((n + 1))
        mkdir -p "$check/$n"
        cp "$vbn" "$check/$n/copy.vbn"
        "$cli" decrypt --password-file "$pw" "$check/$n/copy.vbn" >/dev/null 2>&1 || true
        rm -f "$check/$n/copy.vbn"
    done < <(find "$@" "$XDG_DATA_HOME/Trash/files" -type f -name '*.vbn*' -print0 2>/dev/null)
    (cd "$check" && find . -type f -print0 | xargs -0 -r sha256sum | sed 's| \./[0-9]*/| |')
}

# Whether the text with SHA-256 `sum` and name `name` is among the recoverable lines.
among() {
    grep -qx "$1  $2" <<<"$3"
}

sum_of() { sha256sum "$1" | cut -d' ' -f1; }

# An encryption run with exit status `status` of the source `path` (SHA-256 `sum`), asked to wipe.
judge_encryption() {
    local status="$1" path="$2" sum="$3" found="$4"
    runs=$((runs + 1))
    if [ -f "$path" ] && [ "$(sum_of "$path")" = "$sum" ]; then
        # Kept: the run must have said it did not finish (exit 1).
        [ "$status" -eq 1 ] || { false_status=$((false_status + 1)); echo "  false 0: $path kept"; }
    elif among "$sum" "$(basename "$path")" "$found"; then
        # Encrypted and wiped: the run must have said it was done (exit 0).
        [ "$status" -eq 0 ] || { false_status=$((false_status + 1)); echo "  false $status: $path wiped"; }
    else
        lost=$((lost + 1))
        echo "  lost: $path (exit $status)"
    fi
}

# Encrypts the files `a` and `b` below `d` with two runs at once, with the options that follow,
# and judges both runs; their .vbn files are looked for below d/`where`.
encrypt_pair() {
    local d="$1" a="$2" b="$3" where="$4" sa sb pa pb ea eb found
    shift 4
    rm -rf "$d" "$XDG_DATA_HOME/Trash"
    mkdir -p "$d/$where"
    make_file "$d/$a"
    make_file "$d/$b"
    sa=$(sum_of "$d/$a")
    sb=$(sum_of "$d/$b")
    "$cli" encrypt --password-file "$pw" "$@" "$d/$a" >/dev/null 2>&1 &
    pa=$!
    "$cli" encrypt --password-file "$pw" "$@" "$d/$b" >/dev/null 2>&1 &
    pb=$!
    ea=0; wait "$pa" || ea=$?
    eb=0; wait "$pb" || eb=$?
    found=$(recoverable "$d/$where")
    judge_encryption "$ea" "$d/$a" "$sa" "$found"
    judge_encryption "$eb" "$d/$b" "$sb" "$found"
}

for round in $(seq 1 "$rounds"); do
    # --- outdir, camo -----------------------------------------------------------------------
    encrypt_pair "$work/outdir" A/report.pdf B/report.pdf out --wipe --output-dir "$work/outdir/out"
    encrypt_pair "$work/camo" acg.txt acs.txt . --level high --camouflage --wipe

    # --- same -------------------------------------------------------------------------------
    d="$work/same"
    rm -rf "$d" "$XDG_DATA_HOME/Trash"
    make_file "$d/big.bin"
    s=$(sum_of "$d/big.bin")
    "$cli" encrypt --password-file "$pw" --level high --wipe "$d/big.bin" >/dev/null 2>&1 &
    pa=$!
    "$cli" encrypt --password-file "$pw" --level high --wipe "$d/big.bin" >/dev/null 2>&1 &
    pb=$!
    ea=0; wait "$pa" || ea=$?
    eb=0; wait "$pb" || eb=$?
    found=$(recoverable "$d")
    runs=$((runs + 2))
    # Every .vbn holds the source; the source is gone only when a run said it wiped it.
    if [ -n "$found" ] && grep -vqx "$s  big.bin" <<<"$found"; then
        lost=$((lost + 1))
        echo "  a .vbn that does not hold big.bin"
    fi
    if ! among "$s" big.bin "$found" && ! [ -f "$d/big.bin" ]; then
        lost=$((lost + 1))
        echo "  lost: big.bin"
    fi
    if [ -f "$d/big.bin" ]; then
        [ "$ea" -ne 0 ] && [ "$eb" -ne 0 ] || { false_status=$((false_status + 1)); echo "  false 0: big.bin kept"; }
    else
        { [ "$ea" -eq 0 ] || [ "$eb" -eq 0 ]; } && ! { [ "$ea" -eq 0 ] && [ "$eb" -eq 0 ]; } ||
            { false_status=$((false_status + 1)); echo "  statuses $ea $eb for one wipe"; }
    fi

    # --- decrypt ----------------------------------------------------------------------------
    d="$work/decrypt"
    rm -rf "$d" "$XDG_DATA_HOME/Trash"
    make_file "$d/p/report.txt"
    make_file "$d/q/report.txt"
    sp=$(sum_of "$d/p/report.txt")
    sq=$(sum_of "$d/q/report.txt")
    "$cli" encrypt --password-file "$pw" --level high "$d/p/report.txt" "$d/q/report.txt" >/dev/null 2>&1
    mv "$d/p/report_.txt.vbn" "$d/x.vbn"
    mv "$d/q/report_.txt.vbn" "$d/y.vbn"
    "$cli" decrypt --password-file "$pw" "$d/x.vbn" >/dev/null 2>&1 &
    pa=$!
    "$cli" decrypt --password-file "$pw" "$d/y.vbn" >/dev/null 2>&1 &
    pb=$!
    ea=0; wait "$pa" || ea=$?
    eb=0; wait "$pb" || eb=$?
    runs=$((runs + 2))
    # Each decrypted text is at its name, in the Trash, or its run failed (its .vbn is there).
    here=$( (sha256sum "$d"/report*.txt "$XDG_DATA_HOME"/Trash/files/report* 2>/dev/null || true) | cut -d' ' -f1)
    for pair in "$ea $sp" "$eb $sq"; do
        set -- $pair
        if grep -qx "$2" <<<"$here"; then
            :
        elif [ "$1" -ne 0 ]; then
            :
        else
            lost=$((lost + 1))
            echo "  lost: a decrypted report.txt (exit 0)"
        fi
    done
    printf 'round %d: %d lost, %d false statuses so far\n' "$round" "$lost" "$false_status"
done

printf '%d rounds of 4 cases, %d runs: %d files lost, %d false exit statuses\n' \
    "$rounds" "$runs" "$lost" "$false_status"
[ "$lost" -eq 0 ] && [ "$false_status" -eq 0 ]
