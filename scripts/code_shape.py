#!/usr/bin/env python3
# SPDX-License-Identifier: GPL-3.0-or-later
"""Prints the shape of the code: the largest source files and the longest functions of the
git checkout it is started in.

    scripts/code_shape.py [N]      the N largest of each (default 10); needs universal-ctags

Counts the program's own sources (not tests, benchmarks or generated files).
"""
import subprocess
import sys
from pathlib import Path

FOLDERS = ("platform", "cipher", "settings", "resources", "install", "widgets", "documents", "batch",
           "shell", "cli", "uninstaller")


def main():
    count = int(sys.argv[1]) if len(sys.argv) > 1 else 10
    root = Path(subprocess.run(["git", "rev-parse", "--show-toplevel"], capture_output=True,
                               text=True, check=True).stdout.strip())
    files = subprocess.run(["git", "ls-files", "*.h", "*.cpp"], cwd=root, capture_output=True,
                           text=True, check=True).stdout.split()
    files = [f for f in files if f.split("/")[0] in FOLDERS]
    sizes = sorted(((sum(1 for _ in open(root / f)), f) for f in files), reverse=True)
    print(f"{len(files)} files, {sum(n for n, _ in sizes)} lines; the largest:")
    for n, f in sizes[:count]:
        print(f"  {n:5d}  {f}")
    tags = subprocess.run(["ctags", "--fields=+ne", "--c++-kinds=f", "-o", "-"] + files, cwd=root,
                          capture_output=True, text=True, check=True).stdout
    lengths = []
    for line in tags.splitlines():
        cols = line.split("\t")
        fields = dict(c.split(":", 1) for c in cols[3:] if ":" in c)
        if "line" in fields and "end" in fields:
            scope = fields.get("class", fields.get("struct", fields.get("namespace", "")))
            scope = "" if scope.startswith("__anon") else scope
            name = f"{scope}::{cols[0]}" if scope else cols[0]
            lengths.append((int(fields["end"]) - int(fields["line"]) + 1, name, cols[1]))
    lengths.sort(reverse=True)
    total = sum(n for n, _, _ in lengths)
    print(f"{len(lengths)} functions, {total / max(len(lengths), 1):.1f} lines on average; "
          "the longest:")
    for n, name, f in lengths[:count]:
        print(f"  {n:5d}  {name}  ({f})")


if __name__ == "__main__":
    main()
