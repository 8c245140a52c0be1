#!/usr/bin/env python3
"""Checks that every include of the suite's code points down its link graph.

The graph comes from the folders' CMakeLists.txt: pallix_library(<name>
[FORMS] DEPS ...) builds pallix_<name> from the folder (pallix_<name>_forms
from its forms/), pallix_program(<program> <source> ... DEPS ...) builds a
program from a *Main.cpp of the folder. A source or header belongs to the
target its folder builds; an `#include "dir/..."` of a file of another
target is allowed only when the including target links that target, directly
or through others. An include the other way round (from a folder whose
library links above the includer's own) or past the declared links fails.

    check_layers.py [source root]      (default: the folder above this one)
"""

import os
import re
import sys

CALL = re.compile(r"\b(pallix_library|pallix_program)\s*\(([^)]*)\)", re.S)
INCLUDE = re.compile(r'^\s*#\s*include\s+"([^"]+)"', re.M)
SOURCE_EXT = (".h", ".cpp")


def words(args):
    text = re.sub(r"#[^\n]*", "", args)
    return text.split()


def read_graph(root):
    """Targets of each folder and the links of each target."""
    links = {}      # target -> declared dependencies
    lib_of = {}     # folder (relative, '/'-separated) -> library target
    programs = {}   # (folder, source file) -> [program targets]
    for entry in sorted(os.listdir(root)):
        cmake = os.path.join(root, entry, "CMakeLists.txt")
        if not os.path.isfile(cmake):
            continue
        with open(cmake, encoding="utf-8") as f:
            text = f.read()
        for kind, args in CALL.findall(text):
            w = words(args)
            deps = w[w.index("DEPS") + 1:] if "DEPS" in w else []
            deps = [d for d in deps if "::" not in d]
            head = w[:w.index("DEPS")] if "DEPS" in w else w
            if kind == "pallix_library":
                forms = "FORMS" in head
                target = "pallix_" + head[0] + ("_forms" if forms else "")
                lib_of[entry + "/forms" if forms else entry] = target
            else:
                target = head[0]
                programs.setdefault((entry, head[1]), []).append(target)
            links[target] = deps
    return links, lib_of, programs


def closure(links, target):
    seen = set()
    todo = [target]
    while todo:
        t = todo.pop()
        for d in links.get(t, []):
            if d not in seen:
                seen.add(d)
                todo.append(d)
    return seen


def owners(path, lib_of, programs):
    """Targets a file (relative path) belongs to, and its folder."""
    folder, name = os.path.split(path)
    if (folder, name) in programs:
        return programs[(folder, name)], folder
    if folder in lib_of:
        return [lib_of[folder]], folder
    return [], folder


def main():
    root = sys.argv[1] if len(sys.argv) > 1 else os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
    links, lib_of, programs = read_graph(root)
    if not lib_of:
        print("check_layers: no pallix_library call found under " + root)
        return 1
    reach = {t: closure(links, t) for t in links}
    failures = []
    for folder in sorted(lib_of):
        base = os.path.join(root, folder)
        for name in sorted(os.listdir(base)):
            if not name.endswith(SOURCE_EXT):
                continue
            path = folder + "/" + name
            mine, _ = owners(path, lib_of, programs)
            with open(os.path.join(base, name), encoding="utf-8", errors="replace") as f:
                includes = INCLUDE.findall(f.read())
            for inc in includes:
                theirs, inc_folder = owners(inc, lib_of, programs)
                if not theirs or inc_folder == folder:
                    continue
                for t in mine:
                    if all(o == t or o in reach[t] for o in theirs):
                        continue
                    upward = any(t in reach.get(o, ()) for o in theirs)
                    why = ("links above it: " if upward else "is not among its links: ") + ", ".join(theirs)
                    failures.append(f"{path} ({t}) includes {inc}, whose target {why}")
    for line in failures:
        print(line)
    if failures:
        return 1
    print(f"check_layers: {len(lib_of)} library folders, every include points down the links")
    return 0


if __name__ == "__main__":
    sys.exit(main())
