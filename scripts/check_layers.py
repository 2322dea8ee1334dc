#!/usr/bin/env python3
# SPDX-License-Identifier: GPL-3.0-or-later
"""Checks that each source folder includes only the folders below it (docs/architecture.md).

    scripts/check_layers.py            the check: prints each include that goes up or sideways
    scripts/check_layers.py --graph    also prints the include graph between folders

Exits 1 when an include breaks the layering, a folder without Qt includes Qt, a test includes
another test folder's files, or the folders include each other in a cycle.
"""
import re
import subprocess
import sys
from collections import defaultdict
from pathlib import Path

# Each folder and the folders it may include, bottom to top.
ALLOWED = {
    "platform": set(),
    "cipher": {"platform"},
    "settings": {"platform"},
    "resources": set(),
    "install": {"platform", "settings"},
    "widgets": {"platform", "settings", "resources"},
    "documents": {"platform", "cipher", "settings", "resources", "widgets"},
    "batch": {"platform", "cipher", "settings", "resources", "widgets", "documents"},
    "shell": {"platform", "cipher", "settings", "resources", "install", "widgets", "documents",
              "batch"},
    "cli": {"platform", "cipher", "settings", "documents", "batch"},
    "uninstaller": {"platform", "settings", "resources", "install", "widgets", "documents"},
}
# Folders whose code builds without Qt.
QT_FREE = {"platform", "cipher", "settings", "install"}

INCLUDE = re.compile(r'^\s*#\s*include\s+([<"])([^>"]+)[>"]', re.M)


def tracked_sources(root):
    out = subprocess.run(["git", "ls-files", "*.h", "*.cpp", "*.in"], cwd=root,
                         capture_output=True, text=True, check=True).stdout
    return [Path(p) for p in out.splitlines()]


def find_cycle(edges):
    state = {}
    stack = []

    def visit(node):
        state[node] = 1
        stack.append(node)
        for nxt in sorted(edges.get(node, ())):
            if state.get(nxt) == 1:
                return stack[stack.index(nxt):] + [nxt]
            if nxt not in state:
                found = visit(nxt)
                if found:
                    return found
        stack.pop()
        state[node] = 2
        return None

    for node in sorted(edges):
        if node not in state:
            found = visit(node)
            if found:
                return found
    return None


def main():
    root = Path(__file__).resolve().parent.parent
    problems = []
    edges = defaultdict(lambda: defaultdict(int))
    for path in tracked_sources(root):
        parts = path.parts
        text = (root / path).read_text(encoding="utf-8", errors="replace")
        for kind, name in INCLUDE.findall(text):
            line = text.count("\n", 0, text.find(name)) + 1
            where = f"{path}:{line}"
            if kind == "<":
                if parts[0] in QT_FREE and re.match(r"Q[A-Za-z]*($|/)|qt", name):
                    problems.append(f"{where}: {parts[0]}/ builds without Qt but includes <{name}>")
                continue
            if name.endswith(".moc") or "/" not in name:
                continue
            target = name.split("/")[0]
            if parts[0] in ALLOWED:
                if target != parts[0]:
                    edges[parts[0]][target] += 1
                    if target not in ALLOWED[parts[0]]:
                        problems.append(f"{where}: {parts[0]}/ may not include {name}")
            elif parts[0] in ("tests", "bench") and target == "tests":
                home = parts[1] if parts[0] == "tests" and len(parts) > 2 else parts[0]
                other = name.split("/")[1]
                if other not in ("support", home):
                    problems.append(f"{where}: includes {name} from another test folder "
                                    "(shared doubles belong in tests/support)")
    cycle = find_cycle({k: set(v) for k, v in edges.items()})
    if cycle:
        problems.append("folders include each other in a cycle: " + " -> ".join(cycle))
    if "--graph" in sys.argv[1:]:
        print("Includes between folders (includer -> included: number of includes):")
        for src in ALLOWED:
            if src in edges:
                row = ", ".join(f"{dst} {n}" for dst, n in sorted(edges[src].items()))
                print(f"  {src} -> {row}")
    for p in problems:
        print(p)
    if problems:
        print(f"layer check: {len(problems)} problem(s)")
        return 1
    print("layer check: every include goes down a layer; no folder cycle")
    return 0


if __name__ == "__main__":
    sys.exit(main())
