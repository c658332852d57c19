"""Runs one program of a peer check on one thread, its output into a log; exits 2 when it fails."""
import os
import subprocess
import sys


def run_status(args, log):
    """Runs args on one thread with its output into log; returns its exit code."""
    env = dict(os.environ, OMP_NUM_THREADS="1")
    with open(log, "w") as out:
        return subprocess.run(args, stdout=out, stderr=subprocess.STDOUT, env=env, check=False).returncode


def run_logged(args, log, tool):
    code = run_status(args, log)
    if code != 0:
        print("%s: %s failed (exit %d); see %s" % (tool, args[0], code, log))
        sys.exit(2)
