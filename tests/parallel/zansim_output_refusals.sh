#!/usr/bin/env bash
# zansim_output_refusals.sh ZANSIM DECK: at two ranks zansim refuses an output folder that does not
# exist, restart files written or read by a case with heat loss (the thermal case of
# mpi_run_check.py) and the cell files of a geochemistry run (examples/calcite_column), with exit
# code 2 and rank 0's message once; every rank ends (none left waiting) and a refused run writes no
# table.
set -euo pipefail
here=$(dirname "$0")
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
ZANSIM=$1
DECK=$2
refused() {  # refused NAME DECK MESSAGE OPTIONS...
  local name=$1 deck=$2 message=$3
  shift 3
  mkdir "$work/$name"
  set +e
  timeout 120 bash "$here/mpirun.sh" 2 "$ZANSIM" "$deck" --out "$work/$name/run" "$@" >"$work/$name.out" 2>"$work/$name.err"
  local status=$?
  set -e
  [ "$status" -eq 2 ] || { cat "$work/$name.err" >&2; echo "$name: exit code $status, not 2" >&2; exit 1; }
  # Rank 0 prints it as the run's error (the other ranks under their rank's name).
  [ "$(grep -c -x -F "ERROR: $message" "$work/$name.err")" -eq 1 ] ||
    { cat "$work/$name.err" >&2; echo "$name: the refusal is not printed once" >&2; exit 1; }
  [ -z "$(ls -A "$work/$name" | grep -v -x -e run.lock)" ] ||
    { echo "$name: the refused run wrote $(ls "$work/$name")" >&2; exit 1; }
}
# An output folder that does not exist: rank 0 finds it and every rank ends (none left waiting on it).
set +e
timeout 120 bash "$here/mpirun.sh" 2 "$ZANSIM" "$DECK" --out "$work/missing/run" >/dev/null 2>"$work/missing.err"
status=$?
set -e
[ "$status" -eq 2 ] && [ "$(grep -c "^ERROR: cannot lock output prefix $work/missing/run" "$work/missing.err")" -eq 1 ] ||
  { cat "$work/missing.err" >&2; echo "missing folder: exit code $status, not 2 with one message" >&2; exit 1; }
# The heat-loss faces' restart record is each rank's own: restart files of such a case are refused.
thermal=$(python3 "$here/mpi_run_check.py" deck thermal "$work/thermal")
heat="$thermal: a run on several ranks is not supported yet for restart files (--write-restart, --restart) of a case with heat loss (*HLOSSPROP)"
refused write-restart "$thermal" "$heat" --write-restart 3
OMP_NUM_THREADS=1 "$ZANSIM" "$thermal" --out "$work/one" --tend 100 --write-restart 3 --keep-restarts >/dev/null
[ -s "$work/one_0003.rst" ] || { echo "no restart file written at one rank" >&2; exit 1; }
refused restart "$thermal" "$heat" --restart "$work/one_0003.rst"
# The cell files of a geochemistry run: its results are not in the gathered report state.
refused geochem-cells "$(dirname "$here")/../examples/calcite_column/calcite_column.dat" \
  "cell files (--cells) on several ranks are not supported yet for geochemistry" --cells csv
echo "a missing output folder, the restart files of a heat-loss case and the cell files of a geochemistry run refused at two ranks"
