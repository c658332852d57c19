#!/usr/bin/env bash
# zansim_ranks_compare.sh ZANSIM DECK RANKS: zansim runs the deck alone and twice under mpirun at
# RANKS ranks; compare_runs.py checks the same steps, the wells within 1e-3 and the two runs alike.
set -euo pipefail
here=$(dirname "$0")
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir "$work/one" "$work/a" "$work/b"
OMP_NUM_THREADS=1 "$1" "$2" --out "$work/one/run" >"$work/one.log"
bash "$here/mpirun.sh" "$3" "$1" "$2" --out "$work/a/run" >"$work/a.log"
bash "$here/mpirun.sh" "$3" "$1" "$2" --out "$work/b/run" >"$work/b.log"
grep -q "^partition: $3 ranks;" "$work/a.log" || { echo "no partition line for $3 ranks" >&2; exit 1; }
python3 "$here/compare_runs.py" "$work/one.log" "$work/a.log" "$work/b.log"
