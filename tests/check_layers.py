#!/usr/bin/env python3
"""Checks that the links each target declares are the ones its includes use.

The graph comes from the folders' CMakeLists.txt: pallix_library(<name>
[FORMS] DEPS ...) builds pallix_<name> from the folder (pallix_<name>_forms
from its forms/), pallix_program(<program> <source> ... DEPS ...) builds a
program from a *Main.cpp of the folder. A source or header belongs to the
target its folder builds (a *Main.cpp to its programs). For every target:

- each `#include "dir/..."` of a file of another target names a target the
  includer declares among its own links (not one it reaches only through
  others), and never one whose links lead back to the includer;
- each suite target it declares (imported ones, with "::", are CMake's) is
  included by at least one of its files.

So the declared links are exactly the ones used, both ways.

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
    used = {t: set() for t in links}  # target -> targets its files include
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
                theirs, _ = owners(inc, lib_of, programs)
                for t in mine:
                    for o in theirs:
                        if o == t:
                            continue
                        used[t].add(o)
                        if o in links.get(t, ()):
                            continue
                        if t in reach.get(o, ()):
                            why = "links above it: " + o
                        elif o in reach[t]:
                            why = o + " is reached only through other links: declare it"
                        else:
                            why = "is not among its links: " + o
                        failures.append(f"{path} ({t}) includes {inc}, whose target {why}")
    for t in sorted(links):
        for d in links[t]:
            if d in links and d not in used[t]:
                failures.append(f"{t} declares a link to {d}, which none of its files includes")
    for line in failures:
        print(line)
    if failures:
        return 1
    print(f"check_layers: {len(lib_of)} library folders, every target declares exactly the links its includes use")
    return 0

if __name__ == "__main__":
    sys.exit(main())
