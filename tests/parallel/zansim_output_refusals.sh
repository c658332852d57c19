#!/usr/bin/env bash
# zansim_output_refusals.sh ZANSIM DECK: at two ranks zansim refuses an output folder that does not
# exist with exit code 2 and rank 0's message once, and every rank ends (none left waiting on it).
set -euo pipefail
here=$(dirname "$0")
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
ZANSIM=$1
DECK=$2
set +e
timeout 120 bash "$here/mpirun.sh" 2 "$ZANSIM" "$DECK" --out "$work/missing/run" >/dev/null 2>"$work/missing.err"
status=$?
set -e
[ "$status" -eq 2 ] && [ "$(grep -c "^ERROR: cannot lock output prefix $work/missing/run" "$work/missing.err")" -eq 1 ] ||
  { cat "$work/missing.err" >&2; echo "missing folder: exit code $status, not 2 with one message" >&2; exit 1; }
echo "a missing output folder refused at two ranks"
