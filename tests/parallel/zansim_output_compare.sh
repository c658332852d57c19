#!/usr/bin/env bash
# zansim_output_compare.sh ZANSIM DECK RANKS: zansim runs the deck alone and under mpirun at RANKS
# ranks; the run over ranks writes the same files (rank 0 alone), the tables with the same header,
# times and values within a relative 1e-3, and a results file whose every dataset is within it.
set -euo pipefail
here=$(dirname "$0")
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir "$work/one" "$work/ranks"
OMP_NUM_THREADS=1 "$1" "$2" --out "$work/one/run" >"$work/one.log"
bash "$here/mpirun.sh" "$3" "$1" "$2" --out "$work/ranks/run" >"$work/ranks.log"
[ "$(ls "$work/one")" = "$(ls "$work/ranks")" ] ||
  { echo "files: $(ls "$work/one" | tr '\n' ' ') alone, $(ls "$work/ranks" | tr '\n' ' ') over ranks" >&2; exit 1; }
python3 "$here/compare_tables.py" "$work/one" "$work/ranks"
command -v h5dump >/dev/null || { echo "h5dump not found: install hdf5-tools" >&2; exit 1; }
[ ! -e "$work/one/run.sres.h5" ] || python3 "$here/compare_results.py" "$work/one/run.sres.h5" "$work/ranks/run.sres.h5"
