#!/usr/bin/env python3
# SPDX-License-Identifier: GPL-3.0-or-later
"""Checks that each source folder includes only the folders below it (docs/architecture.md).

    scripts/check_layers.py            the check: prints each include that goes up or sideways
    scripts/check_layers.py --graph    also prints the include graph between folders

Exits 1 when an include breaks the layering, a folder without Qt includes Qt, a test includes
another test folder's files, or the folders include each other in a cycle.

Tests follow the same table: tests/<folder>/ may include what <folder>/ may include and <folder>/
itself, directly or through the shared doubles of tests/support/ (each support file counts with
everything it includes); tests/app/ holds the tests of the whole program and may include any
folder. The fuzz harnesses (tests/fuzz/) are built from the Qt-free folders and the Qt-free
message tables above them.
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
# Test folders that are not one layer's, and what they may include.
TEST_ALLOWED = {
    "app": set(ALLOWED),
    # Built from the Qt-free folders, with the Qt-free tables that name every result (documents/
    # crypt_messages, batch/file_notices), so that no input leaves a result without its words.
    "fuzz": {"platform", "cipher", "settings", "documents", "batch"},
}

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


def support_layers(root, sources):
    """Each file of tests/support/ and the project folders it reaches, through other support
    files included."""
    direct = {}
    for path in sources:
        if path.parts[:2] != ("tests", "support"):
            continue
        text = (root / path).read_text(encoding="utf-8", errors="replace")
        direct[path.as_posix()] = {name for kind, name in INCLUDE.findall(text) if kind == '"'}
    # A support .cpp counts with its header: the test links it.
    for name in list(direct):
        if name.endswith(".h") and name[:-2] + ".cpp" in direct:
            direct[name] |= direct[name[:-2] + ".cpp"]
    reached = {}

    def reach(name, seen):
        if name in reached:
            return reached[name]
        out = set()
        for inc in direct.get(name, ()):
            top = inc.split("/")[0]
            if top in ALLOWED:
                out.add(top)
            elif inc.startswith("tests/support/") and inc not in seen:
                out |= reach(inc, seen | {inc})
        reached[name] = out
        return out

    for name in direct:
        reach(name, {name})
    return reached


def test_home(parts):
    """The test folder of a file under tests/, or None for files outside one."""
    if parts[0] != "tests" or len(parts) < 3 or parts[1] == "support":
        return None
    return parts[1]


def test_may_include(home):
    if home in TEST_ALLOWED:
        return TEST_ALLOWED[home]
    if home in ALLOWED:
        return ALLOWED[home] | {home}
    return None


def main():
    root = Path(__file__).resolve().parent.parent
    problems = []
    edges = defaultdict(lambda: defaultdict(int))
    test_edges = defaultdict(lambda: defaultdict(int))
    sources = tracked_sources(root)
    support = support_layers(root, sources)
    for path in sources:
        parts = path.parts
        text = (root / path).read_text(encoding="utf-8", errors="replace")
        home = test_home(parts)
        allowed_here = test_may_include(home) if home else None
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
            if allowed_here is not None:
                if target in ALLOWED:
                    reached = {target}
                elif name.startswith("tests/support/"):
                    reached = support.get(name, set())
                else:
                    reached = set()
                for layer in sorted(reached):
                    test_edges[f"tests/{home}"][layer] += 1
                    if layer not in allowed_here:
                        how = name if layer == target else f"{name} (which reaches {layer}/)"
                        problems.append(f"{where}: tests/{home}/ may not include {how}; "
                                        "a test of the whole program belongs in tests/app/")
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
        print("Includes of the tests (test folder -> folder: includes, with tests/support's):")
        for src in sorted(test_edges):
            row = ", ".join(f"{dst} {n}" for dst, n in sorted(test_edges[src].items()))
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
