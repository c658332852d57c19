#!/usr/bin/env bash
# zansim and OPM Flow on MPI ranks side by side: the generated box (bench/make-box.py) at each layout
# R x T (R ranks of T threads; default 1x8 2x4 4x2 8x1), `mpirun -np R zansim box.dat --threads T`
# against `mpirun -np R flow BOX.DATA --threads-per-process=T` with the box's *DTMAX as Flow's largest
# step. Each layout runs both programs in turn, $repeats rounds over all layouts (alternating); the
# table (bench/mpi-table.py timing) gives the medians of the wall times, zansim / Flow, the speed-up
# over the first layout, the peak memory of the largest rank and of all ranks (/usr/bin/time -v per
# rank), the Newton and linear iterations and zansim's time in ghost exchange and reductions when it
# prints them, and the one-minute load average at the start of each run (the median of the
# repeats). Ranks are not bound to cores (--bind-to none), so that a rank's T threads spread.
#
#   bench/mpi-timing.sh [--cells 1e6] [--days 181] [--layouts "1x8 2x4 4x2 8x1"] [--repeats 3]
#                       [--keep-logs DIR] [--zansim-only] [ZANSIM]
#
# --zansim-only leaves Flow out (a before/after comparison of zansim alone).
# --cells 1e4 --days 31 --layouts "1x2 2x1" --repeats 1 is a quick check. A run that fails is shown
# as "failed" with its message, and the script's exit code is then 1. The load average is printed
# before and after: run it on a quiet machine.
set -euo pipefail

# One rank's part of a timed run: mpirun starts this script per rank, which runs the program under
# /usr/bin/time -v with its report in LOG.time.RANK.
if [ "${1:-}" = --rank-timed ]; then
  log=$2
  shift 2
  rank=${OMPI_COMM_WORLD_RANK:-${PMIX_RANK:-0}}
  exec /usr/bin/time -v -o "$log.time.$rank" "$@"
fi

cd "$(dirname "$0")/.."
cells=1e6 days=181 layouts="1x8 2x4 4x2 8x1" repeats=3 zansim=${ZANSIM:-build/bin/zansim} keep= with_flow=1
while [ $# -gt 0 ]; do
  case "$1" in
    --cells) cells=$2; shift 2 ;;
    --days) days=$2; shift 2 ;;
    --layouts) layouts=$2; shift 2 ;;
    --repeats) repeats=$2; shift 2 ;;
    --keep-logs) keep=$2; shift 2 ;;
    --zansim-only) with_flow=0; shift ;;
    -h|--help) sed -n '2,/^set /{/^#/p}' "$0"; exit 0 ;;
    -*) echo "mpi-timing: unknown option $1" >&2; exit 2 ;;
    *) zansim=$1; shift ;;
  esac
done
for layout in $layouts; do
  [[ $layout =~ ^[1-9][0-9]*x[1-9][0-9]*$ ]] || { echo "mpi-timing: layout '$layout' is not RxT" >&2; exit 2; }
done
[[ $repeats =~ ^[1-9][0-9]*$ ]] || { echo "mpi-timing: --repeats $repeats is not a count" >&2; exit 2; }
command -v mpirun >/dev/null || { echo "mpi-timing: mpirun not found (apt-get install openmpi-bin)" >&2; exit 2; }

source scripts/peer-cases.sh
require_peer_tools mpi-timing "$zansim"
zansim=$(realpath "$zansim")
self=$(realpath "$0")

work=$(mktemp -d /tmp/zan_mpi_timing_XXXXXX)
# --keep-logs DIR: the runs' logs and /usr/bin/time reports are copied there before the work folder goes.
# (the results file naming the copies), so that bench/mpi-table.py can read them again.
trap '[ -z "$keep" ] || { mkdir -p "$keep" && cp -r "$work/logs" "$keep"/ &&
  sed "s|$work/logs/|$(realpath "$keep")/logs/|" "$work/results.tsv" >"$keep/results.tsv"; }; rm -rf "$work"' EXIT
python3 bench/make-box.py "$work/box" --cells "$cells" --days "$days" >/dev/null
step=$(max_step_days "$work/box/box.dat")
results=$work/results.tsv
: >"$results"
flags=(--oversubscribe --bind-to none)
[ "$(id -u)" -eq 0 ] && flags+=(--allow-run-as-root)
failed=0

# Runs program $1 at $2 ranks of $3 threads (round $4) with the arguments after them; appends
# "program ranks threads round wall log" to the results (wall -1 when the run fails).
timed() {
  local program=$1 ranks=$2 threads=$3 round=$4
  shift 4
  local log=$work/logs/$program-${ranks}x$threads-$round.log out=$work/out/$program-${ranks}x$threads
  mkdir -p "$work/logs" "$out"
  local start end wall load
  load=$(cut -d' ' -f1 /proc/loadavg)
  start=$(date +%s.%N)
  if OMP_NUM_THREADS=$threads mpirun "${flags[@]}" -x OMP_NUM_THREADS -np "$ranks" \
    bash "$self" --rank-timed "$log" "$@" >"$log" 2>&1; then
    end=$(date +%s.%N)
    wall=$(python3 -c "print(f'{$end - $start:.3f}')")
  else
    wall=-1
    failed=1
    echo "mpi-timing: $program failed at ${ranks}x$threads:" >&2
    grep -m3 ERROR "$log" >&2 || tail -5 "$log" >&2
  fi
  printf '%s\t%s\t%s\t%s\t%s\t%s\t%s\n' "$program" "$ranks" "$threads" "$round" "$wall" "$log" "$load" \
    >>"$results"
  # Only the logs are read afterwards: the result files of a 1e6-cell box would fill the disk.
  rm -rf "$out"
}

echo "The $cells-cell box over $days days (largest step $step days), layouts $layouts, $repeats rounds"
echo "load before: $(uptime)"
for ((round = 1; round <= repeats; ++round)); do
  for layout in $layouts; do
    ranks=${layout%x*} threads=${layout#*x}
    out=$work/out
    timed zansim "$ranks" "$threads" "$round" "$zansim" "$work/box/box.dat" --threads "$threads" \
      --out "$out/zansim-$layout/box"
    [ "$with_flow" -eq 1 ] || continue
    timed flow "$ranks" "$threads" "$round" flow "$work/box/BOX.DATA" --output-dir="$out/flow-$layout" \
      --threads-per-process="$threads" --solver-max-time-step-in-days="$step"
  done
done
echo "load after: $(uptime)"
echo
python3 bench/mpi-table.py timing "$results"
exit "$failed"
