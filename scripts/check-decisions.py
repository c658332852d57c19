#!/usr/bin/env python3
"""Checks the decision files: docs/decisions.md (the index) and docs/decisions/<area>.md.

- every entry (a top-level bullet of an area file) starts with its bracket, after its bold title
  when it has one: "(YYYY-MM-DD)", or "(YYYY-MM-DD; kind of choice)" for a choice that departs from
  no documented behaviour, with a real calendar date;
- every area file is linked from the index table, and every file the index links exists;
- every source folder src/<folder> (one with a CMakeLists.txt or a README.md) has its area file.

Exit 0 with a one-line summary when all hold, 1 with one "file:line: text" per fault otherwise,
2 when the files cannot be read.
"""

import argparse
import datetime
import os
import re
import sys

TITLE = re.compile(r"^- \*\*(.+?)\*\*\s*", re.S)
BRACKET = re.compile(r"^\((\d{4}-\d{2}-\d{2})(?:; ([^)]*))?\)")
LINK = re.compile(r"\]\(decisions/([\w.-]+\.md)\)")


def entry_faults(path, text):
    """Faults of the entries of one area file, and the number of entries."""
    faults = []
    count = 0
    lines = text.split("\n")
    in_code = False
    for number, line in enumerate(lines, 1):
        if line.startswith("```"):
            in_code = not in_code
        if in_code or not line.startswith("- "):
            continue
        count += 1
        # The bold title may run over several lines: look for the bracket after its end.
        rest = "\n".join(lines[number - 1 : number + 3])
        title = TITLE.match(rest)
        rest = rest[title.end() :] if title else rest[2:]
        bracket = BRACKET.match(rest)
        if not bracket:
            faults.append(f"{path}:{number}: entry without its (date) bracket")
            continue
        try:
            datetime.date.fromisoformat(bracket.group(1))
        except ValueError:
            faults.append(f"{path}:{number}: not a date: {bracket.group(1)}")
        if bracket.group(2) is not None and len(bracket.group(2).strip()) < 3:
            faults.append(f'{path}:{number}: the bracket names no kind of choice after its date')
    return faults, count


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    parser.add_argument("--root", default=os.path.join(os.path.dirname(os.path.abspath(__file__)), ".."))
    args = parser.parse_args()
    root = os.path.abspath(args.root)
    index_path = os.path.join(root, "docs", "decisions.md")
    area_dir = os.path.join(root, "docs", "decisions")
    try:
        with open(index_path, encoding="utf-8") as f:
            index = f.read()
        areas = sorted(n for n in os.listdir(area_dir) if n.endswith(".md"))
        src = os.path.join(root, "src")
        folders = sorted(
            n
            for n in os.listdir(src)
            if os.path.isdir(os.path.join(src, n))
            and any(os.path.exists(os.path.join(src, n, m)) for m in ("CMakeLists.txt", "README.md"))
        )
        texts = {}
        for name in areas:
            with open(os.path.join(area_dir, name), encoding="utf-8") as f:
                texts[name] = f.read()
    except OSError as e:
        print(f"check-decisions: {e}", file=sys.stderr)
        return 2

    faults = []
    listed = set(LINK.findall(index))
    for name in areas:
        if name not in listed:
            faults.append(f"docs/decisions.md: docs/decisions/{name} is not in the index table")
    for name in sorted(listed - set(areas)):
        faults.append(f"docs/decisions.md: the index links docs/decisions/{name}, which does not exist")
    for folder in folders:
        if f"{folder}.md" not in areas:
            faults.append(f"docs/decisions/{folder}.md: missing (every src folder has its area file)")
    total = 0
    for name in areas:
        found, count = entry_faults(f"docs/decisions/{name}", texts[name])
        faults += found
        total += count
    for line in faults:
        print(line)
    if faults:
        return 1
    print(f"check-decisions: {total} entries in {len(areas)} area files, {len(folders)} source folders covered")
    return 0


if __name__ == "__main__":
    sys.exit(main())
