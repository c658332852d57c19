#!/usr/bin/env bash
# zansim_output_refusals.sh ZANSIM DECK: at two ranks zansim refuses the output it cannot write over
# ranks yet (cell files) and an output folder that does not exist with exit code 2 and rank 0's
# message, and writes no table.
set -euo pipefail
here=$(dirname "$0")
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
refused() {  # refused NAME MESSAGE OPTIONS...
  local name=$1 message=$2
  shift 2
  mkdir "$work/$name"
  set +e
  bash "$here/mpirun.sh" 2 "$ZANSIM" "$DECK" --out "$work/$name/run" "$@" >"$work/$name.out" 2>"$work/$name.err"
  local status=$?
  set -e
  [ "$status" -eq 2 ] || { cat "$work/$name.err" >&2; echo "$name: exit code $status, not 2" >&2; exit 1; }
  # Rank 0 prints it as the run's error (the other ranks under their rank's name).
  [ "$(grep -c -x -F "ERROR: $message" "$work/$name.err")" -eq 1 ] ||
    { cat "$work/$name.err" >&2; echo "$name: the refusal is not printed once" >&2; exit 1; }
  [ -z "$(ls -A "$work/$name" | grep -v -x -e run.lock)" ] ||
    { echo "$name: the refused run wrote $(ls "$work/$name")" >&2; exit 1; }
}
ZANSIM=$1
DECK=$2
refused cells "cell files (--cells) on several ranks are not supported yet" --cells csv
# An output folder that does not exist: rank 0 finds it and every rank ends (none left waiting on it).
set +e
timeout 120 bash "$here/mpirun.sh" 2 "$ZANSIM" "$DECK" --out "$work/missing/run" >/dev/null 2>"$work/missing.err"
status=$?
set -e
[ "$status" -eq 2 ] && [ "$(grep -c "^ERROR: cannot lock output prefix $work/missing/run" "$work/missing.err")" -eq 1 ] ||
  { cat "$work/missing.err" >&2; echo "missing folder: exit code $status, not 2 with one message" >&2; exit 1; }
echo "cell files and a missing output folder refused at two ranks"
