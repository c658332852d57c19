#!/usr/bin/env bash
# zansim_restart_ranks.sh ZANSIM DECK RANKS: a restart file written at RANKS ranks (report 60) resumes
# without mpirun; the resumed summary lies within 1e-4 of a whole run of one rank (compare_runs.py),
# and a resume on several ranks is refused.
set -euo pipefail
here=$(dirname "$0")
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
OMP_NUM_THREADS=1 "$1" "$2" --out "$work/one" >"$work/one.log"
bash "$here/mpirun.sh" "$3" "$1" "$2" --out "$work/ranks" --write-restart 60 --keep-restarts >"$work/ranks.log"
[ -s "$work/ranks_0060.rst" ] || { echo "no restart file written at $3 ranks" >&2; exit 1; }
OMP_NUM_THREADS=1 "$1" "$2" --out "$work/resumed" --restart "$work/ranks_0060.rst" >"$work/resumed.log"
python3 "$here/compare_runs.py" --summary "$work/one" "$work/resumed"
set +e
bash "$here/mpirun.sh" 2 "$1" "$2" --out "$work/again" --restart "$work/ranks_0060.rst" >/dev/null 2>"$work/err"
status=$?
set -e
[ "$status" -eq 2 ] && grep -q "resuming a restart file on several ranks is not supported yet" "$work/err" ||
  { echo "a resume on several ranks was not refused (exit code $status)" >&2; cat "$work/err" >&2; exit 1; }
