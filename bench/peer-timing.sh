#!/usr/bin/env bash
# Wall time, steps, Newton and linear iterations and peak memory of zansim and of OPM Flow on SPE1,
# SPE9, a generated heterogeneous box (bench/make-box.py), decks of the OPM project's regression
# suite and a generated field-like corner-point deck (bench/make-field-deck.py), at each thread count and in up to two
# step modes: "same" (Flow gets the native deck's *DTMAX as its largest step) and "own" (each
# program's own step control: the native deck without *DTMAX, Flow without a step limit). The two
# programs run alternately, $ZAN_REPEATS times each (default 3); the Markdown table shows the medians
# and the ratio zansim / Flow of the wall times. Then two thread-scaling tables of zansim alone: the
# CPR application on the 1e6-cell system per part (bench/cpr-parts.sh, when the benchmarks are
# built) and the whole box over its first $ZAN_SCALING_DAYS days, the same for every thread count,
# in all and per part (bench/box-parts.py, from the runs' --profile timers).
# The defaults give the tables of the closing note: SPE1, SPE9, the regression decks and the field
# deck at 1, 4 and 8 threads, the 1e6 box at 8, scaling at 1, 2, 4 and 8.
#
#   bench/peer-timing.sh [path/to/zansim]      (default: $ZANSIM, else build/bin/zansim)
#   ZAN_THREADS_LIST="1 4 8" thread counts of every case but the box (OMP_NUM_THREADS and --threads
#                            for zansim, --threads-per-process for flow);  ZAN_BOX_THREADS="8" the box's
#   ZAN_PEER_CASES="spe1 spe9 box opm-spe10m1 opm-spe10m1cp opm-model1 opm-model1faults opm-spe3 field"
#                            cases, also spe1-data spe9-data spe9cp-data;  ZAN_BOX_CELLS=1e6
#                            (1e4, 1e5 or 1e6);  ZAN_BOX_DAYS=181 the box's schedule in days. The
#                            "-data" cases run zansim on the .DATA deck that Flow runs (SPE1CASE1,
#                            SPE9, SPE9_CP), translated with the *DTMAX of the bundled native deck of
#                            that case (scripts/ecl-native-deck.sh). The "opm-" cases are decks of
#                            $ZAN_OPM_TESTS (default ../shared/data/decks/opm-tests; scripts/peer-cases.sh
#                            names them; a missing folder skips them), copied to the run's folder
#                            first; "field" is bench/make-field-deck.py's deck of $ZAN_FIELD_CELLS cells
#                            (default 1.45e5, about 1.07e5 active). zansim runs the native deck
#                            $ZANIMPORT (default: zanimport beside zansim) writes for these, with
#                            *DTMAX $ZAN_OPM_STEP (default 30) or $ZAN_FIELD_STEP (default 30) days
#                            as its only step limit, Flow the .DATA deck with the same limit
#   ZAN_STEP_MODES="same"    step modes ("same own" for both);  ZAN_REPEATS=3
#   ZAN_SCALING_THREADS="1 2 4 8"    thread counts of the scaling tables ("" skips them);
#   ZAN_SCALING_DAYS=61      days of the box's scaling runs;  ZAN_CORES=0-7  their taskset cores;
#   ZAN_CPR_BENCH=build/bin/bench_linear_solvers
#   ZAN_EXTRA_NUMERICAL="*CNVTOL 0.01 *MBTOL 1e-6 *LINTOL 0.01 *RELAXCNV *ON"
#                            keywords added to the native decks' *NUMERICAL section (Flow unchanged)
#
# OPM Flow comes from the Debian package libopm-simulators-bin, which the script asks
# scripts/install-deps.sh for when flow is missing.
# The machine's load (uptime) is printed before and after; run it on a quiet machine.
set -euo pipefail
cd "$(dirname "$0")/.."

zansim=${1:-${ZANSIM:-build/bin/zansim}}
threads_list=${ZAN_THREADS_LIST:-1 4 8}
box_threads=${ZAN_BOX_THREADS:-8}
cases=${ZAN_PEER_CASES:-spe1 spe9 box opm-spe10m1 opm-spe10m1cp opm-model1 opm-model1faults opm-spe3 field}
modes=${ZAN_STEP_MODES:-same}
repeats=${ZAN_REPEATS:-3}
box_cells=${ZAN_BOX_CELLS:-1e6}
box_days=${ZAN_BOX_DAYS:-181}
field_cells=${ZAN_FIELD_CELLS:-1.45e5}
field_step=${ZAN_FIELD_STEP:-30}
opm_step=${ZAN_OPM_STEP:-30}
scaling_threads=${ZAN_SCALING_THREADS-1 2 4 8}
scaling_days=${ZAN_SCALING_DAYS:-61}
cores=${ZAN_CORES:-0-7}
cpr_bench=${ZAN_CPR_BENCH:-build/bin/bench_linear_solvers}

source scripts/peer-cases.sh
# OPM Flow is an extra tool of this script only (tests never need it).
command -v flow >/dev/null 2>&1 || bash scripts/install-deps.sh libopm-simulators-bin
require_peer_tools peer-timing "$zansim"
zansim=$(realpath "$zansim")
zanimport=${ZANIMPORT:-$(dirname "$zansim")/zanimport}

work=$(mktemp -d /tmp/zan_peer_timing_XXXXXX)
trap 'rm -rf "$work"' EXIT
results=$work/results.tsv
: >"$results"

# Runs one program under /usr/bin/time -v; appends "case threads mode program wall rss_kb log" to the
# results. Fails when the program does.
timed() {
  local label=$1 log=$2
  shift 2
  local start end
  start=$(date +%s.%N)
  if ! /usr/bin/time -v -o "$log.time" "$@" >"$log" 2>&1; then
    echo "peer-timing: failed: $*" >&2
    tail -20 "$log" >&2
    return 1
  fi
  end=$(date +%s.%N)
  local rss
  rss=$(awk -F': ' '/Maximum resident set size/ {print $2}' "$log.time")
  printf '%s\t%s\t%s\n' "$label" "$(python3 -c "print(f'{$end - $start:.3f}')")" "$rss $log" >>"$results"
}

# Copies the folder of native deck $2 to $work/$1-$3 with $ZAN_EXTRA_NUMERICAL after its *NUMERICAL
# line and, for mode $3 "own", without its *DTMAX lines (the program's own step control); prints the
# copy's deck path.
deck_copy() {
  local name=$1 deck=$2 mode=$3
  local folder=$work/$name-$mode
  mkdir -p "$folder"
  cp "$(dirname "$deck")"/* "$folder/"
  local copy=$folder/$(basename "$deck")
  local drop=()
  [ "$mode" = own ] && drop=(--drop-dtmax)
  python3 bench/deck-copy.py "$deck" "$copy" --extra "${ZAN_EXTRA_NUMERICAL:-}" "${drop[@]}"
  echo "$copy"
}

# The native deck zanimport writes for ECLIPSE deck $2, in $work/$1-translated, with *DTMAX $3 days
# as its only step limit (the decks here count time in days); prints its path.
ecl_native() {
  local folder=$work/$1-translated
  mkdir -p "$folder"
  local raw=$folder/imported.dat native=$folder/$(basename "$2" .DATA).dat
  if [ ! -x "$zanimport" ]; then
    echo "peer-timing: no zanimport program at $zanimport (set ZANIMPORT); $1 skipped" >&2
    return 1
  fi
  if ! "$zanimport" "$2" -o "$raw" --report "$folder/import.md" --no-zanl >"$folder/zanimport.log" 2>&1; then
    echo "peer-timing: zanimport did not translate $2; $1 skipped" >&2
    tail -5 "$folder/zanimport.log" >&2
    return 1
  fi
  python3 bench/deck-copy.py "$raw" "$native" --drop-dtmax --extra "*DTMAX $3"
  rm -f "$raw"
  echo "$native"
}

echo "load before: $(uptime)"
for name in $cases; do
  if [ "$name" = box ]; then
    python3 bench/make-box.py "$work/box" --cells "$box_cells" --days "$box_days" >/dev/null
    native_deck=$work/box/box.dat peer_deck=$work/box/BOX.DATA
  elif [ "$name" = field ]; then
    python3 bench/make-field-deck.py "$work/field" --cells "$field_cells"
    peer_deck=$work/field/FIELD.DATA
    native_deck=$(ecl_native "$name" "$peer_deck" "$field_step") || continue
  elif [ "${name#opm-}" != "$name" ]; then
    opm_case "${name#opm-}"
    if [ ! -f "$peer_deck" ]; then
      echo "peer-timing: no peer deck $peer_deck; $name skipped" >&2
      continue
    fi
    # Both programs run a copy: nothing is written beside the shared decks.
    mkdir -p "$work/$name-source"
    cp -r "$(dirname "$peer_deck")"/. "$work/$name-source/"
    peer_deck=$work/$name-source/$(basename "$peer_deck")
    native_deck=$(ecl_native "$name" "$peer_deck" "$opm_step") || continue
  elif [ "${name%-data}" != "$name" ]; then
    # The translated .DATA deck, with the step limit of the bundled native deck of the case.
    base=${name%-data}
    peer_case "${base%cp}"
    [ "$base" = spe9cp ] && peer_deck=../shared/data/decks/spe9/SPE9_CP.DATA
    if [ ! -f "$peer_deck" ]; then
      echo "peer-timing: no peer deck $peer_deck; $name skipped" >&2
      continue
    fi
    mkdir -p "$work/$name-translated"
    translated=$work/$name-translated/$(basename "$peer_deck" .DATA).dat
    bash scripts/ecl-native-deck.sh "$(realpath "$peer_deck")" --dtmax "$(max_step_days "$(realpath "$native_deck")")" \
      >"$translated"
    native_deck=$translated
  else
    peer_case "$name"
    native_deck=$(realpath "$native_deck")
  fi
  if [ ! -f "$peer_deck" ]; then
    echo "peer-timing: no peer deck $peer_deck; $name skipped" >&2
    continue
  fi
  peer_deck=$(realpath "$peer_deck")
  dt=$(max_step_days "$native_deck")
  same_deck=$(deck_copy "$name" "$native_deck" same)
  own_deck=$(deck_copy "$name" "$native_deck" own)
  case_threads=$threads_list
  [ "$name" = box ] && case_threads=$box_threads
  # By default Flow shuts both SPE10 model 1 wells at day 0 (its first solves do not converge), so
  # it would be timed on a reservoir where nothing flows: it is told to keep problematic wells open.
  flow_extra=()
  case $name in opm-spe10m1*) flow_extra=(--min-time-step-before-shutting-problematic-wells-in-days=1e-9) ;; esac
  for threads in $case_threads; do
    for mode in $modes; do
      zan_deck=$same_deck flow_limit=(--solver-max-time-step-in-days="$dt")
      if [ "$mode" = own ]; then zan_deck=$own_deck flow_limit=(); fi
      for ((i = 1; i <= repeats; ++i)); do
        run=$work/run-$name-$threads-$mode-$i
        rm -rf "$run"
        mkdir -p "$run/zan" "$run/opm"
        OMP_NUM_THREADS=$threads timed "$name	$threads	$mode	zansim" "$run/zan.log" \
          "$zansim" "$zan_deck" --out "$run/zan/case" --threads "$threads"
        OMP_NUM_THREADS=$threads timed "$name	$threads	$mode	flow" "$run/opm.log" \
          flow "$peer_deck" --output-dir="$run/opm" --threads-per-process="$threads" "${flow_limit[@]}" "${flow_extra[@]}"
        # Only the logs are read afterwards: the result files of a 1e6-cell run are large enough
        # that a whole series would fill the disk.
        rm -rf "$run/zan" "$run/opm"
      done
    done
  done
done
echo "load after: $(uptime)"

echo
python3 bench/peer-table.py "$results" --markdown

[ -n "$scaling_threads" ] || exit 0
echo
if [ -x "$cpr_bench" ]; then
  ZAN_THREADS_LIST=$scaling_threads ZAN_CORES=$cores ZAN_REPEATS=$repeats bash bench/cpr-parts.sh "$cpr_bench"
else
  echo "(no $cpr_bench: the CPR parts need the benchmarks, ZAN_BENCH=1 bash scripts/build.sh)"
fi

# The whole box, zansim alone, each thread count in turn $repeats times (alternating).
echo
python3 bench/make-box.py "$work/scaling" --cells "$box_cells" --days "$scaling_days" >/dev/null
scaling=$work/scaling.tsv
: >"$scaling"
for ((i = 1; i <= repeats; ++i)); do
  for threads in $scaling_threads; do
    run=$work/scaling-$threads-$i
    mkdir -p "$run"
    load=$(cut -d' ' -f1 /proc/loadavg)
    start=$(date +%s.%N)
    if ! OMP_NUM_THREADS=$threads taskset -c "$cores" "$zansim" "$work/scaling/box.dat" --out "$run/case" \
      --threads "$threads" --profile >"$run.log" 2>&1; then
      echo "peer-timing: the box's scaling run failed at $threads threads" >&2
      tail -20 "$run.log" >&2
      exit 1
    fi
    end=$(date +%s.%N)
    rm -rf "$run"
    printf '%s\t%s\t%s\t%s\n' "$threads" "$(python3 -c "print(f'{$end - $start:.3f}')")" "$load" "$run.log" >>"$scaling"
  done
done
python3 - "$scaling" "$box_cells" "$scaling_days" "$cores" <<'EOF'
import re, statistics, sys
path, cells, days, cores = sys.argv[1:5]
runs = {}
for line in open(path):
    threads, wall, load, log = line.rstrip("\n").split("\t")
    runs.setdefault(int(threads), []).append((float(wall), load, log))
print(f"The {cells}-cell box over {days} days, zansim alone (cores {cores}, median of "
      f"{max(len(r) for r in runs.values())} alternating runs)")
print()
print("| threads | wall s | speed-up | steps | newton | linear | load (1 min) at each run |")
print("|---:|---:|---:|---:|---:|---:|---|")
base = None
for threads in sorted(runs):
    wall = statistics.median(r[0] for r in runs[threads])
    base = base or wall
    m = re.search(r"done: (\d+) steps, \d+ failures, (\d+) Newton, (\d+) linear its",
                  open(runs[threads][-1][2], errors="replace").read())
    steps, newton, linear = m.groups() if m else ("?", "?", "?")
    loads = ", ".join(r[1] for r in runs[threads])
    print(f"| {threads} | {wall:.2f} | {base / wall:.2f}x | {steps} | {newton} | {linear} | {loads} |")
EOF

# The same runs per part (their --profile timers).
echo
echo "The same runs per part (median seconds and speed-up over the fewest threads)"
echo
cut -f1,2,4 "$scaling" >"$work/scaling-parts.tsv"
python3 bench/box-parts.py "$work/scaling-parts.tsv"
