#!/usr/bin/env python3
"""Checks that the source folders include only the libraries they declare.

Every src/<folder>/CMakeLists.txt declares its library with zan_add_library(zan_<folder> DEPS ...).
An `#include "<other>/..."` in src/<folder> (.hpp, .cpp, .in files, subfolders included) is allowed
only when <other> is the folder itself or a declared dependency: dependencies of dependencies do not
count. The declared graph must also be free of cycles, and each library may declare only libraries
of lower layers (the table LAYERS below). The edge lists written for people must say the same: the
"May include:" line of each src/<folder>/README.md and the folder's row of the library table in
docs/architecture.md (layer and "May include" column) name exactly the declared dependencies.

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
    "parallel": 2,  # the partition of the cells over the ranks of a parallel run: grid and core only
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


def listed_folders(text, names):
    """Returns the folders a written edge list names: the first word of each item, parentheses and
    everything after the list's end (a ':', ';' or sentence stop) left out, words that name no
    folder (Eigen, nlohmann-json, "nothing") ignored."""
    previous = None
    while previous != text:
        previous, text = text, re.sub(r"\([^()]*\)", "", text)
    text = re.split(r"[:;]|\.(?:\s|$)", text, maxsplit=1)[0]
    found = []
    for item in re.split(r",|\band\b|\bplus\b", text):
        words = item.split()
        if words and words[0] in names and words[0] not in found:
            found.append(words[0])
    return found


def readme_list(readme_path):
    """Returns the text of the README's "May include:" paragraph up to "Must not include", or None."""
    lines = read_text(readme_path).splitlines()
    for i, line in enumerate(lines):
        if line.startswith("May include:"):
            paragraph = [line[len("May include:"):]]
            for more in lines[i + 1:]:
                if not more.strip() or more.startswith("Must not include"):
                    break
                paragraph.append(more)
            return " ".join(paragraph).split("Must not include", 1)[0]
    return None


def architecture_rows(path):
    """Maps each library named in the table of docs/architecture.md to (line, layer, edge text)."""
    rows = {}
    for number, line in enumerate(read_text(path).splitlines(), start=1):
        cells = [c.strip() for c in line.strip().strip("|").split("|")] if line.startswith("|") else []
        if len(cells) == 3 and re.fullmatch(r"[0-9.]+", cells[0]):
            rows[cells[1]] = (number, cells[0], cells[2])
    return rows


def edge_list_faults(root, src, graph):
    """Compares the README lists and the architecture table with the declared dependencies."""
    faults, names = [], set(graph)

    def compare(where, written, folder, deps):
        listed = listed_folders(written, names)
        missing = [d for d in deps if d not in listed]
        extra = [d for d in listed if d not in deps]
        if missing or extra:
            said = ", ".join(listed) or "nothing"
            faults.append(f"{where}: lists {said}, but src/{folder}/CMakeLists.txt declares {', '.join(deps) or 'nothing'}")

    for folder, deps in sorted(graph.items()):
        readme = os.path.join(src, folder, "README.md")
        if not os.path.isfile(readme):
            faults.append(f"src/{folder}: no README.md")
            continue
        written = readme_list(readme)
        if written is None:
            faults.append(f"src/{folder}/README.md: no \"May include:\" line")
        else:
            compare(f"src/{folder}/README.md", written, folder, deps)

    architecture = os.path.join(root, "docs", "architecture.md")
    if not os.path.isfile(architecture):
        faults.append("docs/architecture.md: no such file")
        return faults
    rows = architecture_rows(architecture)
    for folder, deps in sorted(graph.items()):
        if folder not in rows:
            faults.append(f"docs/architecture.md: no row for {folder} in the library table")
            continue
        number, layer, written = rows[folder]
        where = f"docs/architecture.md:{number}"
        if folder in LAYERS and float(layer) != LAYERS[folder]:
            faults.append(f"{where}: {folder} is in layer {layer}, but scripts/check-layering.py says "
                          f"{LAYERS[folder]:g}")
        compare(where, written, folder, deps)
    # Rows for libraries in subfolders (view/report) hold their own zan_add_library call.
    for name, (number, layer, written) in sorted(rows.items()):
        if "/" not in name:
            continue
        cmake = os.path.join(src, *name.split("/"), "CMakeLists.txt")
        calls = ADD_LIBRARY_RE.findall(read_text(cmake)) if os.path.isfile(cmake) else []
        if not calls:
            faults.append(f"docs/architecture.md:{number}: src/{name} has no zan_add_library call")
            continue
        deps, section = [], None
        for token in calls[0].split()[1:]:
            if token in KEYWORDS:
                section = token
            elif section == "DEPS" and token.startswith("zan_"):
                deps.append(token[len("zan_"):])
        compare(f"docs/architecture.md:{number}", written, name, deps)
    return faults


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

    faults += edge_list_faults(args.root, src, graph)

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
