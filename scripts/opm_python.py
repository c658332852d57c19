"""Finds a Python interpreter that has OPM's opm.io (Debian's python3-opm-common builds it for
/usr/bin/python3, which need not be the first python3 on PATH).

A peer script calls `need_opm_io(tool)` before it imports opm.io: when this interpreter lacks it,
the script is run again, with the same arguments, by the first other interpreter that has it; when
none has it, the script says which interpreter it needs and exits 77 (skipped).
"""
import os
import shutil
import subprocess
import sys

SKIP = 77
_RERUN = "ZAN_OPM_PYTHON_RERUN"


def _has_opm_io(python):
    try:
        done = subprocess.run([python, "-c", "import opm.io.ecl"], stdout=subprocess.DEVNULL,
                              stderr=subprocess.DEVNULL, timeout=60, check=False)
    except (OSError, subprocess.TimeoutExpired):
        return False
    return done.returncode == 0


def _candidates():
    seen = {os.path.realpath(sys.executable)}
    names = ["/usr/bin/python3"]
    for folder in os.environ.get("PATH", "").split(os.pathsep):
        path = shutil.which("python3", path=folder) if folder else None
        if path:
            names.append(path)
    for name in names:
        real = os.path.realpath(name)
        if real not in seen and os.access(real, os.X_OK):
            seen.add(real)
            yield name


def need_opm_io(tool):
    """Returns when opm.io can be imported here; otherwise re-runs the script or exits 77."""
    try:
        import opm.io.ecl  # noqa: F401
        return
    except ImportError:
        pass
    tried = [sys.executable]
    if not os.environ.get(_RERUN):
        for python in _candidates():
            tried.append(python)
            if _has_opm_io(python):
                sys.stdout.flush()
                env = dict(os.environ, **{_RERUN: "1"})
                os.execve(python, [python] + sys.argv, env)
    print("%s: needs a python3 with opm.io (Debian python3-opm-common, for /usr/bin/python3); "
          "tried %s; skipped" % (tool, ", ".join(tried)))
    sys.exit(SKIP)
