#!/usr/bin/env bash
# The Strong level of scrivel-cli: one large file against cp and age, and a folder of many small
# files against the High level.
#
#   bash bench/strong_bench.sh [ROUNDS] [file]
#
# Builds scrivel-cli and bench_strong_kdf in Release (build-rel/, benchmarks on). Then:
#  (k) the key derivation at the default cost (Argon2id, 3 passes over 64 MiB), by itself:
#      bench_strong_kdf, median of 5 repetitions;
#  (a) a 256 MiB file of random bytes: cp, scrivel-cli encrypt --level strong, scrivel-cli
#      decrypt, and age encrypting to an X25519 recipient made by age-keygen and decrypting with
#      its identity. Each figure is the median of ROUNDS runs (default 5); MB/s is 10^6 bytes per
#      second of the file's size; "x cp" and "x age" are cp's time, and age's in the same
#      direction, over the run's (above 1: faster). A 1-byte file encrypted and decrypted at
#      strong shows what the key derivation (Argon2id, once per run) costs by itself; "data
#      MB/s" leaves it out. age runs twice: to an X25519 recipient (no password, so no key
#      derivation) and with a passphrase (-p, its scrypt key derivation), the like of Strong.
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

if ! command -v age >/dev/null || ! command -v age-keygen >/dev/null; then
    sudo=""
    [ "$(id -u)" -ne 0 ] && sudo="sudo"
    $sudo apt-get update -q >/dev/null
    DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -q --no-install-recommends age >/dev/null
fi

cmake -S . -B build-rel -DCMAKE_BUILD_TYPE=Release -DSCRIVEL_BUILD_TESTS=OFF \
    -DSCRIVEL_BUILD_BENCH=ON >/dev/null
cmake --build build-rel -j2 --target scrivel-cli bench_strong_kdf >/dev/null
cli="$PWD/build-rel/bin/scrivel-cli"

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

# run NAME COMMAND... : appends the run's microseconds to $work/NAME.times
run() {
    local name=$1
    shift
    local start end
    start=$(date +%s%N)
    "$@" >/dev/null
    end=$(date +%s%N)
    echo $(((end - start) / 1000)) >>"$work/$name.times"
}

median() { sort -n | awk '{ v[NR] = $1 } END { print v[int((NR + 1) / 2)] }'; }
med() { median <"$work/$1.times"; }

echo "load average before: $(cut -d' ' -f1-3 /proc/loadavg)"
echo "scrivel-cli $("$cli" version | awk '{ print $2 }'), $(age --version 2>/dev/null | head -1 | sed 's/^/age /'), work folder on $(df -PT "$work" | awk 'NR == 2 { print $2 }'), $(nproc) cores, $rounds rounds"

# --- (k) the key derivation at the default cost -------------------------------------------------

echo
echo "(k) key derivation at the default cost (Argon2id, 3 passes, 64 MiB), median of 5"
"$PWD/build-rel/bin/bench_strong_kdf" --benchmark_repetitions=5 \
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
    run encrypt-strong "$cli" encrypt --level strong --password-file "$pw" "$src"
    # Decrypted in another folder, so that the source is neither checked nor replaced.
    mv "$work/src/bench_.bin.vbn" "$work/out/f.vbn"
    run decrypt-strong "$cli" decrypt --password-file "$pw" "$work/out/f.vbn"
    cmp "$src" "$work/out/bench.bin"
    rm -f "$work/out/f.vbn" "$work/out/bench.bin"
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
    run encrypt-1-byte "$cli" encrypt --level strong --password-file "$pw" "$tiny"
    mv "$work/src/tiny.vbn" "$work/out/tiny.vbn"
    run decrypt-1-byte "$cli" decrypt --password-file "$pw" "$work/out/tiny.vbn"
    cmp "$tiny" "$work/out/tiny"
    rm -f "$work/out/tiny.vbn" "$work/out/tiny"
}

for _ in $(seq "$rounds"); do
    strong_round
done

echo
echo "(a) 256 MiB file, median of $rounds runs"
echo "    speed: how fast against cp and against age in the same direction (2.00 = twice as fast)"
echo "    data only: the size over the run's time less the 1-byte run's (the key derivation)"
printf '%-16s %9s %9s %9s %9s %11s\n' operation seconds MB/s "x cp" "x age" "data MB/s"
report_line() {
    local name=$1 against=$2 fixed=$3
    awk -v n="$name" -v us="$(med "$name")" -v cp="$(med cp)" -v size="$size" \
        -v other="${against:+$(med "$against")}" -v fixed="${fixed:+$(med "$fixed")}" 'BEGIN {
        ratio = other == "" ? "" : sprintf("%.2f", other / us)
        data = fixed == "" ? "" : sprintf("%.0f", size / (us - fixed))
        printf "%-16s %9.3f %9.0f %9.2f %9s %11s\n", n, us / 1e6, size / us, cp / us, ratio, data }'
}
report_line cp "" ""
report_line encrypt-strong age-encrypt encrypt-1-byte
report_line decrypt-strong age-decrypt decrypt-1-byte
report_line age-encrypt "" ""
report_line age-decrypt "" ""
if [ -n "$have_python" ]; then
    echo "with a passphrase (age's scrypt against Strong's Argon2id):"
    report_line encrypt-strong age-pass-encrypt encrypt-1-byte
    report_line decrypt-strong age-pass-decrypt decrypt-1-byte
    report_line age-pass-encrypt "" ""
    report_line age-pass-decrypt "" ""
fi
for name in encrypt-1-byte decrypt-1-byte; do
    awk -v n="$name" -v us="$(med "$name")" 'BEGIN { printf "%-16s %9.3f\n", n, us / 1e6 }'
done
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
