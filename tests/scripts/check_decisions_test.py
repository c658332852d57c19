#!/usr/bin/env python3
"""scripts/check-decisions.py on small fake trees: a sound one, then one fault per case."""

import os
import unittest

from fake_tree import run_on_tree

SCRIPT = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "scripts", "check-decisions.py")

INDEX = (
    "# Deliberate choices in the code\n\n| file | folder |\n|---|---|\n"
    "| [a.md](decisions/a.md) | src/a |\n| [build.md](decisions/build.md) | (across folders) |\n"
)

# Every form an entry may take: a one-line title, a title over two lines with starred keywords in
# it, an entry without a title.
AREA_A = (
    "# Decisions: src/a\n\n## A change\n\n"
    "- **One line.** (2026-12-19) Text that\n  goes on.\n"
    "- **A title over two lines with *PVTO and\n  *PVDG.** (2026-12-20; speed or memory) Text.\n"
    "- (2026-12-21; measurements) Text without a title.\n"
)
AREA_BUILD = "# Decisions: build\n\nNo decisions recorded yet.\n"

GOOD = {
    "docs/decisions.md": INDEX,
    "docs/decisions/a.md": AREA_A,
    "docs/decisions/build.md": AREA_BUILD,
    "src/a/CMakeLists.txt": "zan_add_library(zan_a)\n",
    "src/notafolder.txt": "",
}


def with_entry(entry):
    files = dict(GOOD)
    files["docs/decisions/a.md"] = AREA_A + entry
    return files


class CheckDecisions(unittest.TestCase):
    def assertRefused(self, cases):
        """Each (name, files, expected) tree fails with exit 1 and a line holding `expected`."""
        for name, files, expected in cases:
            with self.subTest(name):
                code, out = run_on_tree(SCRIPT, files)
                self.assertEqual(code, 1, out)
                self.assertIn(expected, out)

    def test_sound_tree_passes(self):
        code, out = run_on_tree(SCRIPT, GOOD)
        self.assertEqual(code, 0, out)
        self.assertIn("3 entries in 2 area files, 1 source folders covered", out)

    def test_faults_are_reported(self):
        cases = [
            ("entry without bracket", with_entry("- **No bracket.** Text.\n"), "docs/decisions/a.md:10: entry without"),
            ("bracket after the text", with_entry("- **Late.** Text (2026-12-19).\n"), "a.md:10: entry without"),
            ("no such day", with_entry("- **Bad day.** (2026-02-30) Text.\n"), "a.md:10: not a date: 2026-02-30"),
            ("nothing said of the change", with_entry("- **Why.** (2026-12-19; ) Text.\n"), "a.md:10: the bracket names no kind of choice"),
            ("date missing", with_entry("- **Undated.** (speed or memory) Text.\n"), "a.md:10: entry without"),
        ]
        self.assertRefused(cases)

    def test_index_and_folders_are_checked(self):
        unlisted = dict(GOOD, **{"docs/decisions/extra.md": AREA_BUILD})
        dangling = dict(GOOD, **{"docs/decisions.md": INDEX + "| [gone.md](decisions/gone.md) | src/gone |\n"})
        uncovered = dict(GOOD, **{"src/b/README.md": "# b\n"})
        cases = [
            ("area file not in the index", unlisted, "docs/decisions/extra.md is not in the index table"),
            ("index links a missing file", dangling, "links docs/decisions/gone.md, which does not exist"),
            ("source folder without its file", uncovered, "docs/decisions/b.md: missing"),
        ]
        self.assertRefused(cases)

    def test_unreadable_tree_is_exit_2(self):
        files = dict(GOOD)
        del files["docs/decisions.md"]
        code, _ = run_on_tree(SCRIPT, files)
        self.assertEqual(code, 2)


if __name__ == "__main__":
    unittest.main()
