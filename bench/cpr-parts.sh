#!/usr/bin/env bash
# Thread scaling of the CPR application on the 1e6-cell system per part (multigrid, ILU, rest):
# bench_linear_solvers --benchmark_filter='bmCprApply/1000000$' at each thread count on a fixed core
# set, medians of $ZAN_REPEATS repetitions (default 3), printed as a Markdown table with the speed-up
# against the first thread count and the load (uptime) beside each row.
#
#   bench/cpr-parts.sh [path/to/bench_linear_solvers]   (default: build/bin/bench_linear_solvers)
#   ZAN_THREADS_LIST="1 2 4 8"   thread counts;  ZAN_CORES=0-7   taskset core list
#   ZAN_CPR_CELLS=1000000        system size (10000, 100000 or 1000000)
set -euo pipefail
cd "$(dirname "$0")/.."

bench=${1:-build/bin/bench_linear_solvers}
if [ ! -x "$bench" ]; then
  echo "cpr-parts: no benchmark program at $bench (build with ZAN_BENCH=1)" >&2
  exit 2
fi
threads_list=${ZAN_THREADS_LIST:-1 2 4 8}
cores=${ZAN_CORES:-0-7}
repeats=${ZAN_REPEATS:-3}
cells=${ZAN_CPR_CELLS:-1000000}

work=$(mktemp -d /tmp/zan_cpr_parts_XXXXXX)
trap 'rm -rf "$work"' EXIT

for threads in $threads_list; do
  load=$(cut -d' ' -f1 /proc/loadavg)
  OMP_NUM_THREADS=$threads taskset -c "$cores" "$bench" --benchmark_filter="bmCprApply/$cells\$" \
    --benchmark_repetitions="$repeats" --benchmark_format=json >"$work/$threads.json" 2>"$work/$threads.err" || {
    echo "cpr-parts: the benchmark failed at $threads threads" >&2
    cat "$work/$threads.err" >&2
    exit 1
  }
  echo "$threads $load $(cut -d' ' -f1 /proc/loadavg)" >>"$work/loads"
done

python3 - "$work" "$cells" "$cores" <<'EOF'
import json, statistics, sys
work, cells, cores = sys.argv[1], sys.argv[2], sys.argv[3]
rows = []
for line in open(f"{work}/loads"):
    threads, before, after = line.split()
    runs = [b for b in json.load(open(f"{work}/{threads}.json"))["benchmarks"]
            if b.get("run_type") == "iteration"]
    if not runs:
        sys.exit(f"cpr-parts: no runs at {threads} threads")
    med = lambda key: statistics.median(float(b[key]) for b in runs)
    rows.append((int(threads), med("real_time"), med("amg"), med("ilu"), med("rest"), before, after))
print(f"CPR application on the {cells}-cell system (bmCprApply, cores {cores}, medians of {len(runs)}), ms")
print()
print("| threads | whole | multigrid | ILU | rest | whole speed-up | multigrid | ILU | load (1 min, before/after) |")
print("|---:|---:|---:|---:|---:|---:|---:|---:|---|")
base = rows[0]
for t, whole, amg, ilu, rest, before, after in rows:
    sp = lambda a, b: f"{a / b:.2f}x" if b > 0 else "-"
    print(f"| {t} | {whole:.1f} | {amg:.1f} | {ilu:.1f} | {rest:.1f} | {sp(base[1], whole)} | "
          f"{sp(base[2], amg)} | {sp(base[3], ilu)} | {before} / {after} |")
EOF
