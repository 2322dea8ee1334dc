#!/usr/bin/env python3
# SPDX-License-Identifier: GPL-3.0-or-later
"""Time from starting an editor with a file to an idle window, under Xvfb.

Each run starts the program with the file, waits until a window of the process is mapped
(xdotool), then until the process has used no CPU for IDLE_MS, and reads its peak RSS (VmHWM).
"shown" is the time to the mapped window, "idle" the time at which the process last used CPU,
"cpu" the CPU time it used to get there (user + system), the figure least moved by other load.
Programs and files are interleaved round by round; the figures are medians, and each is also
given as a ratio to the first program measured on the same file in the same run.

usage: open_bench.py --rounds N [--file PATH...] [--text MB...] --program NAME=CMD [...]
       [--menu NAME]   also time Encrypt/Decrypt > Text > Decrypt Text up to the password dialog
--text MB makes a plain text of MB million bytes (lines of 4-16 made-up words, LF, the same
bytes every run) in a temporary folder under /dev/shm and measures it as a file.
CMD is a command line; the file's path is appended. DISPLAY must name a running X server.
"""
import argparse
import atexit
import os
import random
import shlex
import shutil
import signal
import statistics
import subprocess
import sys
import tempfile
import time

IDLE_MS = 300
POLL_S = 0.01
TIMEOUT_S = 120


def cpu_ticks(pid):
    with open(f"/proc/{pid}/stat") as f:
        fields = f.read().rsplit(")", 1)[1].split()
    return int(fields[11]) + int(fields[12])


def vm_hwm_kib(pid):
    with open(f"/proc/{pid}/status") as f:
        for line in f:
            if line.startswith("VmHWM:"):
                return int(line.split()[1])
    return 0


def mapped_window(pid):
    r = subprocess.run(["xdotool", "search", "--onlyvisible", "--pid", str(pid)],
                       capture_output=True, text=True)
    ids = r.stdout.split()
    return ids[0] if ids else None


def wait_idle(pid, start):
    """The time (from start) at which the process last used CPU, once it has been idle."""
    last = cpu_ticks(pid)
    last_change = time.monotonic()
    while time.monotonic() - last_change < IDLE_MS / 1000:
        time.sleep(POLL_S)
        now = cpu_ticks(pid)
        if now != last:
            last = now
            last_change = time.monotonic()
        if time.monotonic() - start > TIMEOUT_S:
            break
    return last_change - start


def dialog_shown(pid, title):
    r = subprocess.run(["xdotool", "search", "--onlyvisible", "--pid", str(pid), "--name", title],
                       capture_output=True, text=True)
    return bool(r.stdout.split())


def run_once(cmd, path, menu, env):
    err_file = tempfile.TemporaryFile()
    start = time.monotonic()
    proc = subprocess.Popen(cmd + [path], env=env, stdout=subprocess.DEVNULL,
                            stderr=err_file, start_new_session=True)
    try:
        window = None
        while window is None:
            if proc.poll() is not None:
                err_file.seek(0)
                tail = err_file.read().decode(errors="replace").strip().splitlines()[-3:]
                raise RuntimeError(f"{' '.join(cmd)} ended with {proc.returncode}: "
                                   + " / ".join(tail))
            if time.monotonic() - start > TIMEOUT_S:
                raise RuntimeError(f"{cmd[0]}: no window")
            window = mapped_window(proc.pid)
            if window is None:
                time.sleep(POLL_S)
        shown = time.monotonic() - start
        idle = wait_idle(proc.pid, start)
        rss = vm_hwm_kib(proc.pid) / 1024
        cpu = cpu_ticks(proc.pid) / os.sysconf("SC_CLK_TCK")
        menu_s = None
        if menu:
            subprocess.run(["xdotool", "windowfocus", "--sync", window])
            t0 = time.monotonic()
            subprocess.run(["xdotool", "key", "--window", window, "alt+c", "t", "d"])
            while not dialog_shown(proc.pid, "Password Entry"):
                if time.monotonic() - t0 > TIMEOUT_S:
                    break
                time.sleep(POLL_S)
            menu_s = time.monotonic() - t0
        return shown, idle, rss, menu_s, cpu
    finally:
        try:
            os.killpg(proc.pid, signal.SIGKILL)
        except ProcessLookupError:
            pass
        proc.wait()
        err_file.close()


def make_text(folder, megabytes):
    rng = random.Random(18)
    letters = "abcdefghijklmnopqrstuvwxyz"
    words = ["".join(rng.choice(letters) for _ in range(rng.randint(2, 10))) for _ in range(5000)]
    size = megabytes * 1000 * 1000
    lines = []
    total = 0
    while total < size:
        line = " ".join(rng.choice(words) for _ in range(rng.randint(4, 16))) + "\n"
        lines.append(line)
        total += len(line)
    path = os.path.join(folder, f"text{megabytes}mb.txt")
    with open(path, "w") as f:
        f.write("".join(lines)[:size])
    return path


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--rounds", type=int, default=5)
    ap.add_argument("--file", action="append", default=[])
    ap.add_argument("--text", type=int, action="append", default=[])
    ap.add_argument("--program", action="append", required=True)
    ap.add_argument("--menu", action="append", default=[])
    args = ap.parse_args()
    programs = [p.split("=", 1) for p in args.program]
    if args.text:
        folder = tempfile.mkdtemp(prefix="scrivel-open-bench-", dir="/dev/shm")
        atexit.register(shutil.rmtree, folder, True)
        args.file += [make_text(folder, mb) for mb in args.text]
    if not args.file:
        ap.error("name a --file or a --text")
    home = tempfile.mkdtemp(prefix="scrivel-open-bench-")
    env = dict(os.environ, HOME=home, XDG_CONFIG_HOME=f"{home}/.config",
               XDG_DATA_HOME=f"{home}/.local/share", XDG_CACHE_HOME=f"{home}/.cache",
               SCRIVEL_REGISTRY_DIR=f"{home}/registry")
    results = {}
    loads = []
    for _ in range(args.rounds):
        loads.append(os.getloadavg()[0])
        for path in args.file:
            for name, cmd in programs:
                if path.endswith(".vlt") and not name.startswith("scrivel"):
                    continue
                try:
                    r = run_once(shlex.split(cmd), path, name in args.menu, env)
                    results.setdefault((path, name), []).append(r)
                except RuntimeError as e:
                    print(f"{os.path.basename(path)}: {e}", file=sys.stderr)
    print(f"load average (1 min) at each round: {' '.join(f'{x:.2f}' for x in loads)}")
    print(f"{'file':<28} {'program':<16} {'shown s':>8} {'idle s':>8} {'idle/first':>10} "
          f"{'cpu s':>6} {'VmHWM MB':>9} {'RSS/file':>8} {'menu s':>7}")
    for path in args.file:
        size_mb = os.path.getsize(path) / (1 << 20)
        first = None
        for name, _ in programs:
            runs = results.get((path, name))
            if not runs:
                continue
            shown = statistics.median(r[0] for r in runs)
            idle = statistics.median(r[1] for r in runs)
            rss = statistics.median(r[2] for r in runs)
            cpu = statistics.median(r[4] for r in runs)
            menus = [r[3] for r in runs if r[3] is not None]
            menu = f"{statistics.median(menus):7.2f}" if menus else f"{'-':>7}"
            if first is None:
                first = idle
            print(f"{os.path.basename(path):<28} {name:<16} {shown:8.2f} {idle:8.2f} "
                  f"{idle / first:10.2f} {cpu:6.2f} {rss:9.0f} {rss / size_mb:8.2f} {menu}")


if __name__ == "__main__":
    sys.exit(main())
