#!/usr/bin/env bash
# zansim_output_compare.sh ZANSIM DECK RANKS [CELLS]: zansim runs the deck alone and under mpirun at
# RANKS ranks, both with --cells CELLS (both by default); the run over ranks writes the same files
# (rank 0 alone): the tables and cell files with the same header, times and values within a relative
# 1e-3 (mpi_run_check.py files), and a results file whose every dataset is within it.
set -euo pipefail
here=$(dirname "$0")
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cells=${4:-both}
mkdir "$work/one" "$work/ranks"
OMP_NUM_THREADS=1 "$1" "$2" --out "$work/one/run" --cells "$cells" >"$work/one.log"
bash "$here/mpirun.sh" "$3" "$1" "$2" --out "$work/ranks/run" --cells "$cells" >"$work/ranks.log"
compgen -G "$work/one/run_cells_*" >/dev/null || { echo "the run of one rank wrote no cell files" >&2; exit 1; }
python3 "$here/mpi_run_check.py" files "$work/one" "$work/ranks"
command -v h5dump >/dev/null || { echo "h5dump not found: install hdf5-tools" >&2; exit 1; }
[ ! -e "$work/one/run.sres.h5" ] || python3 "$here/compare_results.py" "$work/one/run.sres.h5" "$work/ranks/run.sres.h5"
