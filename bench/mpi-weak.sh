#!/usr/bin/env bash
# Weak scaling of zansim on MPI ranks: the generated box (bench/make-box.py --shape) with the same cells
# per rank at R = 1, 2, 4, 8 ranks of one thread each, grown along J (NX x 100R x 10 cells, NX = cells
# per rank / 1000), over the same days. The table (bench/mpi-table.py weak) gives per rank count the
# time per Newton iteration, the linear iterations per Newton and their growth from one rank, the
# peak memory of the largest rank, the cut connections of the partition line, the ghost cells and the
# bytes exchanged per rank and Newton iteration (zansim's own figure when it prints one, else the
# estimate from the cut connections), then the estimate on paper to 64 ranks on a 10 Gb/s network
# (the formula is in bench/mpi-table.py) and the one-minute load average at the start of each run. Runs
# alternate over the rank counts, median of $repeats.
#
#   bench/mpi-weak.sh [--cells 2.5e5] [--days 31] [--ranks "1 2 4 8"] [--repeats 3] [--keep-logs DIR] [ZANSIM]
#                     [-- MPI-TABLE OPTIONS (--bandwidth-gbps 10 --latency-us 50 --neighbours 2 ...)]
#
# --cells 2.5e4 --ranks "1 2" --repeats 1 is a quick check. A run that fails is shown as "failed" and
# the script's exit code is then 1.
set -euo pipefail
cd "$(dirname "$0")/.."
cells=2.5e5 days=31 rank_list="1 2 4 8" repeats=3 zansim=${ZANSIM:-build/bin/zansim} keep=
table_options=()
while [ $# -gt 0 ]; do
  case "$1" in
    --cells) cells=$2; shift 2 ;;
    --days) days=$2; shift 2 ;;
    --ranks) rank_list=$2; shift 2 ;;
    --repeats) repeats=$2; shift 2 ;;
    --keep-logs) keep=$2; shift 2 ;;
    -h|--help) sed -n '2,/^set /{/^#/p}' "$0"; exit 0 ;;
    --) shift; table_options=("$@"); break ;;
    -*) echo "mpi-weak: unknown option $1" >&2; exit 2 ;;
    *) zansim=$1; shift ;;
  esac
done
nx=$(python3 -c "
import sys
n = float(sys.argv[1])
if not (n >= 1000 and n % 1000 == 0 and n <= 1e7): sys.exit('mpi-weak: --cells must be a multiple of 1000 up to 1e7')
print(int(n) // 1000)" "$cells")
for ranks in $rank_list; do
  [[ $ranks =~ ^[1-9][0-9]*$ ]] || { echo "mpi-weak: rank count '$ranks' is not a count" >&2; exit 2; }
done
[[ $repeats =~ ^[1-9][0-9]*$ ]] || { echo "mpi-weak: --repeats $repeats is not a count" >&2; exit 2; }
[ -x "$zansim" ] || { echo "mpi-weak: no zansim program at $zansim (build it, or pass its path)" >&2; exit 2; }
zansim=$(realpath "$zansim")
timing=$(realpath bench/mpi-timing.sh)

work=$(mktemp -d /tmp/zan_mpi_weak_XXXXXX)
# --keep-logs DIR: the runs' logs and /usr/bin/time reports are copied there before the work folder goes.
# (the results file naming the copies), so that bench/mpi-table.py can read them again.
trap '[ -z "$keep" ] || { mkdir -p "$keep" && cp -r "$work/logs" "$keep"/ &&
  sed "s|$work/logs/|$(realpath "$keep")/logs/|" "$work/results.tsv" >"$keep/results.tsv"; }; rm -rf "$work"' EXIT
for ranks in $rank_list; do
  python3 bench/make-box.py "$work/box-$ranks" --shape "${nx}x$((100 * ranks))x10" --days "$days" >/dev/null
done
results=$work/results.tsv
: >"$results"
flags=(--oversubscribe --bind-to none)
[ "$(id -u)" -eq 0 ] && flags+=(--allow-run-as-root)
failed=0

echo "Weak scaling: $cells cells per rank (${nx}x100x10 per rank), $days days, ranks $rank_list, $repeats rounds"
echo "load before: $(uptime)"
for ((round = 1; round <= repeats; ++round)); do
  for ranks in $rank_list; do
    log=$work/logs/zansim-$ranks-$round.log
    mkdir -p "$work/logs" "$work/out-$ranks"
    load=$(cut -d' ' -f1 /proc/loadavg)
    start=$(date +%s.%N)
    # mpi-timing.sh's rank mode runs each rank under /usr/bin/time -v (its report in LOG.time.RANK).
    if OMP_NUM_THREADS=1 mpirun "${flags[@]}" -x OMP_NUM_THREADS -np "$ranks" \
      bash "$timing" --rank-timed "$log" "$zansim" "$work/box-$ranks/box.dat" --threads 1 \
      --out "$work/out-$ranks/box" >"$log" 2>&1; then
      end=$(date +%s.%N)
      wall=$(python3 -c "print(f'{$end - $start:.3f}')")
    else
      wall=-1
      failed=1
      echo "mpi-weak: zansim failed at $ranks ranks:" >&2
      grep -m3 ERROR "$log" >&2 || tail -5 "$log" >&2
    fi
    printf 'zansim\t%s\t1\t%s\t%s\t%s\t%s\n' "$ranks" "$round" "$wall" "$log" "$load" >>"$results"
    rm -rf "$work/out-$ranks"
  done
done
echo "load after: $(uptime)"
echo
python3 bench/mpi-table.py weak "$results" "${table_options[@]}"
exit "$failed"
