#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# The Strong level of scrivel-cli: one large file against cp, age and gpg, and a folder of many
# small files against the High level.
#
#   bash bench/strong_bench.sh [ROUNDS] [file|all] [NAME=CLI...]
#
# Builds scrivel-cli and bench_strong_kdf in Release (build-rel/, benchmarks on). Name CLIs (say
# before=<a build of an earlier commit>/bin/scrivel-cli after=build-rel/bin/scrivel-cli) to
# measure several in the same rounds, interleaved; by default the one just built. Then:
#  (k) the key derivation at the default cost (Argon2id, 3 passes over 64 MiB, in 4 lanes on the
#      machine's cores) and, at the same passes and memory, in one lane, by itself:
#      bench_strong_kdf of this tree, median of 5 repetitions;
#  (c) the chunk cipher by itself on one core (bench_strong_aead of this tree): OpenSSL's
#      ChaCha20-Poly1305 under the HChaCha20 subkey against libsodium's XChaCha20-Poly1305;
#  (a) a 256 MiB file of random bytes: cp; for each CLI scrivel-cli encrypt --level strong and
#      scrivel-cli decrypt; age encrypting to an X25519 recipient made by age-keygen and
#      decrypting with its identity; age with a passphrase (-p, scrypt); gpg -c (its iterated
#      and salted S2K, the count it chooses is printed). Each figure is the median of ROUNDS runs
#      (default 5); MB/s is 10^6 bytes per second of the file's size; "x cp", "x age" and "x gpg"
#      are cp's time, and age's or gpg's in the same direction, over the run's (above 1: faster).
#      A 1-byte file encrypted and decrypted at strong shows what the key derivation (once per
#      run) and the start cost by themselves; "data MB/s" leaves them out, and "data x cp" is
#      that rate over cp's.
#  (b) a folder of 2,000 files of 1 to 8 KiB: encrypt-folder --wipe then decrypt-folder, at
#      strong and at high, each on a fresh copy of the same folder; median of ROUNDS. Left out
#      when the second argument is "file".
# The load average is printed before and after: the figures are only comparable on an idle
# machine, and on a shared one they say how busy it was.
# Every run is checked: what comes back is byte for byte what went in.
#
# age is installed with apt when it is missing. Passwords go through --password-file. The work
# folder is $SCRIVEL_BENCH_DIR, by default a folder in /dev/shm (memory), so that every program
# reads and writes through the page cache; scrivel-cli syncs each file it writes (fsync before
# the rename), which on a disk waits for the device while cp and age do not.
set -euo pipefail
cd "$(dirname "$0")/.."

rounds="${1:-5}"
parts="${2:-all}"
shift 2 || shift $#
named=("$@")

missing=()
command -v age >/dev/null && command -v age-keygen >/dev/null || missing+=(age)
command -v gpg >/dev/null || missing+=(gpg)
[ -x /usr/bin/time ] || missing+=(time)
if [ ${#missing[@]} -ne 0 ]; then
    sudo=""
    [ "$(id -u)" -ne 0 ] && sudo="sudo"
    $sudo apt-get update -q >/dev/null
    DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -q --no-install-recommends "${missing[@]}" >/dev/null
fi

cmake -S . -B build-rel -DCMAKE_BUILD_TYPE=Release -DSCRIVEL_BUILD_TESTS=OFF \
    -DSCRIVEL_BUILD_BENCH=ON >/dev/null
cmake --build build-rel -j2 --target scrivel-cli bench_strong_kdf bench_strong_aead >/dev/null
[ ${#named[@]} -eq 0 ] && named=("scrivel=$PWD/build-rel/bin/scrivel-cli")
names=()
clis=()
for n in "${named[@]}"; do
    case "$n" in
    *=*) names+=("${n%%=*}") && clis+=("$(realpath "${n#*=}")") ;;
    *) names+=("cli${#names[@]}") && clis+=("$(realpath "$n")") ;;
    esac
done
cli="${clis[0]}"

base="${SCRIVEL_BENCH_DIR:-}"
if [ -z "$base" ]; then
    base=/dev/shm
    [ -d "$base" ] && [ -w "$base" ] || base="${TMPDIR:-/tmp}"
fi
work=$(mktemp -d "$base/scrivel-strong-XXXXXX")
trap 'rm -rf "$work"' EXIT
# scrivel-cli keeps no settings for these commands; a private home all the same.
export HOME="$work/home" XDG_CONFIG_HOME="$work/home/.config" SCRIVEL_REGISTRY_DIR="$work/registry"
mkdir -p "$HOME" "$work/src" "$work/out"
pw="$work/password"
# Valid at every level (at most 12 Windows-1252 characters), with one beyond ASCII.
(umask 077 && printf 'Bench \xc3\xa9t\xc3\xa9\n' >"$pw")

# run NAME COMMAND... : appends the run's microseconds to $work/NAME.times and its CPU seconds
# (user + system, children included) to $work/NAME.cpu
run() {
    local name=$1
    shift
    local start end
    start=$(date +%s%N)
    /usr/bin/time -f '%U %S' -o "$work/t" "$@" >/dev/null
    end=$(date +%s%N)
    echo $(((end - start) / 1000)) >>"$work/$name.times"
    awk '{ print $1 + $2 }' "$work/t" >>"$work/$name.cpu"
}

median() { sort -n | awk '{ v[NR] = $1 } END { print v[int((NR + 1) / 2)] }'; }
med() { median <"$work/$1.times"; }
cpu() { median <"$work/$1.cpu"; }

echo "load average before: $(cut -d' ' -f1-3 /proc/loadavg)"
for i in "${!clis[@]}"; do
    echo "${names[$i]}: ${clis[$i]} (scrivel-cli $("${clis[$i]}" version | awk '{ print $2 }'))"
done
echo "$(age --version 2>/dev/null | head -1 | sed 's/^/age /'), $(gpg --version | head -1), work folder on $(df -PT "$work" | awk 'NR == 2 { print $2 }'), $(nproc) cores, $rounds rounds"
export GNUPGHOME="$work/gnupg"
mkdir -m 700 "$GNUPGHOME"
# No pinentry and no cached key: every gpg run derives its key from the password file.
gpg_pw=(gpg --batch --yes --quiet --pinentry-mode loopback --no-symkey-cache --passphrase-file "$pw")

# --- (k) the key derivation at the default cost -------------------------------------------------

echo
echo "(k) key derivation: Argon2id, 3 passes over 64 MiB, in 4 lanes (the default) and in one lane, median of 5"
"$PWD/build-rel/bin/bench_strong_kdf" --benchmark_repetitions=5 \
    --benchmark_report_aggregates_only=true 2>/dev/null | grep -E "_median|^Benchmark" || true

echo
echo "(c) the chunk cipher on one core, 64 KiB chunks: OpenSSL under HChaCha20 and libsodium, median of 5"
"$PWD/build-rel/bin/bench_strong_aead" --benchmark_repetitions=5 \
    --benchmark_report_aggregates_only=true 2>/dev/null | grep -E "_median|^Benchmark" || true

# --- (a) one 256 MiB file ----------------------------------------------------------------------

size=$((256 << 20))
src="$work/src/bench.bin"
head -c "$size" /dev/urandom >"$src"
cat "$src" >/dev/null
age-keygen -o "$work/identity.txt" 2>/dev/null
recipient=$(age-keygen -y "$work/identity.txt")
tiny="$work/src/tiny"
printf 'x' >"$tiny"

# age takes a passphrase only from a terminal: this answers its prompts through a pseudo-terminal
# (it adds a few milliseconds of Python start-up to each run).
have_python=""
command -v python3 >/dev/null && have_python=1
cat >"$work/age_prompt.py" <<'PY'
import os, pty, sys
with open(sys.argv[1], "rb") as f:
    answer = f.readline().rstrip(b"\n") + b"\n"
pid, fd = pty.fork()
if pid == 0:
    os.execvp("age", ["age"] + sys.argv[2:])
seen, sent = b"", 0
while True:
    try:
        data = os.read(fd, 1024)
    except OSError:
        break
    if not data:
        break
    seen += data
    while sent < seen.lower().count(b"passphrase"):
        os.write(fd, answer)
        sent += 1
sys.exit(os.waitstatus_to_exitcode(os.waitpid(pid, 0)[1]))
PY

strong_round() {
    run cp cp "$src" "$work/out/copy"
    rm -f "$work/out/copy"
    for i in "${!clis[@]}"; do
        local c="${clis[$i]}" n="${names[$i]}"
        run "encrypt-$n" "$c" encrypt --level strong --password-file "$pw" "$src"
        # Decrypted in another folder, so that the source is neither checked nor replaced.
        mv "$work/src/bench_.bin.vbn" "$work/out/f.vbn"
        run "decrypt-$n" "$c" decrypt --password-file "$pw" "$work/out/f.vbn"
        cmp "$src" "$work/out/bench.bin"
        rm -f "$work/out/f.vbn" "$work/out/bench.bin"
        run "encrypt-1-byte-$n" "$c" encrypt --level strong --password-file "$pw" "$tiny"
        mv "$work/src/tiny.vbn" "$work/out/tiny.vbn"
        run "decrypt-1-byte-$n" "$c" decrypt --password-file "$pw" "$work/out/tiny.vbn"
        cmp "$tiny" "$work/out/tiny"
        rm -f "$work/out/tiny.vbn" "$work/out/tiny"
    done
    run gpg-encrypt "${gpg_pw[@]}" -c -o "$work/out/f.gpg" "$src"
    run gpg-decrypt "${gpg_pw[@]}" -d -o "$work/out/f.plain" "$work/out/f.gpg"
    cmp "$src" "$work/out/f.plain"
    rm -f "$work/out/f.plain"
    rm -f "$work/out/f.gpg"
    run age-encrypt age -r "$recipient" -o "$work/out/f.age" "$src"
    run age-decrypt age -d -i "$work/identity.txt" -o "$work/out/f.plain" "$work/out/f.age"
    cmp "$src" "$work/out/f.plain"
    rm -f "$work/out/f.age" "$work/out/f.plain"
    if [ -n "$have_python" ]; then
        run age-pass-encrypt python3 "$work/age_prompt.py" "$work/password" -p -o "$work/out/f.age" "$src"
        run age-pass-decrypt python3 "$work/age_prompt.py" "$work/password" -d -o "$work/out/f.plain" "$work/out/f.age"
        cmp "$src" "$work/out/f.plain"
        rm -f "$work/out/f.age" "$work/out/f.plain"
    fi
}

# gpg's key derivation as it chose it: the S2K of a small file's symmetric key packet.
"${gpg_pw[@]}" -c -o "$work/tiny.gpg" "$tiny"
gpg --list-packets --batch --pinentry-mode loopback --no-symkey-cache --passphrase-file "$pw" \
    "$work/tiny.gpg" 2>/dev/null | grep -A1 -m1 "symkey enc packet" | tr -s ' \t\n' ' ' >"$work/gpg-s2k" || true

for _ in $(seq "$rounds"); do
    strong_round
done

echo
echo "(a) 256 MiB file, median of $rounds runs"
echo "    speed: how fast against cp, age and gpg in the same direction (2.00 = twice as fast)"
echo "    data only: the size over the run's time less the 1-byte run's (key derivation, start)"
echo "    CPU s: user + system seconds of the run; data CPU s/GiB: less the 1-byte run's, per GiB"
printf '%-22s %8s %7s %6s %6s %7s %6s %10s %9s %6s %11s\n' operation seconds MB/s "x cp" "x age" "x age-p" \
    "x gpg" "data MB/s" "data x cp" "CPU s" "data CPU/GiB"
report_line() {
    local name=$1 dir=$2 fixed=$3
    local other pass gpgt
    other=$([ -n "$dir" ] && med "age-$dir" || true)
    pass=$([ -n "$dir" ] && [ -n "$have_python" ] && med "age-pass-$dir" || true)
    gpgt=$([ -n "$dir" ] && med "gpg-$dir" || true)
    awk -v n="$name" -v us="$(med "$name")" -v cp="$(med cp)" -v size="$size" -v other="$other" \
        -v pass="$pass" -v gpgt="$gpgt" -v fixed="${fixed:+$(med "$fixed")}" \
        -v c="$(cpu "$name")" -v cfixed="${fixed:+$(cpu "$fixed")}" 'BEGIN {
        r1 = other == "" ? "" : sprintf("%.2f", other / us)
        r2 = pass == "" ? "" : sprintf("%.2f", pass / us)
        r3 = gpgt == "" ? "" : sprintf("%.2f", gpgt / us)
        data = fixed == "" ? "" : sprintf("%.0f", size / (us - fixed))
        dcp = fixed == "" ? "" : sprintf("%.2f", cp / (us - fixed))
        dcpu = cfixed == "" ? "" : sprintf("%.2f", (c - cfixed) * 1073741824 / size)
        printf "%-22s %8.3f %7.0f %6.2f %6s %7s %6s %10s %9s %6.2f %11s\n", n, us / 1e6, size / us,
            cp / us, r1, r2, r3, data, dcp, c, dcpu }'
}
report_line cp "" ""
for n in "${names[@]}"; do
    report_line "encrypt-$n" encrypt "encrypt-1-byte-$n"
    report_line "decrypt-$n" decrypt "decrypt-1-byte-$n"
done
report_line age-encrypt "" ""
report_line age-decrypt "" ""
if [ -n "$have_python" ]; then
    report_line age-pass-encrypt "" ""
    report_line age-pass-decrypt "" ""
fi
report_line gpg-encrypt "" ""
report_line gpg-decrypt "" ""
for n in "${names[@]}"; do
    for name in "encrypt-1-byte-$n" "decrypt-1-byte-$n"; do
        awk -v n="$name" -v us="$(med "$name")" -v c="$(cpu "$name")" 'BEGIN {
            printf "%-22s %8.3f %64.2f\n", n, us / 1e6, c }'
    done
done
echo "key derivations: Strong as in (k); age -p: scrypt, its default work factor (logN 18);"
echo "gpg -c: $(cat "$work/gpg-s2k")"
rm -f "$src"
echo "load average after (a): $(cut -d' ' -f1-3 /proc/loadavg)"
[ "$parts" = "file" ] && exit 0

# --- (b) a folder of 2,000 small files ---------------------------------------------------------

files=2000
pristine="$work/pristine"
mkdir -p "$pristine"
RANDOM=2718
for i in $(seq -w 1 "$files"); do
    head -c $((1024 + RANDOM % (7 * 1024 + 1))) /dev/urandom >"$pristine/file$i.dat"
done
total=$(du -sb "$pristine" | awk '{ print $1 }')

folder_round() {
    local level=$1
    rm -rf "$work/tree"
    cp -a "$pristine" "$work/tree"
    run "folder-encrypt-$level" "$cli" encrypt-folder --level "$level" --wipe --password-file "$pw" "$work/tree"
    run "folder-decrypt-$level" "$cli" decrypt-folder --password-file "$pw" "$work/tree"
    find "$work/tree" -name '*.vbn' -delete
    diff -r "$pristine" "$work/tree"
}

for _ in $(seq "$rounds"); do
    for level in strong high; do
        folder_round "$level"
    done
done

echo
echo "(b) folder of $files files of 1 to 8 KiB ($((total / 1024)) KiB), median of $rounds runs"
printf '%-16s %12s %12s %12s\n' operation strong high strong/high
for op in encrypt decrypt; do
    awk -v s="$(med "folder-$op-strong")" -v h="$(med "folder-$op-high")" -v name="$op-folder" 'BEGIN {
        printf "%-16s %11.3fs %11.3fs %12.2f\n", name, s / 1e6, h / 1e6, s / h }'
done
echo "load average after (b): $(cut -d' ' -f1-3 /proc/loadavg)"
