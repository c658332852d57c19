#!/usr/bin/env bash
# zansim_ranks_compare.sh ZANSIM DECK RANKS: zansim runs the deck alone and twice under mpirun at
# RANKS ranks; compare_runs.py checks the same steps, the summaries within 1e-4 and the two runs
# at RANKS alike.
set -euo pipefail
here=$(dirname "$0")
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
OMP_NUM_THREADS=1 "$1" "$2" --out "$work/one" >"$work/one.log"
bash "$here/mpirun.sh" "$3" "$1" "$2" --out "$work/ranks" >"$work/ranks.log"
bash "$here/mpirun.sh" "$3" "$1" "$2" --out "$work/repeat" >"$work/repeat.log"
grep -q "^partition: $3 ranks;" "$work/ranks.log" || { echo "no partition line for $3 ranks" >&2; exit 1; }
python3 "$here/compare_runs.py" "$work/one" "$work/ranks" "$work/repeat"
