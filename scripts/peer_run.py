"""Runs one program of a peer check on one thread, its output into a log; exits 2 when it fails."""
import os
import subprocess
import sys


def run_logged(args, log, tool):
    env = dict(os.environ, OMP_NUM_THREADS="1")
    with open(log, "w") as out:
        done = subprocess.run(args, stdout=out, stderr=subprocess.STDOUT, env=env, check=False)
    if done.returncode != 0:
        print("%s: %s failed (exit %d); see %s" % (tool, args[0], done.returncode, log))
        sys.exit(2)
