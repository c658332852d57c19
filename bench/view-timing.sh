#!/usr/bin/env bash
# Times the 3-D scene on the SPE9 example's results: scene build, redraw (apply) and an offscreen
# 1600 x 1000 snapshot (bench_scene), plus the whole `zanview snapshot` command. Runs zansim on
# SPE9 first when its results file is missing; renders under xvfb-run when there is no display.
#
#   bench/view-timing.sh [RESULTS.sres.h5]     (default: build/examples/spe9/spe9.sres.h5)
set -euo pipefail
cd "$(dirname "$0")/.."

results=${1:-build/examples/spe9/spe9.sres.h5}
# The benchmarks build on request.
ZAN_BENCH=1 bash scripts/build.sh --target bench_scene zansim zanview >/dev/null
if [ ! -f "$results" ]; then
  mkdir -p "$(dirname "$results")"
  echo "running zansim on examples/spe9/spe9.dat (a minute or two)"
  build/bin/zansim examples/spe9/spe9.dat --out "${results%.sres.h5}" --verbose 0
fi
run=()
if [ -z "${DISPLAY:-}" ]; then run=(xvfb-run -a); fi

ZAN_SCENE_RESULTS=$results "${run[@]}" build/bin/bench_scene --benchmark_min_time=0.5
png=$(mktemp /tmp/zan_view_timing_XXXXXX.png)
trap 'rm -f "$png"' EXIT
start=$(date +%s%N)
"${run[@]}" build/bin/zanview snapshot "$results" SGAS -1 "$png" --camera=top --slice=K:2 >/dev/null
end=$(date +%s%N)
echo "zanview snapshot (SGAS, top, slice K:2, with start-up and X server): $(( (end - start) / 1000000 )) ms"
