#!/usr/bin/env bash
# Wall time of zansim and of OPM Flow on SPE1 (and on SPE9 when the native deck
# examples/spe9/spe9.dat exists), each run 3 times, alternating, with the same thread count:
# OMP_NUM_THREADS for zansim and --threads-per-process for flow. Prints every time, the best of each
# and the ratio zansim / flow.
#
#   bench/peer-timing.sh [path/to/zansim]      (default: $ZANSIM, else build/bin/zansim)
#   ZAN_THREADS=4 bench/peer-timing.sh         (default 1 thread)
set -euo pipefail
cd "$(dirname "$0")/.."

zansim=${1:-${ZANSIM:-build/bin/zansim}}
threads=${ZAN_THREADS:-1}
repeats=3

if ! command -v flow >/dev/null 2>&1; then
  echo "peer-timing: OPM Flow ('flow') is not installed" >&2
  exit 2
fi
if [ ! -x "$zansim" ]; then
  echo "peer-timing: no zansim program at $zansim (build it, or pass its path)" >&2
  exit 2
fi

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

# case name, native deck, peer deck
cases=("SPE1 examples/spe1/spe1.dat ../shared/data/decks/spe1/SPE1CASE1.DATA")
if [ -f examples/spe9/spe9.dat ]; then
  spe9_peer=../shared/data/decks/spe9/SPE9.DATA
  if [ -f "$spe9_peer" ]; then
    cases+=("SPE9 examples/spe9/spe9.dat $spe9_peer")
  else
    echo "peer-timing: examples/spe9/spe9.dat exists but there is no peer deck $spe9_peer" >&2
  fi
fi

echo "threads: $threads, $repeats runs each, alternating (wall seconds)"
for entry in "${cases[@]}"; do
  read -r name native peer <<<"$entry"
  zan_times=() opm_times=()
  for ((i = 1; i <= repeats; ++i)); do
    rm -rf "$work/zan" "$work/opm"
    mkdir -p "$work/zan" "$work/opm"
    zan_times+=("$(OMP_NUM_THREADS=$threads wall "$zansim" "$native" --out "$work/zan/case")")
    opm_times+=("$(OMP_NUM_THREADS=$threads wall flow "$peer" --output-dir="$work/opm" \
      --threads-per-process="$threads")")
  done
  python3 - "$name" "${zan_times[*]}" "${opm_times[*]}" <<'EOF'
import sys
name, zan, opm = sys.argv[1], [float(x) for x in sys.argv[2].split()], [float(x) for x in sys.argv[3].split()]
print(f"{name}: zansim {' '.join(f'{t:.3f}' for t in zan)}  |  flow {' '.join(f'{t:.3f}' for t in opm)}")
print(f"{name}: best zansim {min(zan):.3f} s, best flow {min(opm):.3f} s, ratio zansim/flow {min(zan) / min(opm):.2f}")
EOF
done
