#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# The key derivation's timings behind the rule for which id new files get (docs/formats.md,
# "Which id new files get"), at the default cost (3 passes over 64 MiB):
#  - id 1, one lane (libsodium), as the system gives it memory, and again with huge pages (a
#    preloaded shim, bench/huge_pages_shim.c, gives them as transparent huge pages "always"
#    would; with "madvise" libsodium's memory has small pages);
#  - id 2, four lanes (libargon2, its memory in huge pages) on 1, 2 and 4 threads;
# with the process on all the machine's cores and on one (taskset -c 0), each with the machine
# otherwise idle and with core 0 kept busy by another program (yes > /dev/null). REPS
# repetitions (default 9) of bench_strong_kdf in Release (build-rel/), one derivation each: the
# least and the median wall time, and the median CPU time of the whole process.
#
#   bash bench/kdf_cores.sh [REPS]
#
# The load average is printed with each part: on a shared machine it says how idle "idle" was,
# and the least time is then the figure least disturbed by the others.
set -euo pipefail
cd "$(dirname "$0")/.."
reps="${1:-9}"
cmake -S . -B build-rel -DCMAKE_BUILD_TYPE=Release -DSCRIVEL_BUILD_BENCH=ON >/dev/null
cmake --build build-rel -j2 --target bench_strong_kdf >/dev/null
cc -O2 -shared -fPIC -o build-rel/huge_pages_shim.so bench/huge_pages_shim.c -ldl
bench=build-rel/bin/bench_strong_kdf
shim="$PWD/build-rel/huge_pages_shim.so"

hog=""
trap '[ -z "$hog" ] || kill "$hog" 2>/dev/null || true' EXIT
# One row per benchmark: label, then the command before the benchmark, then its filter.
measure() {
    local label="$1" filter="$2"
    shift 2
    "$@" "$bench" --benchmark_filter="$filter" --benchmark_repetitions="$reps" \
        --benchmark_min_time=0 --benchmark_format=csv 2>/dev/null | LABEL="$label" python3 -c '
import csv, os, statistics, sys
runs = {}
for row in csv.reader(l for l in sys.stdin if l.startswith("\"BM_")):
    if any(a in row[0] for a in ("_mean", "_median", "_stddev", "_cv")):
        continue
    runs.setdefault(row[0].split("/process_time")[0], []).append((float(row[2]), float(row[3])))
for name, times in runs.items():
    label = os.environ["LABEL"]
    if "/" in name:
        label += ", " + name.split("/")[1] + " thread(s)"
    wall = [t[0] for t in times]
    cpu = [t[1] for t in times]
    print(f"{label:34} wall least {min(wall):6.1f} ms, median {statistics.median(wall):6.1f} ms;"
          f" CPU median {statistics.median(cpu):6.1f} ms")
'
}
part() {
    echo "--- $1 (load average $(cut -d' ' -f1-3 /proc/loadavg))"
    shift
    measure "id 1, one lane" OneLaneAtDefaultCost "$@"
    measure "id 1, one lane, huge pages" OneLaneAtDefaultCost "$@" env LD_PRELOAD="$shim"
    measure "id 2, four lanes" LanesOnThreads "$@"
}
echo "$(nproc) cores; transparent huge pages: $(cat /sys/kernel/mm/transparent_hugepage/enabled)"
for busy in idle busy; do
    if [ "$busy" = busy ]; then
        taskset -c 0 yes >/dev/null &
        hog=$!
    fi
    part "all $(nproc) cores, $busy" env
    part "1 core (taskset -c 0), $busy" taskset -c 0
done
