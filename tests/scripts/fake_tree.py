"""Runs one of the repository's check scripts on a fake tree written to a temporary folder."""

import os
import subprocess
import sys
import tempfile


def run_on_tree(script, files):
    """(exit code, standard output) of `script --root TREE`, TREE holding `files` (path: text)."""
    with tempfile.TemporaryDirectory() as root:
        for path, text in files.items():
            full = os.path.join(root, path)
            os.makedirs(os.path.dirname(full), exist_ok=True)
            with open(full, "w", encoding="utf-8") as f:
                f.write(text)
        r = subprocess.run([sys.executable, script, "--root", root], capture_output=True, text=True)
        return r.returncode, r.stdout
