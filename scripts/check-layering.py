#!/usr/bin/env python3
"""Checks that the source folders include only the libraries they declare.

Every src/<folder>/CMakeLists.txt declares its library with zan_add_library(zan_<folder> DEPS ...).
An `#include "<other>/..."` in src/<folder> (.hpp, .cpp, .in files, subfolders included) is allowed
only when <other> is the folder itself or a declared dependency: dependencies of dependencies do not
count. The declared graph must also be free of cycles, and each library may declare only libraries
of lower layers (the table LAYERS below).

Exit 0 with a one-line summary when the tree holds, 1 with one line per fault otherwise, 2 when the
tree cannot be read.
"""

import argparse
import os
import re
import sys

# Folders that hold headers only and have no library target. Anyone may include them; they declare
# their own allowed includes here.
HEADER_ONLY = {
    "geo": [],  # header-only records of the geological model shared by the deck reader and the grid build
}

# The layers of the suite, lowest first: a library may declare only libraries of lower layers, so the
# deck reader stays free of grids and translators and the cell model free of result files.
LAYERS = {
    "core": 0,
    "zanl": 0,  # the study language: the C++ standard library only
    "hm": 0,  # history-match studies: the C++ standard library and Eigen only
    "geo": 0.5,  # the geological-model import: above core, below the deck reader that includes it
    "chem": 0.5,  # the geochemistry database, chemical system and thermodynamic kernels: core only
    "zanltools": 0.5,  # the zanl tool's reverse translator, model comparison and command driver: zanl only
    "deck": 1, "translate": 1, "grid": 1, "fluids": 1, "solvers": 1,
    "init": 2, "load": 2,
    "tools": 2,  # the command code of zanimport and zangeo: translators, the reverse translator, the grid build
    "geomech": 2,  # the linear-elastic rock model on the grid: grid and core only
    "wells": 3,
    "model": 4, "output": 4,
    "sim": 5,
    "post": 5,  # result access reads results files: core and the results-file layout of output, never sim
    "view": 6,  # the 3-D scene (VTK) over result cases of post; VTK headers only in its .cpp files
    "designer": 2,  # the Model Designer's model and deck-text reader: the deck reader's keyword sets, no Qt
    "deckcheck": 5,  # the in-process deck check: reader, grid, cell records, wells, results writer; no Qt
    "studioqt": 7,  # the Qt 6 windows of zanstudio: the designer model, the deck check, the 3-D scene of view
}

SOURCE_SUFFIXES = (".hpp", ".cpp", ".in")
INCLUDE_RE = re.compile(r'^\s*#\s*include\s*"([A-Za-z0-9_]+)/[^"]*"')
ADD_LIBRARY_RE = re.compile(r"\bzan_add_library\s*\(([^)]*)\)", re.S)
KEYWORDS = {"DEPS", "SOURCES"}


def fail(message):
    print(f"check-layering: {message}", file=sys.stderr)
    sys.exit(2)


def read_text(path):
    try:
        with open(path, encoding="utf-8", errors="replace") as f:
            return f.read()
    except OSError as e:
        fail(f"{path}: {e.strerror}")


def declared_deps(cmake_path, folder):
    """Returns the folders named by zan_<x> in the DEPS of the folder's zan_add_library call."""
    text = "\n".join(line.split("#", 1)[0] for line in read_text(cmake_path).splitlines())
    calls = ADD_LIBRARY_RE.findall(text)
    if not calls:
        return None
    tokens = calls[0].split()
    if not tokens or tokens[0] != f"zan_{folder}":
        fail(f"{cmake_path}: the library of src/{folder} must be named zan_{folder}")
    deps, section = [], None
    for token in tokens[1:]:
        if token in KEYWORDS:
            section = token
        elif section == "DEPS" and token.startswith("zan_"):
            deps.append(token[len("zan_"):])
    return deps


def load_graph(src):
    """Maps every library folder (and listed header-only folder) to its declared dependency folders;
    also returns the header-only folders in use."""
    graph, header_only = {}, set()
    for folder in sorted(os.listdir(src)):
        path = os.path.join(src, folder)
        if not os.path.isdir(path):
            continue
        cmake = os.path.join(path, "CMakeLists.txt")
        deps = declared_deps(cmake, folder) if os.path.isfile(cmake) else None
        if deps is not None:
            graph[folder] = deps
        elif folder in HEADER_ONLY:
            graph[folder] = list(HEADER_ONLY[folder])
            header_only.add(folder)
    return graph, header_only


def sources(folder_path):
    for dirpath, dirnames, filenames in os.walk(folder_path):
        dirnames.sort()
        for name in sorted(filenames):
            if name.endswith(SOURCE_SUFFIXES):
                yield os.path.join(dirpath, name)


def find_cycles(graph):
    """Returns each cycle of the declared graph once, as a list of folders from and back to its start."""
    cycles, state, stack = [], {}, []

    def visit(node):
        state[node] = "open"
        stack.append(node)
        for dep in graph.get(node, []):
            if state.get(dep) == "open":
                cycles.append(stack[stack.index(dep):] + [dep])
            elif dep not in state:
                visit(dep)
        stack.pop()
        state[node] = "done"

    for node in sorted(graph):
        if node not in state:
            visit(node)
    return cycles


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--root", default=os.path.join(os.path.dirname(os.path.abspath(__file__)), ".."),
                        help="tree to check (the folder holding src/); default: this repository")
    args = parser.parse_args()
    src = os.path.join(args.root, "src")
    if not os.path.isdir(src):
        fail(f"{src}: no such folder")

    graph, header_only = load_graph(src)
    faults = []
    for folder, deps in sorted(graph.items()):
        where = f"src/{folder}" if folder in header_only else f"src/{folder}/CMakeLists.txt"
        if folder not in LAYERS:
            faults.append(f"{where}: zan_{folder} has no layer in scripts/check-layering.py")
        for dep in deps:
            if dep not in graph:
                faults.append(f"{where}: zan_{folder} declares zan_{dep}, but src/{dep} has no library")
            elif folder in LAYERS and dep in LAYERS and LAYERS[dep] >= LAYERS[folder]:
                faults.append(f"{where}: zan_{folder} (layer {LAYERS[folder]}) declares zan_{dep} "
                              f"(layer {LAYERS[dep]}), which is not in a lower layer")

    folders = sorted(f for f in os.listdir(src) if os.path.isdir(os.path.join(src, f)))
    checked = 0
    for folder in folders:
        folder_path = os.path.join(src, folder)
        files = list(sources(folder_path))
        if folder not in graph:
            if files:
                faults.append(f"src/{folder}: no zan_add_library(zan_{folder} ...) and not listed as "
                              f"header-only in scripts/check-layering.py")
            continue
        allowed = set(graph[folder]) | {folder}
        for path in files:
            rel = os.path.relpath(path, args.root).replace(os.sep, "/")
            for number, line in enumerate(read_text(path).splitlines(), start=1):
                m = INCLUDE_RE.match(line)
                if not m or m.group(1) not in folders:
                    continue
                checked += 1
                target = m.group(1)
                if target in allowed or target in header_only:
                    continue
                faults.append(f"{rel}:{number}: includes {target}/... but zan_{folder} does not declare "
                              f"zan_{target}")

    for cycle in find_cycles(graph):
        faults.append("cycle in the declared dependencies: " + " -> ".join(f"zan_{f}" for f in cycle))

    for fault in faults:
        print(fault)
    if faults:
        print(f"layering: {len(faults)} fault(s)", file=sys.stderr)
        return 1
    print(f"layering: {len(graph)} libraries, {checked} includes checked, no undeclared edges, no cycles")
    return 0


if __name__ == "__main__":
    sys.exit(main())
