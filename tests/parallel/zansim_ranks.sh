#!/usr/bin/env bash
# zansim_ranks.sh ZANSIM DECK MESSAGE: under mpirun at two ranks zansim refuses the deck with MESSAGE
# printed once (by rank 0), exit code 2 on every rank, and writes no output.
set -euo pipefail
here=$(dirname "$0")
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
set +e
bash "$here/mpirun.sh" 2 "$1" "$2" --out "$work/run" >"$work/out" 2>"$work/err"
status=$?
set -e
cat "$work/err"
[ "$status" -eq 2 ] || { echo "exit code $status, not 2" >&2; exit 1; }
[ "$(grep -c -F -- "$3" "$work/err")" -eq 1 ] || { echo "the refusal is not printed once" >&2; exit 1; }
[ ! -s "$work/out" ] || { echo "the refused run printed to stdout:" >&2; cat "$work/out" >&2; exit 1; }
[ -z "$(ls -A "$work" | grep -v -x -e out -e err)" ] || { echo "the refused run wrote files" >&2; exit 1; }
