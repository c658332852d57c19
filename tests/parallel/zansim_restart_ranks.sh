#!/usr/bin/env bash
# zansim_restart_ranks.sh ZANSIM DECK RANKS [REPORT [TOL]]: a restart file written at RANKS ranks (report
# REPORT, 60 by default) resumes
# without mpirun and on 2 ranks, and a plain one-rank run's file resumes at RANKS ranks; every resumed
# summary lies within TOL (1e-4 by default) of a whole run of one rank (mpi_run_check.py summaries), the runs resumed from one file
# at 1 and 2 ranks start from the same state (their "restart: resumed" lines are the same) and close
# their mass balance within 1e-4 (the wells' flows before the restart counted once), and a damaged
# file on ranks is refused with its fault and exit code 2. DECK peer:NAME is the peer corpus's deck NAME.
set -euo pipefail
here=$(dirname "$0")
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
interval=${4:-60}
tol=${5:-1e-4}
report=$(printf "%04d" "$interval")
deck=$2
if [ "${deck#peer:}" != "$deck" ]; then
  name=${deck#peer:}
  python3 "$here/../../scripts/peer-corpus.py" write "$name" "$work/deck" >/dev/null
  deck="$work/deck/${name^^}.DATA"
fi
set -- "$1" "$deck" "$3"
balanced() {
  grep "^mass balance" "$1" | awk '{ for (i = 12; i <= NF; i += 2) if ($i > 1e-4 || $i < -1e-4) bad = 1 }
    END { exit (NR == 1 && !bad) ? 0 : 1 }' || { echo "$1: the mass balance is not closed:" >&2; grep "^mass" "$1" >&2; exit 1; }
}
resumedLine() { grep "^restart: resumed from" "$1" | sed 's/from [^ ]* at/at/'; }
OMP_NUM_THREADS=1 "$1" "$2" --out "$work/one" --write-restart "$interval" --keep-restarts >"$work/one.log"
[ -s "$work/one_$report.rst" ] || { echo "no restart file written at one rank" >&2; exit 1; }
bash "$here/mpirun.sh" "$3" "$1" "$2" --out "$work/ranks" --write-restart "$interval" --keep-restarts >"$work/ranks.log"
[ -s "$work/ranks_$report.rst" ] || { echo "no restart file written at $3 ranks" >&2; exit 1; }

OMP_NUM_THREADS=1 "$1" "$2" --out "$work/resumed" --verbose 1 --restart "$work/ranks_$report.rst" >"$work/resumed.log"
python3 "$here/mpi_run_check.py" summaries --summary-only --tol "$tol" "$work/one" "$work/resumed"
bash "$here/mpirun.sh" 2 "$1" "$2" --out "$work/resumed2" --verbose 1 --restart "$work/ranks_$report.rst" \
  >"$work/resumed2.log"
python3 "$here/mpi_run_check.py" summaries --summary-only --tol "$tol" "$work/one" "$work/resumed2"
first=$(resumedLine "$work/resumed.log")
[ -n "$first" ] && [ "$first" = "$(resumedLine "$work/resumed2.log")" ] ||
  { echo "the runs resumed at 1 and 2 ranks start differently:" >&2; grep "^restart:" "$work"/resumed*.log >&2; exit 1; }
balanced "$work/resumed.log"
balanced "$work/resumed2.log"
bash "$here/mpirun.sh" "$3" "$1" "$2" --out "$work/fromone" --restart "$work/one_$report.rst" >"$work/fromone.log"
python3 "$here/mpi_run_check.py" summaries --summary-only --tol "$tol" "$work/one" "$work/fromone"
balanced "$work/fromone.log"

size=$(stat -c %s "$work/ranks_$report.rst")
head -c $((size - 100)) "$work/ranks_$report.rst" >"$work/cut.rst"
set +e
bash "$here/mpirun.sh" 2 "$1" "$2" --out "$work/cut" --restart "$work/cut.rst" >/dev/null 2>"$work/err"
status=$?
set -e
[ "$status" -eq 2 ] && grep -q "^ERROR: restart file $work/cut.rst: truncated restart file" "$work/err" ||
  { echo "a damaged restart file on ranks was not refused (exit code $status)" >&2; cat "$work/err" >&2; exit 1; }
