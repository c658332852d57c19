#!/usr/bin/env bash
# Runs a program on N ranks of this machine: mpirun.sh N PROGRAM [ARGS...]. Fails when mpirun is
# missing, so that the parallel tests never pass unseen.
set -euo pipefail
ranks=$1
shift
if ! command -v mpirun >/dev/null; then
  echo "mpirun not found: install openmpi-bin (bash scripts/install-deps.sh)" >&2
  exit 1
fi
flags=(--oversubscribe -np "$ranks")
# OpenMPI refuses to start as root unless told to; CI runs as root in its container.
if [ "$(id -u)" -eq 0 ]; then flags+=(--allow-run-as-root); fi
OMP_NUM_THREADS=1 exec mpirun "${flags[@]}" "$@"
