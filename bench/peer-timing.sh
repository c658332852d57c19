#!/usr/bin/env bash
# Wall time of zansim and of OPM Flow on SPE1 and SPE9, each run 3 times, alternating, with the same
# thread count (OMP_NUM_THREADS for zansim, --threads-per-process for flow) and the same largest time
# step (the native deck's *DTMAX). Prints every time, the best of each
# and the ratio zansim / flow.
#
#   bench/peer-timing.sh [path/to/zansim]      (default: $ZANSIM, else build/bin/zansim)
#   ZAN_THREADS=4 bench/peer-timing.sh         (default 1 thread)
set -euo pipefail
cd "$(dirname "$0")/.."

zansim=${1:-${ZANSIM:-build/bin/zansim}}
threads=${ZAN_THREADS:-1}
repeats=3

source scripts/peer-cases.sh
require_peer_tools peer-timing "$zansim"

work=$(mktemp -d /tmp/zan_peer_timing_XXXXXX)
trap 'rm -rf "$work"' EXIT

# Seconds of wall time of one command, its output kept in $work/last.log; fails when the command does.
wall() {
  local start end
  start=$(date +%s.%N)
  "$@" >"$work/last.log" 2>&1 || { echo "peer-timing: failed: $*" >&2; tail -20 "$work/last.log" >&2; return 1; }
  end=$(date +%s.%N)
  python3 -c "print(f'{$end - $start:.3f}')"
}

echo "threads: $threads, $repeats runs each, alternating (wall seconds)"
for name in "${peer_case_names[@]}"; do
  peer_case "$name"
  if [ ! -f "$peer_deck" ]; then
    echo "peer-timing: no peer deck $peer_deck; $name skipped" >&2
    continue
  fi
  dt=$(max_step_days "$native_deck")
  zan_times=() opm_times=()
  for ((i = 1; i <= repeats; ++i)); do
    rm -rf "$work/zan" "$work/opm"
    mkdir -p "$work/zan" "$work/opm"
    zan_times+=("$(OMP_NUM_THREADS=$threads wall "$zansim" "$native_deck" --out "$work/zan/case")")
    opm_times+=("$(OMP_NUM_THREADS=$threads wall flow "$peer_deck" --output-dir="$work/opm" \
      --threads-per-process="$threads" --solver-max-time-step-in-days="$dt")")
  done
  python3 - "$name" "${zan_times[*]}" "${opm_times[*]}" <<'EOF'
import sys
name, zan, opm = sys.argv[1], [float(x) for x in sys.argv[2].split()], [float(x) for x in sys.argv[3].split()]
print(f"{name}: zansim {' '.join(f'{t:.3f}' for t in zan)}  |  flow {' '.join(f'{t:.3f}' for t in opm)}")
print(f"{name}: best zansim {min(zan):.3f} s, best flow {min(opm):.3f} s, ratio zansim/flow {min(zan) / min(opm):.2f}")
EOF
done
